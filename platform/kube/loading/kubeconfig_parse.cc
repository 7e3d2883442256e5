#include "platform/kube/loading/kubeconfig_parse.h"

#include <fmt/format.h>

#include <functional>

#include "platform/crypto/base64.h"
#include "platform/kube/loading/yaml_tree.h"
#include "platform/text/quote.h"

namespace orx::kube::loading {

namespace {

using errors::Fail;
using errors::Status;
using yaml::Node;
using Kind = yaml::Node::Kind;

bool IsNull(const Node& n) { return n.kind == Kind::kNull; }
bool IsScalar(const Node& n) { return n.kind == Kind::kScalar; }

// Reads the typed members of one mapping; `path` ("clusters[0].cluster") leads every message.
class Fields {
 public:
  Fields(const Node& map, std::string path) : map_(map), path_(std::move(path)) {}

  static std::optional<bool> ParseBool(std::string_view s) {
    // The words YAML 1.1 reads as booleans, as the standard client's decoder takes them.
    for (std::string_view t : {"y", "Y", "yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"}) {
      if (s == t) return true;
    }
    for (std::string_view f : {"n", "N", "no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"}) {
      if (s == f) return false;
    }
    return std::nullopt;
  }

  Status Text(std::string_view key, std::string* out) const {
    auto node = yaml::Find(map_, key);
    if (!node || IsNull(**node)) return {};
    if (!IsScalar(**node)) return Wrong(**node, key, "a text");
    *out = (*node)->value;
    return {};
  }

  Status Bool(std::string_view key, bool* out) const {
    auto node = yaml::Find(map_, key);
    if (!node || IsNull(**node)) return {};
    if (IsScalar(**node) && (*node)->tag != "!") {
      if (auto b = ParseBool((*node)->value)) {
        *out = *b;
        return {};
      }
    }
    return Wrong(**node, key, "true or false");
  }

  Status Data(std::string_view key, std::string* out) const {
    std::string encoded;
    if (auto s = Text(key, &encoded); !s) return s;
    // Line breaks may wrap the text, as the standard client's decoder accepts.
    std::erase_if(encoded, [](char c) { return c == '\n' || c == '\r'; });
    auto decoded = crypto::Base64Decode(encoded);
    if (!decoded) return Fail(fmt::format("{}.{}: {}", path_, key, decoded.error().message()));
    *out = std::move(*decoded);
    return {};
  }

  Status TextList(std::string_view key, std::vector<std::string>* out) const {
    auto node = yaml::Find(map_, key);
    if (!node || IsNull(**node)) return {};
    if ((*node)->kind != Kind::kSequence) return Wrong(**node, key, "a list");
    for (std::size_t i = 0; i < (*node)->children.size(); ++i) {
      const Node& item = *(*node)->children[i];
      if (!IsScalar(item) && !IsNull(item)) return Wrong(item, fmt::format("{}[{}]", key, i), "a text");
      out->push_back(IsNull(item) ? std::string() : item.value);
    }
    return {};
  }

  // A mapping member; nothing when it is absent or null.
  Status Map(std::string_view key, const Node** out) const {
    auto node = yaml::Find(map_, key);
    if (!node || IsNull(**node)) return {};
    if ((*node)->kind != Kind::kMapping) return Wrong(**node, key, "a mapping");
    *out = node->get();
    return {};
  }

  Status List(std::string_view key, const Node** out) const {
    auto node = yaml::Find(map_, key);
    if (!node || IsNull(**node)) return {};
    if ((*node)->kind != Kind::kSequence) return Wrong(**node, key, "a list");
    *out = node->get();
    return {};
  }

  std::string Path(std::string_view key) const { return fmt::format("{}.{}", path_, key); }

 private:
  Status Wrong(const Node& node, std::string_view key, std::string_view wanted) const {
    std::string where = path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
    return Fail(fmt::format("{}: {} must be {}, not {}", yaml::Where(node), where, wanted, yaml::KindName(node)));
  }

