// libcurl, opened when the first transport is made rather than when the program starts: the
// library and the dozens it pulls in would otherwise be loaded for every command, `vm version`
// included. Budget: `make bench`'s "vm version / C hello" (at most 1.6x; 1.4-1.6x so): named at
// start, libcurl with its dependencies would add about 4.7 ms to every run, several times all of
// vm version. The curl_* functions are defined by this package and forward to the library once it
// is loaded, so callers use libcurl's own interface from <curl/curl.h>.
#pragma once

#include "platform/errors/error.h"

namespace orx::speedups {

// Opens libcurl, binds every function this program calls from it and initialises it, once; every
// call returns the first outcome: "cannot load libcurl.so.4: it lacks curl_multi_poll". A curl_*
// function called without this having succeeded ends the program with the same message.
errors::Status LoadLibcurl();

}  // namespace orx::speedups
