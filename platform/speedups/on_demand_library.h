// A shared library that the program opens on its first use instead of naming it to the dynamic
// loader, so that commands which never use it start without mapping and relocating it. Budget:
// `make bench`'s "vm version / C hello" (at most 1.6x; 1.4-1.6x so). Named at start, libcrypto
// would add about 1.1 ms to every run (2.8 ms on a two-core machine) and libcurl with its
// dependencies about 4.7 ms more, where vm version takes 0.6 ms (1.9 ms) beyond the C hello. The
// libraries' forwarders (libcrypto_on_demand.cc, libcurl_on_demand.cc) are the only users.
//
// Every function the program calls from the library is bound when it is opened, and the library
// immediately (RTLD_NOW): a lookup takes the dynamic loader's lock, and a thread that looked a
// function up on its first call (the key worker, in OpenSSL's progress callback) would wait for as
// long as another thread loads a library (libcurl and its dozens of dependencies).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/errors/error.h"

namespace orx::speedups {

class OnDemandLibrary {
 public:
  // Opens `soname` and binds each of `names`; either all of them or none. Construct it once, as a
  // function's static: initialisation is then once and thread-safe, without the loader's lock.
  OnDemandLibrary(const char* soname, std::span<const char* const> names);
  OnDemandLibrary(const OnDemandLibrary&) = delete;
  OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

  // Whether the library is there with every function: "cannot load libcurl.so.4: it lacks
  // curl_multi_poll", or the loader's reason when the library itself cannot be opened.
  const errors::Status& status() const { return status_; }

  // The address of `names[index]`. A forwarder has no way to return an error through the
  // signature it copies, so when the library could not be loaded this writes the status as the
  // program writes its errors ("Error: cannot load ...") and ends the program with 127, the
  // status of a library missing at start.
  void* Function(std::size_t index) const {
    if (!status_) [[unlikely]]
      EndForMissingLibrary();
    return functions_[index];
  }

  // The function at `index` as the type of its declaration `F`.
  template <typename F>
  F Bound(std::size_t index) const {
    return reinterpret_cast<F>(Function(index));
  }

 private:
  [[noreturn]] void EndForMissingLibrary() const;

  errors::Status status_;
  std::vector<void*> functions_;
};

}  // namespace orx::speedups

// The forwarders of one library, from the list LIST(X) that calls X(result, name, (parameters),
// (arguments)) for each function. Each is defined with the library's own declaration in sight, so
// the compiler checks every signature. The including file defines `Library()`, returning its
// OnDemandLibrary, made from ORX_ON_DEMAND_NAMES(LIST). A function forwarded by hand (one with a
// variable argument list) may stand in a list of names and places as X(result, name).
#define ORX_ON_DEMAND_NAME_(result, name, ...) #name,
#define ORX_ON_DEMAND_INDEX_(result, name, ...) k_##name,
#define ORX_ON_DEMAND_FORWARDER_(result, name, parameters, arguments) \
  extern "C" result name parameters { return Library().Bound<decltype(&::name)>(k_##name) arguments; }

// `const char* const kNames[] = {ORX_ON_DEMAND_NAMES(LIST)};`
#define ORX_ON_DEMAND_NAMES(LIST) LIST(ORX_ON_DEMAND_NAME_)
// `enum Index : std::size_t { ORX_ON_DEMAND_INDICES(LIST) };`: k_<name> is the function's place.
#define ORX_ON_DEMAND_INDICES(LIST) LIST(ORX_ON_DEMAND_INDEX_)
// One forwarder, named as the library's function, per entry.
#define ORX_ON_DEMAND_FORWARDERS(LIST) LIST(ORX_ON_DEMAND_FORWARDER_)
