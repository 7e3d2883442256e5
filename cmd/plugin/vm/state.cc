#include "cmd/plugin/vm/state.h"

namespace orx::vm {

std::shared_ptr<kube::Clientset> kubeClientset;
kube::RESTClient* kubeRESTClient = nullptr;
std::string apiServerAddr;
std::string namespace_;
std::string project;
std::unique_ptr<kube::Watch> watcher;

kube::ClientConfigLoader& configFlags() {
  static kube::ClientConfigLoader loader;
  return loader;
}

}  // namespace orx::vm
