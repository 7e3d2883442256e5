// Appends log lines to files: opened, appended to and closed for every line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orx::log {

// "dir/name" -> the lexically cleaned directory ("." when there is no "/") and the base name.
std::pair<std::string, std::string> SplitLogPath(std::string_view path);

// Creates missing directories owner-only (0700), opens the file for appending (created 0600)
// and writes the bytes in one write. On failure the message goes to `report` (no line feed)
// and the process ends with status 1: a log that silently loses lines is worse than none.
void fileWriter(std::string_view path, std::string_view bytes, const std::function<void(std::string_view)>& report);

}  // namespace orx::log
