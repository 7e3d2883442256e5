// libcurl as one older than the program's build would be: every function the program uses is the
// real library's, but curl_easy_setopt does not know CURLOPT_PROTOCOLS_STR.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <stdarg.h>
#include <stdlib.h>

// Stands in for libcurl by passing calls on to the real library, which is opened from
// ORX_REAL_LIBCURL, and answers one option itself. Each wrapper asks Real for the function of its
// own name and calls it with the arguments it was given; the variadic setters first read their one
// extra argument in the type the option's number calls for. Real keeps the opened library in a
// static, so later calls only look up the symbol. A library or symbol that cannot be found ends
// the process, since a wrapper has nothing to fall back on.
static void* Real(const char* name) {
  static void* library;
  // RTLD_LOCAL keeps the real library's symbols out of the global scope, where they would share
  // their names with the wrappers here.
  if (!library) library = dlopen(ORX_REAL_LIBCURL, RTLD_NOW | RTLD_LOCAL);
  // Looking in this one handle finds the real function; a search of the global scope could return
  // the wrapper itself, which would then call itself without end.
  void* function = library ? dlsym(library, name) : NULL;
  if (!function) abort();
  return function;
}

// Parameters and arguments come with their own parentheses, so they paste as a parameter list and
// a call: curl_global_init becomes a cast of Real("curl_global_init") to CURLcode(*)(long flags),
// called with (flags).
#define FORWARD(result, name, parameters, arguments) \
  result name parameters { return ((result(*) parameters)Real(#name))arguments; }

FORWARD(CURLcode, curl_global_init, (long flags), (flags))
FORWARD(CURL*, curl_easy_init, (void), ())
FORWARD(void, curl_easy_cleanup, (CURL * curl), (curl))
FORWARD(CURLcode, curl_easy_pause, (CURL * handle, int bitmask), (handle, bitmask))
FORWARD(const char*, curl_easy_strerror, (CURLcode code), (code))
FORWARD(CURLM*, curl_multi_init, (void), ())
FORWARD(CURLMcode, curl_multi_cleanup, (CURLM * multi), (multi))
FORWARD(CURLMcode, curl_multi_add_handle, (CURLM * multi, CURL* easy), (multi, easy))
FORWARD(CURLMcode, curl_multi_remove_handle, (CURLM * multi, CURL* easy), (multi, easy))
FORWARD(CURLMcode, curl_multi_perform, (CURLM * multi, int* running), (multi, running))
FORWARD(CURLMcode, curl_multi_poll, (CURLM * multi, struct curl_waitfd* fds, unsigned n, int ms, int* ret),
        (multi, fds, n, ms, ret))
FORWARD(CURLMsg*, curl_multi_info_read, (CURLM * multi, int* left), (multi, left))
FORWARD(struct curl_slist*, curl_slist_append, (struct curl_slist * list, const char* data), (list, data))
FORWARD(void, curl_slist_free_all, (struct curl_slist * list), (list))
FORWARD(CURLSH*, curl_share_init, (void), ())
FORWARD(CURLSHcode, curl_share_cleanup, (CURLSH * share), (share))

// The argument of an option, read as the type its number's range stands for.
#define FORWARD_OPTION(set, handle, option, arguments)                                                   \
  ((long)(option) < CURLOPTTYPE_OBJECTPOINT     ? set(handle, option, va_arg(arguments, long))           \
   : (long)(option) < CURLOPTTYPE_FUNCTIONPOINT ? set(handle, option, va_arg(arguments, void*))          \
   : (long)(option) < CURLOPTTYPE_OFF_T         ? set(handle, option, va_arg(arguments, void (*)(void))) \
   : (long)(option) < CURLOPTTYPE_BLOB          ? set(handle, option, va_arg(arguments, curl_off_t))     \
                                                : set(handle, option, va_arg(arguments, void*)))

#define FORWARD_VARIADIC(result, name, handle_type, option_type)  \
  result name(handle_type* handle, option_type option, ...) {     \
    result (*set)(handle_type*, option_type, ...) = Real(#name);  \
    va_list arguments;                                            \
    va_start(arguments, option);                                  \
    result code = FORWARD_OPTION(set, handle, option, arguments); \
    va_end(arguments);                                            \
    return code;                                                  \
  }

FORWARD_VARIADIC(CURLMcode, curl_multi_setopt, CURLM, CURLMoption)
FORWARD_VARIADIC(CURLSHcode, curl_share_setopt, CURLSH, CURLSHoption)

// Every piece of information is answered through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  CURLcode (*get)(CURL*, CURLINFO, ...) = Real("curl_easy_getinfo");
  va_list arguments;
  va_start(arguments, info);
  CURLcode code = get(handle, info, va_arg(arguments, void*));
  va_end(arguments);
  return code;
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  // Tested before anything is looked up or read, so the real handle is left untouched and the
  // caller can still set another option on it.
  if (option == CURLOPT_PROTOCOLS_STR) return CURLE_UNKNOWN_OPTION;
  CURLcode (*set)(CURL*, CURLoption, ...) = Real("curl_easy_setopt");
  va_list arguments;
  va_start(arguments, option);
  // Only the chosen branch runs, so exactly one argument is consumed. CURLOPT_URL is 10002, at or
  // above 10000 and below 20000, and is read as a pointer; CURLOPT_WRITEFUNCTION is 20011 and is
  // read as a function pointer.
  CURLcode code = FORWARD_OPTION(set, handle, option, arguments);
  va_end(arguments);
  return code;
}
