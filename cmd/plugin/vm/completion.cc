#include "cmd/plugin/vm/completion.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "api/v1alpha2/group_version.h"
#include "cmd/plugin/vm/cluster_connection.h"
#include "cmd/plugin/vm/machine_list.h"
#include "platform/cli/completion.h"
#include "platform/net/dns_name.h"
#include "platform/text/duration.h"
#include "platform/text/quote.h"

namespace orx::vm {
namespace {

using Json = nlohmann::json;

// Enough for a word such as a power state, and little enough that a server cannot flood the
// shell through descriptions.
constexpr std::size_t kMaxDescriptionBytes = 64;
// How many parser events go by between two looks at the clock.
constexpr int kEventsPerClockCheck = 4096;

std::string Description(const std::string& raw) {
  std::string out = text::Printable(raw);
  for (auto& c : out) {
    if (c == '\t') c = ' ';  // the tab ends the candidate's value, nothing else
  }
  if (out.size() <= kMaxDescriptionBytes) return out;
  std::size_t cut = kMaxDescriptionBytes;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // whole code points
  return out.substr(0, cut);
}

// Follows the document's structure only as deep as the members it wants: the list object, its
// "items" array, each item object, and one object below an item ("metadata", and the one the
// description is in). Deeper levels are counted, not kept.
class ItemsReader : public nlohmann::json_sax<Json> {
 public:
  explicit ItemsReader(const CandidateQuery& query) : q_(query) {}

  std::vector<std::string> candidates;
  bool timed_out = false;
  bool full = false;

