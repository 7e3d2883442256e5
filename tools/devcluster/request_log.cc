/*
 * Appends whole lines to a log file and blanks ticket values in request targets before they reach
 * it. Open comes before any writing, because WriteLine tests the stream pointer before it takes
 * the lock.
 */
#include "tools/devcluster/request_log.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/unique_fd.h"

namespace orx::devcluster {

AppendLog::~AppendLog() {
  if (file_ != nullptr) std::fclose(file_);
}

errors::Status AppendLog::Open(const std::string& path) {
  // An empty path is a success that leaves the stream null, which turns WriteLine into a no-op.
  if (path.empty()) return {};
  fs::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd) return errors::Fail(errors::FromErrno("log " + path, errno));
  file_ = ::fdopen(fd.get(), "a");
  if (file_ == nullptr) return errors::Fail(errors::FromErrno("log " + path, errno));
  fd.Release();  // the stream owns it now
  return {};
}

void AppendLog::WriteLine(std::string_view line) {
  if (file_ == nullptr) return;
  // Keeps a line and its line feed together when several threads write.
  std::lock_guard lock(mu_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void RequestLog::Write(int connection, const std::string& method, const std::string& target) {
  WriteLine(fmt::format("{} {} {}", connection, method, RedactTickets(target)));
}

std::string RedactTickets(const std::string& target) {
  auto q = target.find('?');
  if (q == std::string::npos) return target;
  std::string out = target.substr(0, q + 1);
  std::string_view query(target);
  query.remove_prefix(q + 1);
  bool first = true;
  // Copies the query pair by pair: "a=1&ticket=x&b" becomes "a=1&ticket=REDACTED&b". Empty pairs
  // survive, so "a&&b" is unchanged.
  while (true) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (!first) out += '&';
    first = false;
    if (pair.starts_with("ticket=")) {
      out += "ticket=REDACTED";
    } else {
      out += pair;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

}  // namespace orx::devcluster
