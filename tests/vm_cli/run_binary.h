// Runs a program of the build in a clean environment and captures what it writes.
#pragma once

#include <string>
#include <vector>

namespace orx::testing {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status; -1 when the program did not exit normally
};

// `env` is the whole environment of the child ("NAME=value"); `cwd` empty keeps ours.
RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}, const std::string& cwd = "");

// As RunProgram, with standard output on a pseudo-terminal (standard error stays a pipe).
// Line feeds come back as the terminal writes them ("\r\n").
RunResult RunProgramOnTerminal(const std::string& path, const std::vector<std::string>& args,
                               const std::vector<std::string>& env = {});

// The vm program of this build.
std::string VmPath();

}  // namespace orx::testing