  bool null() override { return Tick(); }
  bool boolean(bool) override { return Tick(); }
  bool number_integer(number_integer_t) override { return Tick(); }
  bool number_unsigned(number_unsigned_t) override { return Tick(); }
  bool number_float(number_float_t, const string_t&) override { return Tick(); }
  bool binary(binary_t&) override { return Tick(); }
  bool string(string_t& value) override {
    if (InItemMember("metadata", "name")) name_ = std::move(value);
    if (q_.description && InItemMember(q_.description->first, q_.description->second)) {
      description_ = std::move(value);
    }
    return Tick();
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  bool key(string_t& value) override {
    if (depth_ <= kKept) keys_[depth_ - 1] = std::move(value);
    return Tick();
  }
  bool end_object() override {
    if (depth_ == kItemDepth && InItems()) {
      if (name_ && name_->starts_with(q_.prefix) && (!q_.valid || q_.valid(*name_))) {
        candidates.push_back(description_ ? *name_ + "\t" + Description(*description_) : *name_);
      }
      name_.reset();
      description_.reset();
      if (q_.max_candidates > 0 && candidates.size() >= q_.max_candidates) {
        full = true;
        return false;
      }
    }
    return Close();
  }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // The list object, the items array, an item, and an object of an item.
  static constexpr int kKept = 4;
  static constexpr int kItemDepth = 3;

  bool Open(bool object) {
    ++depth_;
    if (depth_ <= kKept) {
      objects_[depth_ - 1] = object;
      keys_[depth_ - 1].clear();
    }
    return Tick();
  }
  bool Close() {
    --depth_;
    return Tick();
  }
  bool InItems() const { return objects_[0] && keys_[0] == "items" && !objects_[1] && objects_[2]; }
  // A text member `key` of the item's object `object`.
  bool InItemMember(const std::string& object, const std::string& key) const {
    return depth_ == kKept && InItems() && keys_[2] == object && objects_[3] && keys_[3] == key;
  }
  bool Tick() {
    if (++events_ % kEventsPerClockCheck != 0) return true;
    if (std::chrono::steady_clock::now() < q_.deadline) return true;
    timed_out = true;
    return false;
  }

  const CandidateQuery& q_;
  int depth_ = 0;
  bool objects_[kKept] = {};
  std::string keys_[kKept];
  std::optional<std::string> name_, description_;
  long events_ = 0;
};

// A name a shell can take as one candidate: a line of its own, no tab to split it.
bool Offerable(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The shell puts a candidate on the command line as it is, so what the cluster lists must be an
// object name: a blank, "$(...)", a leading "-" or an escape sequence could change what the line
// does.
bool IsObjectName(const std::string& name) { return net::IsDns1123Subdomain(name); }
bool IsNamespaceName(const std::string& name) { return net::IsDns1123Label(name); }

// The candidates of the list that `request` (a GET on a collection) answers, as `query` picks
// them; nothing on any failure. Within `limit` from the start, the answer's decoding included.
std::vector<std::string> ListNames(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                   const std::function<kube::rest::Request(kube::rest::RESTClient&)>& request,
                                   CandidateQuery query) {
  query.deadline = text::DeadlineAfter(std::chrono::steady_clock::now(), limit);
  query.max_candidates = cli::kMaxCompletionCandidates;
  auto clientset = QuickClientset(loader, limit);
  if (!clientset) return {};
  auto left = std::chrono::ceil<std::chrono::milliseconds>(query.deadline - std::chrono::steady_clock::now());
  if (left <= std::chrono::milliseconds(0)) return {};
  auto result = request((*clientset)->rest()).Timeout(left).MaxBodyBytes(kMaxListBytes).Do();
  if (result.error) return {};
  return ListCandidates(result.body, query).value_or(std::vector<std::string>());
}

}  // namespace

std::vector<std::string> CompleteVMNames(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                         const cli::Args& args, const std::string& to_complete) {
  if (!args.empty()) return {};  // web-console takes one name
  auto ns = loader.Namespace();
  if (!ns || ns->empty()) return {};
  // Each name with its power state, which zsh and fish show beside it: a machine that is off is
  // the one that always fails.
  return ListNames(loader, limit,
                   [&](kube::rest::RESTClient& rest) {
                     return rest.Get()
                         .AbsPath({fmt::format("/apis/{}", api::v1alpha2::vmAPIGroup), api::v1alpha2::kVersion})
                         .Namespace(*ns)
                         .Resource(api::v1alpha2::kResourceVirtualMachines);
                   },
                   {.prefix = to_complete, .valid = IsObjectName, .description = std::pair{"spec", "powerState"}});
}

std::vector<std::string> CompleteNamespaces(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                            const std::string& to_complete) {
  std::set<std::string> names;
  if (auto raw = loader.RawConfig()) {
    for (const auto& [name, context] : raw->contexts) {
      if (IsNamespaceName(context.namespace_) && context.namespace_.starts_with(to_complete)) {
        names.insert(context.namespace_);
      }
    }
  }
  // A user who may not list namespaces still gets those of the kubeconfig.
  for (auto& name : ListNames(loader, limit,
                              [](kube::rest::RESTClient& rest) {
                                return rest.Get().AbsPath({"/api", "v1"}).Resource("namespaces");
                              },
                              {.prefix = to_complete, .valid = IsNamespaceName, .description = std::nullopt})) {
    names.insert(std::move(name));
  }
  return {names.begin(), names.end()};
}

std::vector<std::string> CompleteKubeconfigNames(kube::client::ClientConfigLoader& loader, KubeconfigEntry entry) {
  auto raw = loader.RawConfig();
  if (!raw) return {};
  std::vector<std::string> names;
  auto collect = [&](const auto& entries) {
    for (const auto& [name, value] : entries) {
      if (Offerable(name)) names.push_back(name);
    }
  };
  switch (entry) {
    case KubeconfigEntry::kContext:
      collect(raw->contexts);
      break;
    case KubeconfigEntry::kCluster:
      collect(raw->clusters);
      break;
    case KubeconfigEntry::kUser:
      collect(raw->users);
      break;
  }
  return names;
}

std::optional<std::vector<std::string>> ListCandidates(std::string_view body, const CandidateQuery& query) {
  ItemsReader reader(query);
  const bool whole = Json::sax_parse(body, &reader, nlohmann::detail::input_format_t::json, true, false);
  if (!whole && !reader.full) return std::nullopt;
  if (reader.timed_out || std::chrono::steady_clock::now() >= query.deadline) return std::nullopt;
  return std::move(reader.candidates);
}

}  // namespace orx::vm
