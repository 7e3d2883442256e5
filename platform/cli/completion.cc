// Answers to completion requests.
#include "platform/cli/completion.h"

#include <unistd.h>

#include <algorithm>

#include "platform/boundary/standard_streams.h"
#include "platform/cli/command_search.h"
#include "platform/fs/unique_fd.h"
#include "platform/text/quote.h"

namespace orx::cli {
namespace {

// While alive, whatever the process writes on standard output lands on standard error: an
// argument function that prints would otherwise corrupt the answer the shell parses.
class StdoutToStderr {
 public:
  StdoutToStderr() {
    // Text still buffered belongs to the real standard output and has to leave before the
    // descriptor changes, or it would land on standard error.
    Flush();
    saved_.Reset(::dup(STDOUT_FILENO));
    // If the redirection fails, the saved descriptor is dropped, so the destructor has nothing to
    // restore and output stays where it was.
    if (saved_ && ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) saved_.Reset();
  }
  ~StdoutToStderr() {
    // What was printed under the guard may still be in a buffer; without this flush it would come
    // out after the restore, in the middle of the answer.
    Flush();
    if (saved_) ::dup2(saved_.get(), STDOUT_FILENO);
  }
  StdoutToStderr(const StdoutToStderr&) = delete;
  StdoutToStderr& operator=(const StdoutToStderr&) = delete;

