// Manual pages (roff, man macros) of a command tree, one page per documented command, made from
// the same texts as help so that the two cannot disagree.
#pragma once

#include <string>
#include <vector>

#include "platform/errors/error.h"

namespace orx::cli {

class Command;

// A term and its explanation: an environment variable, a file.
struct ManEntry {
  std::string term;
  std::string text;
};

// A section the tree does not know about (ENVIRONMENT, FILES, EXIT STATUS): plain text, then the
// entries.
struct ManSection {
  std::string title;
  std::string text;
  std::vector<ManEntry> entries;
};

struct ManOptions {
  std::string section = "1";
  std::string date;    // the page's date, as written in its header
  std::string source;  // program and version, e.g. "vm v8.0.3"
  std::string manual = "User Commands";
  std::vector<ManSection> root_sections;  // the top page only (the root's, or the tree's), after the options
  std::vector<ManSection> sections;       // every page, after those
  std::vector<std::string> see_also;      // "kubectl(1)": every page, after the tree's own pages
};

// "vm web-console" -> "vm-web-console"
std::string ManPageName(const Command& cmd);

// The page of one command. Like the Markdown pages, it gives the command its default help flag
// (and help command) first, so the help flag is listed.
std::string GenManPage(Command& cmd, const ManOptions& options);

// Writes NAME.SECTION for cmd and each documented descendant into dir, which must exist. The
// page of `cmd` is the top page, even when cmd has a parent (the tool it is a plugin of).
errors::Status GenManTree(Command& cmd, const ManOptions& options, const std::string& dir);

}  // namespace orx::cli
