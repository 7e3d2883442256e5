/*
 * Splits command paths into words and follows them through a command tree. Downward searches
 * return the command together with its parent, so that a caller can also add a command where none
 * was found. The upward walk collects names from a command to a given ancestor.
 */
#include "runtime/plugin/command_path.h"

#include <fmt/core.h>

#include "platform/text/unicode.h"

namespace orx::plugin {

std::vector<std::string> hierarchyFromPath(const std::string& path) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < path.size()) {
    char32_t cp = 0;
    int len = text::DecodeUtf8(path, i, &cp);
    if (len > 0 && text::IsSpace(cp)) {
      i += static_cast<std::size_t>(len);
      continue;
    }
    std::size_t start = i;
    while (i < path.size()) {
      len = text::DecodeUtf8(path, i, &cp);
      if (len > 0 && text::IsSpace(cp)) break;
      // A byte that cannot be decoded is kept as part of the word, and stepping over it keeps the
      // loop moving.
      i += len > 0 ? static_cast<std::size_t>(len) : 1;
    }
    words.push_back(path.substr(start, i - start));
  }
  return words;
}

bool matchOnCommandName(cli::Command& command, const std::string& name) { return command.Name() == name; }

std::pair<cli::Command*, cli::Command*> findSubCommandByHierarchy(cli::Command& command,
                                                                  const std::vector<std::string>& words,
                                                                  const CommandMatcher& match) {
  if (words.empty()) return {&command, command.Parent()};
  for (const auto& child : command.Commands()) {
    if (words.size() == 1) {
      // Only the last word goes through the matcher; earlier words must equal a child's name. The
      // first child that fits is followed without trying later ones.
      if (match(*child, words[0])) return {child.get(), &command};
    } else if (child->Name() == words[0]) {
      return findSubCommandByHierarchy(*child, {words.begin() + 1, words.end()}, match);
    }
  }
  if (words.size() == 1) return {nullptr, &command};
  return {nullptr, nullptr};
}

errors::Result<std::vector<std::string>> hierarchyFromMappedCommandPath(const std::string& source_path,
                                                                        cli::Command& command) {
  cli::Command* start = command.Root();
  if (!source_path.empty()) {
    start = findSubCommandByHierarchy(*start, hierarchyFromPath(source_path), matchOnCommandName).first;
  }
  std::vector<std::string> names;
  cli::Command* current = &command;
  // The starting command's own name is left out: from the root, "list" below "image" gives
  // {"image", "list"}. If the source path was not found, start is null, the climb ends at the
  // root, and the comparison below reports the error.
  while (current != start && current->HasParent()) {
    names.insert(names.begin(), current->Name());
    current = current->Parent();
  }
  if (current != start) {
    return errors::Fail(fmt::format("fail to locate mapped command path '{}'", source_path));
  }
  return names;
}

errors::Result<std::pair<cli::Command*, cli::Args>> getSourceCommandByPath(cli::Command& root,
                                                                           const std::string& path) {
  return root.Find(hierarchyFromPath(path));
}

}  // namespace orx::plugin
