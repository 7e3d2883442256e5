// Reading the client configuration file into the active contexts.
#include <fmt/format.h>

#include "platform/boundary/process.h"
#include "platform/fs/files.h"
#include "runtime/config/client_config_decode.h"
#include "runtime/config/config.h"
#include "runtime/config/internal.h"

namespace orx::config {

namespace {

constexpr std::size_t kMaxConfigBytes = yaml::Limits{}.max_bytes;

// A FIFO without a writer must not stall us.
std::expected<std::string, fs::ReadError> ReadBounded(const std::string& path) {
  return fs::Read(path, kMaxConfigBytes, fs::Fifo::kNoWait);
}

}  // namespace

errors::Result<std::string> ReadConfigFile(const std::string& path) {
  if (path.empty()) return std::string();
  // A file that cannot be read counts as no file; ClientConfigReadProblem tells why.
  auto data = ReadBounded(path);
  if (data) return std::move(*data);
  // Bounded, so that a huge file or an endless device cannot exhaust memory.
  if (data.error().too_large()) {
    return errors::Fail(fmt::format("the file {} is larger than the limit of {} bytes", path, kMaxConfigBytes));
  }
  return std::string();
}

std::optional<errors::Error> ClientConfigReadProblem(const boundary::Environment& env) {
  auto path = ClientConfigPath(env);
  if (!path || path->empty()) return std::nullopt;
  auto data = ReadBounded(*path);
  // Too large is an error of its own, not an empty configuration.
  if (data || data.error().not_found() || data.error().too_large()) return std::nullopt;
  return errors::Error(data.error());
}

yaml::Document newClientConfigNode() {
  // What encoding the empty record and parsing it back gives, without the round trip on every read.
  auto root = std::make_shared<yaml::Node>();
  root->kind = yaml::Node::Kind::kMapping;
  return yaml::Document{std::move(root)};
}

std::optional<errors::Error> ClientConfigReadProblem() {
  return ClientConfigReadProblem(boundary::Process::RealEnvironment());
}

errors::Result<yaml::Document> getConfigNodeNoLock(const boundary::Environment& env) {
  auto path = ClientConfigPath(env);
  if (!path) return errors::Fail(errors::Wrap("failed getting client config path", path.error()));
  auto bytes = ReadConfigFile(*path);
  if (!bytes) return errors::Fail(errors::Wrap("failed to construct struct from config data", bytes.error()));
  if (bytes->empty()) return newClientConfigNode();
  auto document = yaml::Parse(*bytes);
  if (!document) return errors::Fail(errors::Wrap("failed to construct struct from config data", document.error()));
  return document;
}

yaml::Document prepareClientConfigNode(const yaml::Document& document) {
  if (document.root && document.root->kind == yaml::Node::Kind::kSequence) return document;
  auto prepared = newClientConfigNode();
  if (document.root && document.root->kind == yaml::Node::Kind::kMapping) {
    for (const auto& child : document.root->children) prepared.root->children.push_back(child);
    prepared.root->own_children = prepared.root->children.size();
  }
  return prepared;
}

errors::Result<yaml::Document> getClientConfigNodeNoLock(const boundary::Environment& env) {
  auto document = getConfigNodeNoLock(env);
  if (!document) return document;
  return prepareClientConfigNode(*document);
}

errors::Result<types::ClientConfig> convertNodeToClientConfig(const yaml::Document& document) {
  auto config = DecodeClientConfig(document);
  if (!config) return errors::Fail(errors::Wrap("failed to convert node to ClientConfig", config.error()));
  return config;
}

errors::Result<types::ActiveContextMap> getAllActiveContextsMap(const yaml::Document& document) {
  auto config = convertNodeToClientConfig(document);
  if (!config) return errors::Fail(config.error());
  // The map's contexts are shared with the record, so they outlive it.
  return config->GetAllActiveContextsMap();
}

errors::Result<types::ActiveContextMap> GetAllActiveContextsMap(const boundary::Environment& env) {
  auto document = getClientConfigNodeNoLock(env);
  if (!document) return errors::Fail(document.error());
  return getAllActiveContextsMap(*document);
}

errors::Result<types::ActiveContextMap> GetAllActiveContextsMap() {
  return GetAllActiveContextsMap(boundary::Process::RealEnvironment());
}

}  // namespace orx::config
