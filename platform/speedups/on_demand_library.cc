#include "platform/speedups/on_demand_library.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>

namespace orx::speedups {

OnDemandLibrary::OnDemandLibrary(const char* soname, std::span<const char* const> names) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    status_ = errors::Fail(fmt::format("cannot load {}: {}", soname, why != nullptr ? why : "unknown error"));
    return;
  }
  std::vector<void*> functions;
  functions.reserve(names.size());
  for (const char* name : names) {
    void* function = dlsym(library, name);
    if (function == nullptr) {
      status_ = errors::Fail(fmt::format("cannot load {}: it lacks {}", soname, name));
      return;
    }
    functions.push_back(function);
  }
  // The library stays open for the rest of the run: the functions are used until the end.
  functions_ = std::move(functions);
}

void OnDemandLibrary::EndForMissingLibrary() const {
  // _exit: this may be any thread, inside any call; running the exit handlers while the others go
  // on would be worse than what the loader does when a library is missing at start.
  std::fprintf(stderr, "Error: %s\n", status_.error().message().c_str());
  std::fflush(stderr);
  _exit(127);
}

}  // namespace orx::speedups
