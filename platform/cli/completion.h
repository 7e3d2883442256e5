// Shell completion: the request protocol the completion scripts talk to, and the scripts.
//
// A script runs `prog __complete <words...> <partial>` (or `__completeNoDesc` for candidates
// without descriptions). The program prints one candidate per line ("value" or
// "value\tdescription"), then ":<directive>", and nothing else on standard output; the
// directive's name goes to standard error.
#pragma once

#include <cstddef>
#include <string>

#include "platform/cli/command.h"

namespace orx::cli {

// Bits of the directive that ends a completion answer.
enum CompletionDirective : int {
  kCompDefault = 0,     // the shell may fall back to file names
  kCompError = 1,       // no completion at all
  kCompNoSpace = 2,     // no blank after the candidate
  kCompNoFileComp = 4,  // no file names when there is no candidate
};

// A shell is asked to show no more candidates than this, however many a command has: beyond it
// a list helps nobody, and it would take the shell long to read.
inline constexpr std::size_t kMaxCompletionCandidates = 10'000;

inline constexpr const char* kCompleteRequest = "__complete";
inline constexpr const char* kCompleteRequestNoDesc = "__completeNoDesc";

bool IsCompletionRequest(const std::string& word);

// Answers a completion request; argv[0] is the request word. Writes the answer on the root's
// output stream and the directive's name on its error stream.
void RunCompletionRequest(Command& root, const Args& argv);

// The completion script of a shell ("bash", "zsh", "fish" or "powershell") for the program
// `program`; empty for any other shell.
std::string CompletionScript(const std::string& shell, const std::string& program, bool descriptions);

}  // namespace orx::cli
