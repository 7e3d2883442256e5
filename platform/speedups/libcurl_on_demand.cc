/*
 * Defines the libcurl functions the program calls, so that each call goes through one lazily built
 * OnDemandLibrary to the real function. Those with fixed parameters are generated from a table.
 * The four variadic ones are written by hand, because C++ cannot pass `...` on as it is: the
 * argument has to be read with its right type and passed again. LoadLibcurl also runs
 * curl_global_init once and reports failure as a status, so it belongs before the other calls.
 */
#include "platform/speedups/libcurl_on_demand.h"

#include <curl/curl.h>

#include <cstdarg>
#include <cstddef>

#include "platform/speedups/on_demand_library.h"

// X(result, name, (parameters), (arguments)) for each function with a fixed list of parameters.
#define ORX_LIBCURL_FUNCTIONS(X)                                                                                  \
  X(CURLcode, curl_global_init, (long flags), (flags))                                                            \
  X(CURL*, curl_easy_init, (void), ())                                                                            \
  X(void, curl_easy_cleanup, (CURL * curl), (curl))                                                               \
  X(CURLcode, curl_easy_pause, (CURL * handle, int bitmask), (handle, bitmask))                                   \
  X(const char*, curl_easy_strerror, (CURLcode code), (code))                                                     \
  X(CURLM*, curl_multi_init, (void), ())                                                                          \
  X(CURLMcode, curl_multi_cleanup, (CURLM * multi_handle), (multi_handle))                                        \
  X(CURLMcode, curl_multi_add_handle, (CURLM * multi_handle, CURL * curl_handle), (multi_handle, curl_handle))    \
  X(CURLMcode, curl_multi_remove_handle, (CURLM * multi_handle, CURL * curl_handle), (multi_handle, curl_handle)) \
  X(CURLMcode, curl_multi_perform, (CURLM * multi_handle, int* running_handles), (multi_handle, running_handles)) \
  X(CURLMcode, curl_multi_poll,                                                                                   \
    (CURLM * multi_handle, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms, int* ret),    \
    (multi_handle, extra_fds, extra_nfds, timeout_ms, ret))                                                       \
  X(CURLMsg*, curl_multi_info_read, (CURLM * multi_handle, int* msgs_in_queue), (multi_handle, msgs_in_queue))    \
  X(struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* data), (list, data))            \
  X(void, curl_slist_free_all, (struct curl_slist * list), (list))                                                \
  X(CURLSH*, curl_share_init, (void), ())                                                                         \
  X(CURLSHcode, curl_share_cleanup, (CURLSH * share), (share))

// The functions that take one argument of a type their option decides, forwarded by hand below.
#define ORX_LIBCURL_VARIADIC_FUNCTIONS(X) \
  X(CURLcode, curl_easy_setopt)           \
  X(CURLcode, curl_easy_getinfo)          \
  X(CURLMcode, curl_multi_setopt)         \
  X(CURLSHcode, curl_share_setopt)