  const Node& map_;
  std::string path_;
};

Status Collect(std::initializer_list<Status> results) {
  for (const auto& s : results) {
    if (!s) return s;
  }
  return {};
}

Status ParseExtensions(const Fields& f, std::map<std::string, nlohmann::json>* out) {
  const Node* list = nullptr;
  if (auto s = f.List("extensions", &list); !s) return s;
  for (std::size_t i = 0; list && i < list->children.size(); ++i) {
    const Node& item = *list->children[i];
    std::string path = fmt::format("{}[{}]", f.Path("extensions"), i);
    if (item.kind != Kind::kMapping)
      return Fail(fmt::format("{}: {} must be a mapping, not {}", yaml::Where(item), path, yaml::KindName(item)));
    std::string name;
    if (auto s = Fields(item, path).Text("name", &name); !s) return s;
    auto value = yaml::Find(item, "extension");
    auto json = value ? yaml::ToJson(**value) : errors::Result<nlohmann::json>(nlohmann::json(nullptr));
    if (!json) return Fail(fmt::format("{}.extension: {}", path, json.error().message()));
    (*out)[name] = std::move(*json);
  }
  return {};
}

Status ParseCluster(const Fields& f, Cluster* c) {
  if (auto s = Collect({f.Text("server", &c->server), f.Text("tls-server-name", &c->tls_server_name),
                        f.Bool("insecure-skip-tls-verify", &c->insecure_skip_tls_verify),
                        f.Text("certificate-authority", &c->certificate_authority),
                        f.Data("certificate-authority-data", &c->certificate_authority_data),
                        f.Text("proxy-url", &c->proxy_url), f.Bool("disable-compression", &c->disable_compression)});
      !s) {
    return s;
  }
  return ParseExtensions(f, &c->extensions);
}

Status ParseExec(const Fields& f, ExecConfig* e) {
  if (auto s =
          Collect({f.Text("command", &e->command), f.TextList("args", &e->args), f.Text("apiVersion", &e->api_version),
                   f.Text("installHint", &e->install_hint), f.Bool("provideClusterInfo", &e->provide_cluster_info),
                   f.Text("interactiveMode", &e->interactive_mode)});
      !s) {
    return s;
  }
  const Node* env = nullptr;
  if (auto s = f.List("env", &env); !s) return s;
  for (std::size_t i = 0; env && i < env->children.size(); ++i) {
    const Node& item = *env->children[i];
    std::string path = fmt::format("{}[{}]", f.Path("env"), i);
    if (item.kind != Kind::kMapping)
      return Fail(fmt::format("{}: {} must be a mapping, not {}", yaml::Where(item), path, yaml::KindName(item)));
    ExecEnvVar var;
    Fields vf(item, path);
    if (auto s = Collect({vf.Text("name", &var.name), vf.Text("value", &var.value)}); !s) return s;
    e->env.push_back(std::move(var));
  }
  // Older plugin versions may leave the mode out; the standard client assumes IfAvailable for them.
  if (e->interactive_mode.empty() && (e->api_version == "client.authentication.k8s.io/v1beta1" ||
                                      e->api_version == "client.authentication.k8s.io/v1alpha1")) {
    e->interactive_mode = kExecInteractiveIfAvailable;
  }
  return {};
}

Status ParseAuthInfo(const Fields& f, AuthInfo* u) {
  if (auto s = Collect({f.Text("client-certificate", &u->client_certificate),
                        f.Data("client-certificate-data", &u->client_certificate_data),
                        f.Text("client-key", &u->client_key), f.Data("client-key-data", &u->client_key_data),
                        f.Text("token", &u->token), f.Text("tokenFile", &u->token_file), f.Text("as", &u->impersonate),
                        f.Text("as-uid", &u->impersonate_uid), f.TextList("as-groups", &u->impersonate_groups),
                        f.Text("username", &u->username), f.Text("password", &u->password)});
      !s) {
    return s;
  }
  const Node* extra = nullptr;
  if (auto s = f.Map("as-user-extra", &extra); !s) return s;
  if (extra) {
    for (std::size_t i = 0; i + 1 < extra->children.size(); i += 2) {
      const Node& k = *extra->children[i];
      if (!IsScalar(k)) {
        return Fail(fmt::format("{}: {} keys must be texts", yaml::Where(k), f.Path("as-user-extra")));
      }
      const std::string& key = k.value;
      if (auto s = Fields(*extra, f.Path("as-user-extra")).TextList(key, &u->impersonate_user_extra[key]); !s) return s;
    }
  }
  const Node* provider = nullptr;
  if (auto s = f.Map("auth-provider", &provider); !s) return s;
  if (provider) {
    AuthProviderConfig p;
    if (auto s = Fields(*provider, f.Path("auth-provider")).Text("name", &p.name); !s) return s;
    u->auth_provider = std::move(p);
  }
  const Node* exec = nullptr;
  if (auto s = f.Map("exec", &exec); !s) return s;
  if (exec) {
    ExecConfig e;
    if (auto s = ParseExec(Fields(*exec, f.Path("exec")), &e); !s) return s;
    u->exec = std::move(e);
  }
  return {};
}

Status ParseContext(const Fields& f, Context* c) {
  return Collect({f.Text("cluster", &c->cluster), f.Text("user", &c->user), f.Text("namespace", &c->namespace_)});
}

// One of the three named lists: each item is {name: ..., <body>: {...}}; names are unique.
template <class T>
Status ParseNamed(const Fields& root, std::string_view list_key, std::string_view body_key, const std::string& origin,
                  std::map<std::string, T>* out, const std::function<Status(const Fields&, T*)>& parse) {
  const Node* list = nullptr;
  if (auto s = root.List(list_key, &list); !s) return s;
  for (std::size_t i = 0; list && i < list->children.size(); ++i) {
    const Node& item = *list->children[i];
    std::string path = fmt::format("{}[{}]", list_key, i);
    if (item.kind != Kind::kMapping)
      return Fail(fmt::format("{}: {} must be a mapping, not {}", yaml::Where(item), path, yaml::KindName(item)));
    Fields f(item, path);
    std::string name;
    const Node* body = nullptr;
    if (auto s = Collect({f.Text("name", &name), f.Map(body_key, &body)}); !s) return s;
    if (out->contains(name)) {
      return Fail(fmt::format("{}: duplicate name {} in {}", yaml::Where(item), text::Quote(name), list_key));
    }
    T value{};
    value.location_of_origin = origin;
    if (body) {
      if (auto s = parse(Fields(*body, fmt::format("{}.{}", path, body_key)), &value); !s) return s;
    }
    out->emplace(std::move(name), std::move(value));
  }
  return {};
}

}  // namespace

errors::Result<Config> ParseKubeconfig(std::string_view text, const std::string& origin) {
  auto root = yaml::Parse(text);
  if (!root) return Fail(root.error());
  Config config;
  if (IsNull(**root)) return config;
  if ((*root)->kind != Kind::kMapping) {
    return Fail(fmt::format("the document must be a mapping, not {}", yaml::KindName(**root)));
  }
  Fields f(**root, "");
  std::string kind, api_version;
  if (auto s = Collect({f.Text("kind", &kind), f.Text("apiVersion", &api_version)}); !s) return Fail(s.error());
  if (!kind.empty() && kind != "Config")
    return Fail(fmt::format("kind {} is not a kubeconfig (want \"Config\")", text::Quote(kind)));
  if (!api_version.empty() && api_version != "v1") {
    return Fail(fmt::format("apiVersion {} is not supported (want \"v1\")", text::Quote(api_version)));
  }
  if (auto s = Collect({f.Text("current-context", &config.current_context),
                        ParseNamed<Cluster>(f, "clusters", "cluster", origin, &config.clusters, ParseCluster),
                        ParseNamed<AuthInfo>(f, "users", "user", origin, &config.users, ParseAuthInfo),
                        ParseNamed<Context>(f, "contexts", "context", origin, &config.contexts, ParseContext)});
      !s) {
    return Fail(s.error());
  }
  return config;
}

}  // namespace orx::kube::loading
