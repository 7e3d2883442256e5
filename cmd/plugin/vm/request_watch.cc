#include "cmd/plugin/vm/request_watch.h"

#include <fmt/format.h>

#include "cmd/plugin/vm/console_answer.h"
#include "platform/kube/client/resource_query.h"
#include "platform/text/json.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace v1alpha2 = api::v1alpha2;

namespace {

constexpr const char* kWatchedResource = "VirtualMachineWebConsoleRequests";

}  // namespace

void StartWatchedResourceLookUp(const ClusterConnection& cluster) { cluster.clientset->discovery().Prefetch(); }

void LookUpWatchedResource(const ClusterConnection& cluster) {
  (void)cluster.clientset->discovery().ResourceFor(kWatchedResource);
}

errors::Result<std::unique_ptr<kube::rest::Watch>> initKubeWatcher(const ClusterConnection& cluster,
                                                                   const std::string& name,
                                                                   const std::string& resource_version) {
  kube::client::ResourceQuery query(*cluster.clientset);
  query.Namespace(cluster.namespace_name).ResourceType(kWatchedResource).Name(name);
  if (auto mapping = query.Mapping(); !mapping) {
    log::V(4)->Error(mapping.error(), "Failed to initialize the watcher");
    return errors::Fail(mapping.error());
  }
  log::V(5)->Outputf("Watching WebConsoleRequest {} from resource version {}", name, text::Printable(resource_version));
  return query.Watch(resource_version);
}

errors::Result<v1alpha2::VirtualMachineWebConsoleRequestStatus> waitForWcrStatusChange(
    const ClusterConnection& cluster, std::chrono::milliseconds limit, const std::string& name,
    const std::string& resource_version) {
  auto watch = initKubeWatcher(cluster, name, resource_version);
  if (!watch) {
    log::V(4)->Error(watch.error(), "Failed to initialize watcher");
    return errors::Fail(watch.error());
  }
  struct StopOnExit {
    kube::rest::Watch* w;
    ~StopOnExit() { w->Stop(); }
  } stop_on_exit{watch->get()};

  auto deadline = kube::rest::Watch::Clock::now() + limit;
  for (;;) {
    auto next = (*watch)->Next(deadline);
    if (next.outcome == kube::rest::Watch::Outcome::kTimeout) {
      return errors::Fail(fmt::format("timed out waiting for WebConsoleRequest {} to be processed", name));
    }
    if (next.outcome == kube::rest::Watch::Outcome::kClosed) {
      // No event can come after the stream ended: say so now rather than sit out the time limit.
      return errors::Fail(fmt::format("the watch of WebConsoleRequest {} ended before it was processed", name));
    }
    const auto& event = next.event;
    log::V(5)->Outputf("Received a watch event of type:{}", event.type);
    if (event.type == "MODIFIED") {
      auto object = kube::rest::ObjectToMap(event);
      if (!object) {
        log::V(4)->Error(object.error(), "Failed to unmarshal JSON: map[]");
        return errors::Fail(object.error());
      }
      auto status = getWcrStatusObject(*object);
      log::V(5)->Outputf("Received WebConsoleRequestStatus from watch: {}",
                         text::Printable(text::JsonCompact(v1alpha2::ToJson(status))));
      if (!status.response.empty() && status.expiry_time) return status;
      log::Info("Either response or expiryTime is not set yet, continue watching...");
    } else if (event.type == "ERROR") {
      return errors::Fail(fmt::format("failed to watch WebConsoleRequest {}", name));
    } else if (event.type == "DELETED") {
      return errors::Fail(fmt::format("WebConsoleRequest {} is deleted before getting the status change", name));
    }
  }
}

}  // namespace orx::vm
