// Package-level state of the web-console flow. Each value is set once, in flow order, by the
// step named beside it, and read by the later steps; the process has one flow of control.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/kube/client/client_config.h"
#include "platform/kube/client/clientset.h"
#include "platform/kube/rest/rest_client.h"
#include "platform/kube/rest/watch.h"

namespace orx::vm {

// setupKubeConfig: the REST client of the current context, the API server's host name (no
// scheme, port or brackets) and the namespace to work in.
extern std::shared_ptr<kube::client::Clientset> kubeClientset;
extern kube::rest::RESTClient* kubeRESTClient;
extern std::string apiServerAddr;
extern std::string namespace_;
// The kubeconfig loader with every override unset, made on first use and shared afterwards, so
// the watch sees the same kubeconfig as the connection set-up.
kube::client::ClientConfigLoader& configFlags();
// The portal road's project name.
extern std::string project;
// The one watch of the process, kept once it is made. Its time limit is limits().watch.
extern std::unique_ptr<kube::rest::Watch> watcher;

inline constexpr std::chrono::seconds dialHVXHostTimeout{5};

}  // namespace orx::vm
