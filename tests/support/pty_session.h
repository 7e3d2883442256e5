// A pseudo-terminal for tests: the test plays the user on the master side while the code
// under test reads and draws on the slave side, in a thread or in a child process (started
// with Spawn, tests/support/process.h, the slave as its streams and controlling terminal).
#pragma once

#include <string>
#include <string_view>

namespace orx::testsupport {

class PtySession {
 public:
  PtySession();  // 80 columns, 24 rows
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  int slave() const { return slave_; }
  int master() const { return master_; }

  // Sends keys as if typed.
  void Type(std::string_view keys);
  // Reads the screen output until `text` shows up after what earlier calls consumed, and
  // consumes up to its end. False when it does not show up within a generous limit (so a
  // broken prompt fails the test instead of hanging it).
  bool Expect(std::string_view text);
  // Everything the terminal has shown so far, after reading what is pending.
  const std::string& Screen();
  // Hangs up the terminal, as when its window is closed.
  void CloseMaster();

 private:
  bool ReadSome(int timeout_ms);

  int master_ = -1;
  int slave_ = -1;
  std::string seen_;
  std::size_t consumed_ = 0;
};

}  // namespace orx::testsupport