 private:
  static void Flush() { boundary::FlushStandardStreams(); }
  fs::UniqueFd saved_;
};

struct Answer {
  std::vector<std::string> candidates;
  int directive = kCompDefault;
};

// Without a line break find returns npos, and substr then gives the whole text.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

Answer FlagNames(const FlagSet& flags, const std::string& partial, bool offer_help) {
  Answer answer;
  answer.directive = kCompNoFileComp;
  for (const auto& flag : flags.Sorted()) {
    if (flag->hidden || !flag->deprecated.empty()) continue;
    if (!offer_help && flag->name == "help") continue;
    // A flag already given is offered again only when it collects several values.
    const std::string type = flag->value->Type();
    if (flag->changed && type.find("Slice") == std::string::npos && type.find("Array") == std::string::npos) continue;
    const std::string desc = "\t" + FirstLine(flag->usage);
    // A lone "-" matches the long form of each flag and also brings in the shorthands below. With
    // "--d" only long names such as "--dry-run" can match, and "-n" offers nothing.
    if (("--" + flag->name).starts_with(partial)) answer.candidates.push_back("--" + flag->name + desc);
    if (partial == "-" && !flag->shorthand.empty()) {
      answer.candidates.push_back("-" + flag->shorthand + desc);
    }
  }
  return answer;
}

Answer Positional(Command& cmd, const Args& args, const std::string& partial) {
  Answer answer;
  // Child names are offered only while no argument has been given; after a first argument the next
  // word can no longer name a child.
  if (args.empty()) {
    for (const auto& child : cmd.Commands()) {
      // IsAvailableCommand is false for the help command, so it has to be let in by name of the
      // object itself.
      const bool offered = child->IsAvailableCommand() || child.get() == cmd.HelpCommand();
      if (offered && child->Name().starts_with(partial)) {
        answer.candidates.push_back(child->Name() + "\t" + FirstLine(child->short_help));
      }
    }
  }
  if (cmd.valid_args_function) {
    // The guard lives only for this block, so standard output is restored before the answer is
    // written.
    StdoutToStderr guard;
    auto more = cmd.valid_args_function(cmd, args, partial);
    answer.candidates.insert(answer.candidates.end(), more.begin(), more.end());
  }
  // A command with neither children nor a completion function keeps the default directive.
  if (!cmd.Commands().empty() || cmd.valid_args_function) answer.directive = kCompNoFileComp;
  return answer;
}

// The flag whose value the word before the partial one asks for ("--name" or "-n").
const Flag* ValueFlag(const FlagSet& flags, const std::string& word) {
  if (word.starts_with("--")) return flags.Lookup(word.substr(2));
  // In a group such as "-nv" only the last letter can be waiting for a value. The word must not be
  // empty; the caller ensures this by testing it with TakesNextWord first.
  return flags.ShorthandLookup(word.substr(word.size() - 1));
}

Answer FlagValues(const Flag* flag, const std::string& prefix, const std::string& partial) {
  Answer answer;
  if (flag == nullptr || !flag->complete_value) return answer;  // the shell's own file names
  answer.directive = kCompNoFileComp;
  for (const auto& candidate : flag->complete_value(partial)) {
    // Matching uses the value alone, and the prefix is put back afterwards, so a candidate for
    // "--context=pr" again starts with "--context=".
    if (candidate.starts_with(partial)) answer.candidates.push_back(prefix + candidate);
  }
  return answer;
}

std::string DirectiveNames(int directive) {
  if (directive == kCompDefault) return "Default";
  std::string out;
  for (auto [bit, name] :
       {std::pair{kCompError, "Error"}, std::pair{kCompNoSpace, "NoSpace"}, std::pair{kCompNoFileComp, "NoFileComp"}}) {
    if ((directive & bit) == 0) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace

bool IsCompletionRequest(const std::string& word) { return word == kCompleteRequest || word == kCompleteRequestNoDesc; }

void RunCompletionRequest(Command& root, const Args& argv) {
  const bool descriptions = !argv.empty() && argv.front() == kCompleteRequest;
  // The first word is the request itself and is dropped; an empty argv gives an empty list instead
  // of stepping past the end.
  Args words(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  const std::string partial = words.empty() ? "" : words.back();
  // The last word is still being typed and must not steer the descent: "group" as the last word
  // completes that name, while "group" followed by an empty word completes what comes below it.
  if (!words.empty()) words.pop_back();

  auto [cmd, rest] = detail::Descend(root, words);
  // The steps below consult only cmd->Flags(), which therefore has to hold the ancestors'
  // persistent flags before anything is parsed or looked up.
  for (Command* c = cmd; c != nullptr; c = c->Parent()) c->MergePersistentFlags();
  cmd->InitDefaultHelpFlag();
  // After a "--" the later words are all positional, even a partial word that begins with a dash.
  const bool flags_ended = std::find(rest.begin(), rest.end(), "--") != rest.end();

  Answer answer;
  std::string problem;
  // This case comes before the full parse because the last word of rest is a flag whose value is
  // the partial word, so parsing all of rest would find that value absent.
  if (!flags_ended && !rest.empty() && detail::TakesNextWord(cmd->Flags(), rest.back())) {
    // The flags before this one may decide its candidates (a namespace of the --context given).
    (void)cmd->Flags().Parse(Args(rest.begin(), rest.end() - 1));
    answer = FlagValues(ValueFlag(cmd->Flags(), rest.back()), "", partial);
  } else if (auto args = cmd->Flags().Parse(rest); !args) {
    answer.directive = kCompError;
    problem = args.error().message();
  } else if (!flags_ended && partial.starts_with("-") && partial.find('=') == std::string::npos) {
    // This runs after the parse of the other words, so FlagNames can see which flags were already
    // given.
    answer = FlagNames(cmd->Flags(), partial, !root.annotations.contains(kHostCompletesHelpAnnotation));
  } else if (!flags_ended && partial.starts_with("--")) {
    // For "--context=pr" eq is 9, so the name is the 7 letters from index 2, the prefix is
    // "--context=" and the partial value is "pr".
    const auto eq = partial.find('=');
    answer =
        FlagValues(cmd->Flags().Lookup(partial.substr(2, eq - 2)), partial.substr(0, eq + 1), partial.substr(eq + 1));
  } else if (!flags_ended && partial.starts_with("-")) {
    answer.directive = kCompDefault;  // "-n=..." completes as a value
  } else {
    answer = Positional(*cmd, *args, partial);
  }

  std::ostream& out = root.OutOrStdout();
  if (answer.candidates.size() > kMaxCompletionCandidates) answer.candidates.resize(kMaxCompletionCandidates);
  for (std::string candidate : answer.candidates) {
    // Each output line is one candidate, so a line break inside one would be read as a further
    // candidate.
    candidate = FirstLine(candidate);
    if (!descriptions) candidate = candidate.substr(0, candidate.find('\t'));
    if (candidate.empty() || candidate.front() == '\t') continue;
    out << candidate << "\n";
  }
  // The directive line is written even when there are no candidates or parsing failed, and it
  // comes last.
  out << ":" << answer.directive << "\n";
  out.flush();
  std::ostream& err = root.ErrOrStderr();
  if (!problem.empty()) err << "Error while parsing flags: " << text::PrintableLines(problem) << "\n";
  err << "Completion ended with directive: " << DirectiveNames(answer.directive) << "\n";
}

}  // namespace orx::cli
