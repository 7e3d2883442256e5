/*
 * Defines the flow's shared globals, empty until set, and the one loader that configFlags
 * constructs on its first call.
 */
#include "cmd/plugin/vm/state.h"

namespace orx::vm {

std::shared_ptr<kube::client::Clientset> kubeClientset;
kube::rest::RESTClient* kubeRESTClient = nullptr;
std::string apiServerAddr;
std::string namespace_;
std::string project;
std::unique_ptr<kube::rest::Watch> watcher;

kube::client::ClientConfigLoader& configFlags() {
  static kube::client::ClientConfigLoader loader;
  return loader;
}

}  // namespace orx::vm
