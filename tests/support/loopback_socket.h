// The socket calls of the tests' hand-written loopback servers.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace orx::testsupport {

// A socket listening on 127.0.0.1 at a free port, which goes to `port`; the test aborts when
// there is none.
int ListenOnLoopback(int* port);
// Waits up to 100 ms for `fd`; false when it is not readable yet.
bool Readable(int fd);
// The request head, read byte by byte so that nothing after it is consumed; what came when the
// peer closed or `stop` was set.
std::string ReadHead(int fd, const std::atomic<bool>& stop);
// False once the peer is gone.
bool WriteAll(int fd, std::string_view data);

}  // namespace orx::testsupport
