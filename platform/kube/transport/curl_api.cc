/*
 * Opens libcurl at run time and fills one process-wide table of function pointers from it. Load
 * does this on its first call and hands the same result to later callers, while Get returns the
 * table without checking it. Until Load has succeeded, pointers in the table may be null.
 */
#include "platform/kube/transport/curl_api.h"

#include <dlfcn.h>
#include <fmt/format.h>

namespace orx::kube::transport::curl {

namespace {

Api api{};

errors::Status LoadOnce() {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call. The handle is not
  // closed, since the bound pointers need the library to stay mapped.
  void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    return errors::Fail(fmt::format("cannot load libcurl: {}", why != nullptr ? why : "unknown error"));
  }
  bool missing = false;
  std::string first_missing;
  // Binding goes on after a miss, but only the first missing name is kept for the error.
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
    if (fn == nullptr && !missing) {
      missing = true;
      first_missing = name;
    }
  };
  bind(api.global_init, "curl_global_init");
  bind(api.easy_init, "curl_easy_init");
  bind(api.easy_cleanup, "curl_easy_cleanup");
  bind(api.easy_setopt, "curl_easy_setopt");
  bind(api.easy_getinfo, "curl_easy_getinfo");
  bind(api.easy_pause, "curl_easy_pause");
  bind(api.easy_strerror, "curl_easy_strerror");
  bind(api.multi_init, "curl_multi_init");
  bind(api.multi_cleanup, "curl_multi_cleanup");
  bind(api.multi_setopt, "curl_multi_setopt");
  bind(api.multi_add_handle, "curl_multi_add_handle");
  bind(api.multi_remove_handle, "curl_multi_remove_handle");
  bind(api.multi_perform, "curl_multi_perform");
  bind(api.multi_poll, "curl_multi_poll");
  bind(api.multi_info_read, "curl_multi_info_read");
  bind(api.slist_append, "curl_slist_append");
  bind(api.slist_free_all, "curl_slist_free_all");
  bind(api.share_init, "curl_share_init");
  bind(api.share_setopt, "curl_share_setopt");
  bind(api.share_cleanup, "curl_share_cleanup");
  if (missing) return errors::Fail(fmt::format("cannot load libcurl: it lacks {}", first_missing));
  // Must follow the check above, because this already calls through a bound pointer.
  if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return errors::Fail("cannot initialise libcurl");
  return {};
}

}  // namespace

errors::Status Load() {
  // A function-local static is initialised once even with concurrent callers; a failure is kept
  // too, so later calls do not retry.
  static const errors::Status loaded = LoadOnce();
  return loaded;
}

const Api& Get() { return api; }

}  // namespace orx::kube::transport::curl
