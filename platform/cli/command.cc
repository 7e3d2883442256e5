// The command tree, its derived names and forms, its flag views and its streams.
#include "platform/cli/command.h"

#include <algorithm>

#include "platform/boundary/standard_streams.h"
#include "platform/cli/standard_output.h"

namespace orx::cli {

// The constructor is private, so make_shared cannot call it. A command must be owned by a
// shared_ptr, because AddCommand takes a weak reference to its own object.
CommandPtr Command::New(std::string use) { return CommandPtr(new Command(std::move(use))); }

std::string Command::Name() const {
  auto end = use.find(' ');
  return end == std::string::npos ? use : use.substr(0, end);
}

Command* Command::Root() {
  Command* c = this;
  while (Command* p = c->Parent()) c = p;
  return c;
}

void Command::AddCommand(CommandPtr child) {
  // A command listed under itself would make Root() loop forever and CommandPath() recurse without
  // end.
  if (!child || child.get() == this) return;
  // The newest parent wins: a child added to a second tree reports that one, while the earlier
  // parent still lists it.
  child->parent_ = weak_from_this();
  children_.push_back(std::move(child));
}

void Command::RemoveCommand(Command* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [child](const CommandPtr& c) { return c.get() == child; });
  if (it == children_.end()) return;
  (*it)->parent_.reset();
  // This may drop the last reference, so the parent link is cleared beforehand, and `child` may
  // dangle afterwards.
  children_.erase(it);
}

std::vector<CommandPtr> Command::Commands() const {
  // Sorting a copy leaves children_ in insertion order, and the returned pointers keep the
  // children alive if the tree changes while a caller loops over them.
  std::vector<CommandPtr> sorted = children_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CommandPtr& a, const CommandPtr& b) { return a->Name() < b->Name(); });
  return sorted;
}

bool Command::HasAlias(const std::string& name) const {
  return std::find(aliases.begin(), aliases.end(), name) != aliases.end();
}

std::string Command::CommandPath() const {
  // The recursion ends at the command without a parent, so a display name set on a child that has
  // a parent is ignored.
  if (Command* p = Parent()) return p->CommandPath() + " " + Name();
  auto display = annotations.find(kCommandDisplayNameAnnotation);
  return display != annotations.end() ? display->second : Name();
}

std::string Command::UseLine() const {
  std::string line;
  if (Command* p = Parent()) {
    line = p->CommandPath() + " " + use;
  } else {
    line = use;
    auto display = annotations.find(kCommandDisplayNameAnnotation);
    const std::string name = Name();
    if (display != annotations.end() && !name.empty()) {
      // The name is the start of `use`, so find returns 0 and only that word is replaced: "vm
      // NAME" with the display name "orx vm" becomes "orx vm NAME".
      line.replace(line.find(name), name.size(), display->second);
    }
  }
  if (!disable_flags_in_use_line && HasAvailableFlags() && line.find("[flags]") == std::string::npos) {
    line += " [flags]";
  }
  return line;
}

bool Command::IsAvailableCommand() const {
  if (!deprecated.empty() || hidden) return false;
  // The test compares objects, not names: a child merely called "help" stays available unless it
  // was set as the parent's help command.
  if (Command* p = Parent(); p != nullptr && p->HelpCommand() == this) return false;
  // The two functions call each other down the tree, so a group that cannot run is available as
  // soon as one command below it is.
  return Runnable() || HasAvailableSubCommands();
}

bool Command::IsAdditionalHelpTopicCommand() const {
  if (Runnable() || !deprecated.empty() || hidden) return false;
  // all_of is true for an empty list, so a command with no run function and no children is a help
  // topic; one runnable child is enough to make it none.
  return std::all_of(children_.begin(), children_.end(),
                     [](const CommandPtr& c) { return c->IsAdditionalHelpTopicCommand(); });
}

bool Command::HasAvailableSubCommands() const {
  return std::any_of(children_.begin(), children_.end(), [](const CommandPtr& c) { return c->IsAvailableCommand(); });
}

bool Command::HasHelpSubCommands() const {
  return std::any_of(children_.begin(), children_.end(),
                     [](const CommandPtr& c) { return c->IsAdditionalHelpTopicCommand(); });
}

namespace {

constexpr int kMinPadding = 11;

// The calling command is one of the siblings measured, so siblings all get the same width. A
// command without a parent gets the minimum.
template <class Measure>
int SiblingPadding(const Command* parent, Measure measure) {
  int widest = 0;
  if (parent != nullptr) {
    for (const auto& c : parent->Commands()) widest = std::max(widest, static_cast<int>(measure(*c)));
  }
  return std::max(widest, kMinPadding);
}

}  // namespace

int Command::NamePadding() const {
  return SiblingPadding(Parent(), [](const Command& c) { return c.Name().size(); });
}

int Command::CommandPathPadding() const {
  return SiblingPadding(Parent(), [](const Command& c) { return c.CommandPath().size(); });
}

FlagSet& Command::Flags() { return *flags_; }

FlagSet& Command::PersistentFlags() { return *persistent_flags_; }

