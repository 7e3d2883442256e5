// The console host's TCP side. Clients only probe it by connecting, so it accepts each
// connection and closes it at once.
#pragma once

#include <atomic>
#include <thread>

#include "platform/errors/error.h"
#include "platform/fs/unique_fd.h"

namespace orx::devcluster {

class ConsoleListener {
 public:
  ConsoleListener() = default;
  ~ConsoleListener();
  ConsoleListener(const ConsoleListener&) = delete;
  ConsoleListener& operator=(const ConsoleListener&) = delete;

  // Listens on 127.0.0.1:port (0: a free one) and starts accepting.
  errors::Status Start(int port);
  void Stop();
  int port() const { return port_; }

 private:
  void Run();

  fs::UniqueFd listen_fd_;
  fs::Pipe stop_pipe_;
  int port_ = 0;
  std::thread thread_;
};

// A socket bound to a port of 127.0.0.1 that never listens, so connections to the port are
// refused for as long as it is held and no other program can take the port meanwhile.
class RefusingPort {
 public:
  RefusingPort() = default;
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  errors::Status Open();
  int port() const { return port_; }

 private:
  fs::UniqueFd fd_;
  int port_ = 0;
};

}  // namespace orx::devcluster
