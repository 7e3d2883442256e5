// Everything the route handlers share.
#pragma once

#include <chrono>
#include <set>
#include <string>

#include "tools/devcluster/controller.h"
#include "tools/devcluster/faults.h"
#include "tools/devcluster/machine_catalog.h"
#include "tools/devcluster/request_log.h"
#include "tools/devcluster/request_store.h"
#include "tools/devcluster/route_faults.h"
#include "tools/devcluster/ticket_book.h"

namespace orx::devcluster {

struct ClusterState {
  std::string token;
  std::set<std::string> allowed_namespaces;
  bool cluster_wide_list = false;  // the token may list machines across all namespaces
  Faults global_faults;
  int port = 0;
  RequestStore store;
  MachineCatalog machines;
  TicketBook tickets;
  RequestLog request_log;
  AppendLog connection_log;
  Controller* controller = nullptr;
  std::chrono::milliseconds latency{0};  // waited before every answer
  ThrottleCounts throttle_counts;

  bool MayUse(const std::string& ns) const { return allowed_namespaces.contains(ns); }
};

}  // namespace orx::devcluster
