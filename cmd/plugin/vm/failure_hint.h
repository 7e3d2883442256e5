// One line that tells the user what to do about the failure that ends the run. The failing
// step knows the cause; the entry prints the line after the framework's "Error:" line.
#pragma once

#include <cstddef>
#include <string>

namespace orx::vm {

void setFailureHint(std::string hint);
// Empty when the failing step had nothing to add.
const std::string& failureHint();

// "no, zero or several active contexts": which file was read and what it must hold.
std::string activeContextsHint(std::size_t found);
// The portal road could not ask for a project name.
std::string projectNameHint(const std::string& context_name);
// Empty unless the kubeconfig's API server refuses or ignores a TCP connection.
std::string unreachableServerHint();

}  // namespace orx::vm
