// Base64 with the standard alphabet and "=" padding, as the kubeconfig's "-data" members and the
// credential plugin's cluster information carry it.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::kube {

// Line breaks are skipped, as the standard client's decoder does; anything else that is not part
// of the alphabet, or bad padding, is an error. The error never repeats the input.
errors::Result<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);

}  // namespace orx::kube
