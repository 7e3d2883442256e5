/*
 * Both functions use one stream on descriptor 1, built on first use, so the error reported belongs
 * to the writes made.
 */
#include "platform/cli/standard_output.h"

#include <unistd.h>

#include "platform/boundary/descriptor_stream.h"

namespace orx::cli {
namespace {

boundary::DescriptorStream& Stream() {
  static boundary::DescriptorStream out(STDOUT_FILENO);
  return out;
}

}  // namespace

std::ostream& StandardOutput() { return Stream(); }

int StandardOutputError() { return Stream().error(); }

}  // namespace orx::cli
