// OpenSSL's one-time set-up, done on the calling thread before other threads use OpenSSL.
#pragma once

namespace orx::crypto {

// Loads libcrypto where the program loads it on demand, binding every function the program calls,
// and reads OpenSSL's configuration file, which may name modules to load. Both take the dynamic
// loader's lock, which another thread may hold for several milliseconds while it loads a library;
// a thread started after this finds everything in place and never waits for that lock. Calling it
// again costs nothing. A failure is left for the first real call to report.
void SetUpOpenSsl();

}  // namespace orx::crypto
