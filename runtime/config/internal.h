// The steps behind config.h, open to tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/yaml/node.h"
#include "platform/yaml/parse.h"
#include "runtime/config/client_config_encode.h"
#include "runtime/config/types/client_config.h"

namespace orx::config {

using LocalDirLookup = std::function<errors::Result<std::string>()>;

errors::Result<std::string> clientConfigPath(const LocalDirLookup& local_dir, const boundary::Environment& env);
errors::Result<std::string> localDirPath(std::string_view dir_name, const boundary::Environment& env);
// Joins the parts with "/" and cleans the result: no doubled separators or "." elements, ".."
// resolved lexically, "." for nothing.
std::string JoinPath(std::string_view a, std::string_view b);

// The file's bytes; "" when it cannot be read at all (missing, no permission, a directory, an
// empty path). A file larger than kMaxConfigBytes is an error rather than a silent empty read.
errors::Result<std::string> ReadConfigFile(const std::string& path);

// The document as read from the file, or the empty configuration when there is nothing to read.
errors::Result<yaml::Document> getConfigNodeNoLock(const boundary::Environment& env);
// The document of the empty configuration: an empty mapping.
yaml::Document newClientConfigNode();
errors::Result<yaml::Document> getClientConfigNodeNoLock(const boundary::Environment& env);
// A fresh mapping root carrying the document root's keys and values. A scalar root, or none,
// gives an empty configuration; a sequence root is kept so that decoding rejects it.
yaml::Document prepareClientConfigNode(const yaml::Document& document);
errors::Result<types::ClientConfig> convertNodeToClientConfig(const yaml::Document& document);
errors::Result<types::ActiveContextMap> getAllActiveContextsMap(const yaml::Document& document);

// Any record with a ToYaml overload, as a document tree.
template <class T>
errors::Result<yaml::Document> convertObjectToNode(const T& object) {
  auto yaml = ToYaml(object);
  if (!yaml) return errors::Fail(errors::Wrap("failed to convert obj to node", yaml.error()));
  auto document = yaml::Parse(*yaml);
  if (!document) return errors::Fail(errors::Wrap("failed to unmarshal bytes to node", document.error()));
  return document;
}

}  // namespace orx::config
