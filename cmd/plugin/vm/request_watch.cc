/*
 * Resolves the resource type of console requests, opens a watch on one named request and reads its
 * events until the status holds both a response and an expiry time. The two look-up functions use
 * the clientset's discovery before there is a request to watch, and the watch later resolves the
 * same type through that clientset. waitForWcrStatusChange computes one deadline and hands it to
 * initKubeWatcher and to every Next call, so opening the stream and reading it share a single time
 * budget.
 */
#include "cmd/plugin/vm/request_watch.h"

#include <fmt/format.h>

#include <algorithm>

#include "api/v1alpha2/codec.h"
#include "cmd/plugin/vm/console_answer.h"
#include "cmd/plugin/vm/failure_hint.h"
#include "platform/kube/client/resource_query.h"
#include "platform/kube/rest/api_errors.h"
#include "platform/text/duration.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace v1alpha2 = api::v1alpha2;

namespace {

constexpr const char* kWatchedResource = "VirtualMachineWebConsoleRequests";

}  // namespace

void StartWatchedResourceLookUp(const ClusterConnection& cluster) { cluster.clientset->discovery().Prefetch(); }

errors::Status LookUpWatchedResource(const ClusterConnection& cluster) {
  // The mapping is dropped here: only success or failure matters to the caller.
  auto mapping = cluster.clientset->discovery().ResourceFor(kWatchedResource);
  if (!mapping) {
    return errors::Fail(errors::Wrap(
        fmt::format("unable to look up the resource type {} in the server's discovery documents", kWatchedResource),
        mapping.error()));
  }
  return {};
}

errors::Result<std::unique_ptr<kube::rest::Watch>> initKubeWatcher(const ClusterConnection& cluster,
                                                                   const std::string& name,
                                                                   const std::string& resource_version,
                                                                   kube::rest::Watch::Clock::time_point deadline) {
  kube::client::ResourceQuery query(*cluster.clientset);
  query.Namespace(cluster.namespace_name).ResourceType(kWatchedResource).Name(name);
  // Resolved before the watch is asked for, so a failed look-up is logged and returned without
  // opening a stream.
  if (auto mapping = query.Mapping(); !mapping) {
    log::V(4)->Error(mapping.error(), "Failed to initialize the watcher");
    return errors::Fail(mapping.error());
  }
  log::V(5)->Outputf("Watching WebConsoleRequest {} from resource version {}", name, text::Printable(resource_version));
  // At least a millisecond: no limit at all is written as zero.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - kube::rest::Watch::Clock::now());
  // Rounding up turns 0.2 ms left into 1 ms, and a deadline already passed, which gives zero or
  // less, is raised to 1 ms too.
  return query.Watch(resource_version, std::max(left, std::chrono::milliseconds(1)));
}

errors::Result<v1alpha2::VirtualMachineWebConsoleRequestStatus> waitForWcrStatusChange(
    const ClusterConnection& cluster, std::chrono::milliseconds limit, const std::string& name,
    const std::string& resource_version) {
  using Clock = kube::rest::Watch::Clock;
  // The wait starts as the watch is asked for: a server that spreads the watch's headers over
  // minutes is inside it too.
  const auto sent = Clock::now();
  const auto deadline = text::DeadlineAfter(sent, limit);
  auto timed_out = [&] {
    return errors::Fail(errors::Error(fmt::format("timed out waiting for WebConsoleRequest {} to be processed", name))
                            .WithHint(WaitTimeoutHint(cluster.namespace_name, name, limit)));
  };
  // The watch reports changes after resource_version, so an answer written between creating the
  // request and opening the stream is still delivered.
  auto watch = initKubeWatcher(cluster, name, resource_version, deadline);
  if (!watch) {
    log::V(4)->Error(watch.error(), "Failed to initialize watcher");
    // Tested before the kind of error, so that an opening cut off by the deadline is reported as a
    // timeout with its hint, not as a transport failure.
    if (Clock::now() >= deadline) return timed_out();
    if (kube::rest::IsForbidden(watch.error())) {
      return errors::Fail(watch.error().WithHint(RefusalHint(watch.error().message(), cluster.namespace_name)));
    }
    return errors::Fail(watch.error());
  }
  // Declared after `watch`, so it is destroyed first: Stop runs on every return while the Watch
  // object still exists.
  struct StopOnExit {
    kube::rest::Watch* w;
    ~StopOnExit() { w->Stop(); }
  } stop_on_exit{watch->get()};

  // The deadline is a fixed point in time, so events that settle nothing do not extend the wait.
  // Types not handled below, such as ADDED, just lead to the next read.
  for (;;) {
    auto next = (*watch)->Next(deadline);
    // The stream itself is cut at the deadline too; whichever comes first, the wait has timed out.
    if (next.outcome == kube::rest::Watch::Outcome::kTimeout ||
        (next.outcome == kube::rest::Watch::Outcome::kClosed && Clock::now() >= deadline)) {
      return timed_out();
    }
    if (next.outcome == kube::rest::Watch::Outcome::kClosed) {
      // No event can come after the stream ended: say so now rather than sit out the time limit.
      std::string ended = fmt::format("the watch of WebConsoleRequest {} ended before it was processed", name);
      // The server and the transport end a request at --request-timeout, the watch as well.
      const auto request_timeout = cluster.clientset->config().transport.request_timeout;
      // Zero means no request timeout. With 30s set and a limit of 120s, a stream closed after 30s
      // gets this message, while one closed after 10s gets the plain one.
      if (request_timeout.count() > 0 && Clock::now() - sent >= request_timeout) {
        return errors::Fail(
            errors::Error(ended + fmt::format(": --request-timeout {} ended it", text::FormatDuration(request_timeout)))
                .WithHint(RequestTimeoutEndedWatchHint(request_timeout, limit)));
      }
      return errors::Fail(ended);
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
      log::V(5)->Outputf("Received WebConsoleRequestStatus from watch: {}", text::Printable(v1alpha2::Encode(status)));
      // A status with only one of the two is incomplete, so the loop goes on to a later MODIFIED
      // event.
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