namespace {

// No comma stands between the two lists, so each expansion has to end with its own.
const char* const kNames[] = {ORX_ON_DEMAND_NAMES(ORX_LIBCURL_FUNCTIONS)
                                  ORX_ON_DEMAND_NAMES(ORX_LIBCURL_VARIADIC_FUNCTIONS)};
// The lists must follow the same order as in kNames: the sixteen fixed functions take 0 to 15, so
// curl_easy_setopt is 16 in both.
enum Index : std::size_t {
  ORX_ON_DEMAND_INDICES(ORX_LIBCURL_FUNCTIONS) ORX_ON_DEMAND_INDICES(ORX_LIBCURL_VARIADIC_FUNCTIONS)
};

// Built on first use, so a program that makes no transfer does not build it.
const orx::speedups::OnDemandLibrary& Library() {
  static const orx::speedups::OnDemandLibrary library("libcurl.so.4", kNames);
  return library;
}

// Any function pointer passes through a variable argument list as this one and back.
using AnyFunction = void (*)();

// An easy or multi option's argument, read as the type its number's range stands for (libcurl's
// CURLOPTTYPE_* bases, which both kinds of option are numbered from), and passed on as it came.
template <typename Handle, typename Option, typename Code>
Code ForwardOption(Code (*set)(Handle*, Option, ...), Handle* handle, Option option, va_list arguments) {
  // The first bound above the number decides the type: CURLOPT_TIMEOUT_MS (155) is read as a long,
  // CURLOPT_URL (10002) as a pointer, CURLOPT_WRITEFUNCTION (20011) as a function. The order of
  // the tests matters, since each relies on the lower ranges being gone.
  const long number = static_cast<long>(option);
  if (number < CURLOPTTYPE_OBJECTPOINT) return set(handle, option, va_arg(arguments, long));
  if (number < CURLOPTTYPE_FUNCTIONPOINT) return set(handle, option, va_arg(arguments, void*));
  if (number < CURLOPTTYPE_OFF_T) return set(handle, option, va_arg(arguments, AnyFunction));
  // curl_off_t has 64 bits even where long has 32, so it needs a range of its own.
  if (number < CURLOPTTYPE_BLOB) return set(handle, option, va_arg(arguments, curl_off_t));
  // A blob option takes a pointer to a struct curl_blob.
  return set(handle, option, va_arg(arguments, void*));
}

}  // namespace

ORX_ON_DEMAND_FORWARDERS(ORX_LIBCURL_FUNCTIONS)

extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  va_list arguments;
  va_start(arguments, option);
  CURLcode code =
      ForwardOption(Library().Bound<decltype(&::curl_easy_setopt)>(k_curl_easy_setopt), curl, option, arguments);
  // ForwardOption has read from the list, so its value here is indeterminate and va_end is the
  // only thing still allowed on it.
  va_end(arguments);
  return code;
}

extern "C" CURLMcode curl_multi_setopt(CURLM* multi_handle, CURLMoption option, ...) {
  va_list arguments;
  va_start(arguments, option);
  // The same ranges apply: CURLMOPT_SOCKETFUNCTION is 20001 and is read as a function.
  CURLMcode code = ForwardOption(Library().Bound<decltype(&::curl_multi_setopt)>(k_curl_multi_setopt), multi_handle,
                                 option, arguments);
  va_end(arguments);
  return code;
}

// Every piece of information is written through a pointer.
extern "C" CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  va_list arguments;
  va_start(arguments, info);
  // One read serves every kind of information, whether the caller passed a long*, a char** or a
  // double*; libcurl picks the type to write from `info`.
  void* out = va_arg(arguments, void*);
  va_end(arguments);
  return Library().Bound<decltype(&::curl_easy_getinfo)>(k_curl_easy_getinfo)(curl, info, out);
}

// The kind of data to share is an int (curl_lock_data), the lock functions are functions and the
// user data a pointer.
extern "C" CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  va_list arguments;
  va_start(arguments, option);
  auto set = Library().Bound<decltype(&::curl_share_setopt)>(k_curl_share_setopt);
  CURLSHcode code;
  // Share options are numbered 1, 2, 3 and so on, without type ranges, so ForwardOption would read
  // them all as long; each is named here instead.
  switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE:
      code = set(share, option, va_arg(arguments, int));
      break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC:
      code = set(share, option, va_arg(arguments, AnyFunction));
      break;
    default:
      code = set(share, option, va_arg(arguments, void*));
      break;
  }
  va_end(arguments);
  return code;
}

namespace orx::speedups {

errors::Status LoadLibcurl() {
  // The static runs the lambda once, even with several threads calling, and keeps its result: a
  // failed load is reported again on later calls, not retried.
  static const errors::Status loaded = []() -> errors::Status {
    // Checked first, so that curl_global_init, itself a forwarder here, is not called through a
    // library that failed to load.
    if (!Library().status()) return Library().status();
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return errors::Fail("cannot initialise libcurl");
    return {};
  }();
  return loaded;
}

}  // namespace orx::speedups
