/*
 * Keeps the current objects and a bounded history of changes under one mutex, with a single
 * version counter for both. Each change takes the next version, updates the object if there is one
 * and appends an event, all under the same lock, so history is in version order. Watches sit in
 * WaitForEvents and are woken by each recorded event or by Shutdown.
 */
#include "tools/devcluster/request_store.h"

namespace orx::devcluster {

// Versions taken here leave gaps in the history, because no event is recorded for them.
std::uint64_t RequestStore::NextVersion() {
  std::lock_guard lock(mu_);
  return ++version_;
}

std::uint64_t RequestStore::CurrentVersion() const {
  std::lock_guard lock(mu_);
  return version_;
}

void RequestStore::RecordLocked(WatchEvent event) {
  history_.push_back(std::move(event));
  // With a limit of 2, recording version 3 drops version 1 and sets compacted_through_ to 1. A
  // watch from 1 can still go on with 2 and 3, while one from 0 has lost an event and expires.
  while (history_.size() > history_limit_) {
    compacted_through_ = history_.front().version;
    history_.pop_front();
  }
  changed_.notify_all();
}

std::expected<Json, ApiError> RequestStore::Create(Json object) {
  std::string ns = object["metadata"]["namespace"].get<std::string>();
  std::string name = object["metadata"]["name"].get<std::string>();
  std::lock_guard lock(mu_);
  auto key = std::make_pair(ns, name);
  // Refused before the counter moves, so a failed create uses up no version.
  if (objects_.contains(key)) return std::unexpected(AlreadyExists(kRequests, name));
  std::uint64_t v = ++version_;
  object["metadata"]["resourceVersion"] = std::to_string(v);
  objects_[key] = object;
  RecordLocked({v, "ADDED", ns, name, object, false, ""});
  return object;
}

std::optional<Json> RequestStore::Get(const std::string& ns, const std::string& name) const {
  std::lock_guard lock(mu_);
  auto it = objects_.find({ns, name});
  if (it == objects_.end()) return std::nullopt;
  return it->second;
}

std::pair<std::vector<Json>, std::uint64_t> RequestStore::List(const WatchFilter& filter) const {
  std::lock_guard lock(mu_);
  std::vector<Json> items;
  for (const auto& [key, object] : objects_) {
    if (filter.Matches(key.first, key.second)) items.push_back(object);
  }
  return {std::move(items), version_};
}

std::optional<Json> RequestStore::Delete(const std::string& ns, const std::string& name) {
  std::lock_guard lock(mu_);
  auto it = objects_.find({ns, name});
  if (it == objects_.end()) return std::nullopt;
  Json object = std::move(it->second);
  objects_.erase(it);
  std::uint64_t v = ++version_;
  // As the real server does, the deletion event carries the version of the deletion.
  object["metadata"]["resourceVersion"] = std::to_string(v);
  RecordLocked({v, "DELETED", ns, name, object, false, ""});
  return object;
}

std::optional<Json> RequestStore::SetStatus(const std::string& ns, const std::string& name, Json status,
                                            bool cut_event) {
  std::lock_guard lock(mu_);
  auto it = objects_.find({ns, name});
  if (it == objects_.end()) return std::nullopt;
  std::uint64_t v = ++version_;
  it->second["status"] = std::move(status);
  it->second["metadata"]["resourceVersion"] = std::to_string(v);
  // The event holds its own copy, so later changes do not alter history. cut_event marks only the
  // event; the stored object is complete.
  RecordLocked({v, "MODIFIED", ns, name, it->second, cut_event, ""});
  return it->second;
}

void RequestStore::PublishError(const std::string& ns, const std::string& name, Json status) {
  std::lock_guard lock(mu_);
  std::uint64_t v = ++version_;
  // Only history changes here; the object need not exist and keeps its version.
  RecordLocked({v, "ERROR", ns, name, std::move(status), false, ""});
}

void RequestStore::PublishLine(const std::string& ns, const std::string& name, std::string line) {
  std::lock_guard lock(mu_);
  std::uint64_t v = ++version_;
  RecordLocked({v, "MODIFIED", ns, name, Json(), false, std::move(line)});
}

RequestStore::Wait RequestStore::WaitForEvents(std::uint64_t& after, const WatchFilter& filter,
                                               std::chrono::milliseconds max_wait, std::vector<WatchEvent>* out) {
  std::unique_lock lock(mu_);
  // Fixed once, so wake-ups for other objects do not lengthen the wait.
  auto deadline = std::chrono::steady_clock::now() + max_wait;
  while (true) {
    if (stopped_) return Wait::kStopped;
    if (after < compacted_through_) return Wait::kExpired;
    bool found = false;
    for (const auto& e : history_) {
      if (e.version <= after) continue;
      // Moves on even for events the filter rejects; otherwise a quiet watch would fall behind the
      // compacted part and expire.
      after = e.version;
      if (!filter.Matches(e.namespace_name, e.name)) continue;
      out->push_back(e);
      found = true;
    }
    if (found) return Wait::kEvents;
    // An event that arrives right at the deadline is not lost: after has not passed it, so the
    // next call finds it.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return Wait::kTimeout;
  }
}

void RequestStore::Shutdown() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  changed_.notify_all();
}

}  // namespace orx::devcluster
