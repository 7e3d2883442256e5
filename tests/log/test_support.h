// Helpers for the log tests: a private temporary directory, file contents and modes, and a
// child process whose output is captured.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace orx::log::testing {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole file; empty when it does not exist.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Permission bits (e.g. 0600), or -1 when the path does not exist.
int Mode(const std::string& path);

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;  // standard output, or both streams when `merged`
  std::string err;
};

// Runs the program with the arguments and extra environment entries (an empty value unsets
// the variable), in `cwd` when given. With `merged`, standard error goes to the same pipe as
// standard output, so the text shows the order a terminal would.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {}, bool merged = false,
                  const std::string& cwd = "");

}  // namespace orx::log::testing
