// Walking the words of a command line down the command tree. Shared by execution, help and
// completion, which all must agree on which word names a command.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "platform/cli/command.h"

namespace orx::cli::detail {

// Every flag the command accepts: its own, its persistent ones and its ancestors' persistent ones.
FlagSet AcceptedFlags(Command& cmd);

// True when the word is a flag, or ends a group of shorthands with a flag, that takes the next
// word as its value. A flag the set does not know takes none.
bool TakesNextWord(const FlagSet& flags, const std::string& word);

// The index of the first word that is neither a flag nor a flag's value, before any "--".
std::optional<std::size_t> FirstPositional(const FlagSet& flags, const Args& words);

// Follows the command words from `start` by name or alias; returns the command reached and the
// words left over with the command words removed.
std::pair<Command*, Args> Descend(Command& start, const Args& words);

// `unknown command "x" for "<path>"`, with suggestions when there are any.
errors::Error UnknownCommand(const Command& cmd, const std::string& word);

}  // namespace orx::cli::detail