namespace {

// The persistent flags of every ancestor, the nearest ancestor's flag winning a shared name.
FlagSet AncestorPersistentFlags(const Command& cmd) {
  FlagSet out;
  // The walk starts at the parent and goes up; the nearest flag wins only because it is added
  // before those of the same name further up.
  for (Command* p = cmd.Parent(); p != nullptr; p = p->Parent()) out.AddFlagSet(p->PersistentFlags());
  return out;
}

}  // namespace

// Flags are compared by address, so the result is the same before and after MergePersistentFlags
// has put the ancestors' flag objects into flags_. A flag defined here under an ancestor's name is
// another object and stays local.
FlagSet Command::LocalFlags() const {
  const FlagSet parents = AncestorPersistentFlags(*this);
  FlagSet local;
  auto add = [&](const std::shared_ptr<Flag>& f) {
    // A flag merged in from an ancestor is not local; one of the same name defined here is.
    if (parents.Lookup(f->name) != f.get()) local.AddFlag(f);
  };
  for (const auto& f : flags_->Sorted()) add(f);
  for (const auto& f : persistent_flags_->Sorted()) add(f);
  return local;
}

FlagSet Command::InheritedFlags() const {
  const FlagSet local = LocalFlags();
  FlagSet inherited;
  for (const auto& f : AncestorPersistentFlags(*this).Sorted()) {
    // By name this time: a local "verbose" hides the root's "verbose", which must then not be
    // listed as inherited.
    if (local.Lookup(f->name) == nullptr) inherited.AddFlag(f);
  }
  return inherited;
}

bool Command::HasAvailableLocalFlags() const { return LocalFlags().HasAvailableFlags(); }

bool Command::HasAvailableInheritedFlags() const { return InheritedFlags().HasAvailableFlags(); }

bool Command::HasAvailableFlags() const { return HasAvailableLocalFlags() || HasAvailableInheritedFlags(); }

void Command::MergePersistentFlags() {
  // The command's own persistent flags go in before the ancestors', so that a flag redefined here
  // takes precedence over theirs.
  flags_->AddFlagSet(*persistent_flags_);
  flags_->AddFlagSet(AncestorPersistentFlags(*this));
}

const Command* Command::GlobalOptionsOwner() const {
  for (const Command* c = this; c != nullptr; c = c->Parent()) {
    if (c->annotations.contains(kGlobalOptionsCommandAnnotation)) return c;
  }
  return nullptr;
}

FlagSet Command::GlobalFlags() const {
  FlagSet global;
  if (const Command* owner = GlobalOptionsOwner()) global.AddFlagSet(*owner->persistent_flags_);
  return global;
}

FlagSet Command::OwnFlags() const {
  const FlagSet global = GlobalFlags();
  FlagSet own;
  for (const auto& f : LocalFlags().Sorted()) {
    // On the owner itself the persistent flags are local as well, and this test takes them out. A
    // local flag that only shares a global's name is a different object and is kept.
    if (global.Lookup(f->name) != f.get()) own.AddFlag(f);
  }
  return own;
}

void Command::InitDefaultHelpFlag() {
  // Merging comes first so that the lookups below also see a "version", a "help" or a shorthand
  // "h" that an ancestor defined as persistent.
  MergePersistentFlags();
  const std::string name = Name();
  if (!version.empty() && flags_->Lookup("version") == nullptr) {
    flags_->BoolVar(nullptr, "version", "", false, name.empty() ? "version of this program" : "version for " + name);
  }
  if (flags_->Lookup("help") != nullptr) return;
  const std::string shorthand = flags_->ShorthandLookup("h") == nullptr ? "h" : "";
  flags_->BoolVar(nullptr, "help", shorthand, false, name.empty() ? "help for this command" : "help for " + name);
}

Command* Command::HelpCommand() const { return help_command_.get(); }

void Command::SetHelpCommand(CommandPtr help) { help_command_ = std::move(help); }

// The stream is not owned and must outlive its use by this command and those below it. Null goes
// back to the inherited stream.
void Command::SetOut(std::ostream* out) { out_ = out; }

void Command::SetErr(std::ostream* err) { err_ = err; }

std::ostream& Command::OutOrStdout() const {
  for (const Command* c = this; c != nullptr; c = c->Parent()) {
    if (c->out_ != nullptr) return *c->out_;
  }
  return StandardOutput();
}

std::ostream& Command::ErrOrStderr() const {
  for (const Command* c = this; c != nullptr; c = c->Parent()) {
    if (c->err_ != nullptr) return *c->err_;
  }
  return boundary::ProcessStandardError();
}

// This reads out_, not err_: once an output is set here or above, the result equals that of
// OutOrStdout, and only the fallback differs.
std::ostream& Command::OutOrStderr() const {
  for (const Command* c = this; c != nullptr; c = c->Parent()) {
    if (c->out_ != nullptr) return *c->out_;
  }
  return boundary::ProcessStandardError();
}

void Command::Print(const std::string& text) const { OutOrStderr() << text; }

// The base class does not copy its self reference, so the copy gets an owner of its own and
// children added to it later name it as parent. Children copied from the original keep the
// original as theirs.
CommandPtr Command::ShallowCopy() const { return CommandPtr(new Command(*this)); }

}  // namespace orx::cli
