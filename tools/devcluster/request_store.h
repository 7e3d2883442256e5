// The console requests, their history of changes and the waiting of watches on it.
//
// Every change gets the next resource version of the whole cluster and is kept in a bounded
// history, so a watch that starts from version V receives every change after V, including those
// made between a client's create and its watch.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors/error.h"
#include "tools/devcluster/api_status.h"

namespace orx::devcluster {

struct WatchEvent {
  std::uint64_t version = 0;
  std::string type;  // "ADDED", "MODIFIED", "DELETED" or "ERROR"
  std::string namespace_name;
  std::string name;
  Json object;
  bool cut = false;  // delivered as half a line, after which the stream breaks off
  std::string line;  // when set, sent as it stands instead of the encoded event
};

struct WatchFilter {
  std::string namespace_name;
  std::optional<std::string> name;
  bool Matches(const std::string& ns, const std::string& n) const {
    return ns == namespace_name && (!name || *name == n);
  }
};

class RequestStore {
 public:
  explicit RequestStore(std::size_t history_limit = 10000) : history_limit_(history_limit) {}

  // Versions for objects that live outside the store (the machines).
  std::uint64_t NextVersion();
  std::uint64_t CurrentVersion() const;

  // Stores a fully formed object (metadata.namespace and metadata.name set); sets its
  // resourceVersion and records ADDED. Fails with AlreadyExists when the name is taken.
  std::expected<Json, ApiError> Create(Json object);
  std::optional<Json> Get(const std::string& ns, const std::string& name) const;
  // The matching objects in name order, and the version the listing reflects.
  std::pair<std::vector<Json>, std::uint64_t> List(const WatchFilter& filter) const;
  // Removes the object and records DELETED with its last state.
  std::optional<Json> Delete(const std::string& ns, const std::string& name);
  // Replaces the status, records MODIFIED and returns the new object; nothing when it is gone.
  std::optional<Json> SetStatus(const std::string& ns, const std::string& name, Json status, bool cut_event = false);
  // Records an ERROR event for watches of that object; `status` is the event's Status object.
  void PublishError(const std::string& ns, const std::string& name, Json status);
  // Records an event for watches of that object that goes out as the given text, line feed
  // included: for events no encoder would write.
  void PublishLine(const std::string& ns, const std::string& name, std::string line);

  enum class Wait { kEvents, kTimeout, kExpired, kStopped };
  // Waits up to `max_wait` for events after version `after` that match the filter, appends them
  // to `out` and moves `after` past everything examined.
  Wait WaitForEvents(std::uint64_t& after, const WatchFilter& filter, std::chrono::milliseconds max_wait,
                     std::vector<WatchEvent>* out);
  // Wakes every waiter for good.
  void Shutdown();

 private:
  void RecordLocked(WatchEvent event);

  const std::size_t history_limit_;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::uint64_t version_ = 0;
  std::uint64_t compacted_through_ = 0;  // the newest version no longer in the history
  bool stopped_ = false;
  std::map<std::pair<std::string, std::string>, Json> objects_;
  std::deque<WatchEvent> history_;
};

}  // namespace orx::devcluster
