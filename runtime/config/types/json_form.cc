/*
 * Builds the JSON tree of a configuration or a context, in the plain JSON form or the variant
 * meant for YAML. Tree makes an empty object, wraps it in a TreeForm and lets Members call the
 * form once for each field in schema order; nested records go back through Tree. The yaml flag
 * travels down the whole recursion, and ordered_json keeps the keys in the order they were added.
 */
#include "runtime/config/types/json_form.h"

#include "platform/crypto/base64.h"
#include "platform/text/time.h"
#include "runtime/config/types/members.h"

namespace orx::config::types {

namespace {

using Json = nlohmann::ordered_json;

// Declared ahead because TreeForm calls Tree for nested records, while Tree's body needs TreeForm.
template <class T>
Json Tree(const T& record, bool yaml);
// Contexts are held by pointer, so this overload unwraps them for Records; a null entry becomes a
// JSON null and keeps its place in the list.
Json Tree(const ContextPtr& context, bool yaml) { return context ? Tree(*context, yaml) : Json(nullptr); }

// Puts a record's members into its JSON object, empty ones left out.
class TreeForm {
 public:
  TreeForm(Json& j, bool yaml) : j_(j), yaml_(yaml) {}

  void Text(std::string_view key, const std::string* value, Empty when = Empty::kLeftOut) {
    if (!value->empty() || (when == Empty::kKeptInJson && !yaml_)) j_[key] = *value;
  }
  void TextList(std::string_view key, const std::vector<std::string>* values) {
    if (!values->empty()) j_[key] = *values;
  }
  // Base64 text in the JSON form; binary values for the YAML writer to render.
  void Bytes(std::string_view key, const std::string* value) {
    if (value->empty()) return;
    j_[key] = yaml_ ? Json::binary(std::vector<std::uint8_t>(value->begin(), value->end()))
                    : Json(crypto::Base64Encode(*value));
  }
  void Time(std::string_view key, const std::optional<text::TimePoint>* value) {
    if (value->has_value()) j_[key] = text::FormatRFC3339UTC(**value);
  }
  template <class T>
  void Record(std::string_view key, const std::optional<T>* value) {
    if (value->has_value()) j_[key] = Tree(**value, yaml_);
  }
  template <class T>
  void Records(std::string_view key, const std::vector<T>* items) {
    if (items->empty()) return;
    Json list = Json::array();
    for (const auto& item : *items) list.push_back(Tree(item, yaml_));
    j_[key] = std::move(list);
  }
  template <class V>
  void Map(std::string_view key, const std::map<std::string, V>* map) {
    if (map->empty()) return;
    Json obj = Json::object();
    // The source map is sorted, so these keys come out in alphabetical order, not file order.
    for (const auto& [k, v] : *map) obj[k] = v;
    j_[key] = std::move(obj);
  }
  template <class V>
  void Map(std::string_view key, const std::optional<std::map<std::string, V>>* map) {
    // A map that is present but empty is left out as well, so the output does not tell it from an
    // absent one.
    if (map->has_value()) Map(key, &**map);
  }

 private:
  Json& j_;
  bool yaml_;
};

template <class T>
Json Tree(const T& record, bool yaml) {
  // Starting from an object makes a record without written members come out as {} and not null: an
  // auth with every field empty gives {} for YAML and {"type": ""} in JSON.
  Json j = Json::object();
  TreeForm form(j, yaml);
  Members(form, record);
  return j;
}

}  // namespace

nlohmann::ordered_json ToJson(const ClientConfig& config) { return Tree(config, false); }
nlohmann::ordered_json ToJson(const Context& context) { return Tree(context, false); }
nlohmann::ordered_json ToYamlTree(const ClientConfig& config) { return Tree(config, true); }
nlohmann::ordered_json ToYamlTree(const Context& context) { return Tree(context, true); }

}  // namespace orx::config::types
