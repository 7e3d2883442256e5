// Questions on a terminal in raw mode: the question is redrawn after every key.
#include <algorithm>
#include <optional>

#include "platform/term/asker.h"
#include "platform/term/keys.h"
#include "platform/term/layout.h"
#include "platform/term/line_buffer.h"
#include "platform/term/screen.h"
#include "platform/term/terminal.h"
#include "platform/text/quote.h"
#include "platform/text/unicode.h"

namespace orx::term {

namespace {

// Options shown at once; the list scrolls to keep the focused one in view.
constexpr std::size_t kPageSize = 7;
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

class KeyAsker : public Asker {
 public:
  KeyAsker(const Question& question, const AskOptions& options, int display_fd)
      : question_(question),
        layout_(options.icons, true),
        display_fd_(display_fd),
        keys_(options.stdio.in),
        screen_(display_fd) {
    if (const auto* select = std::get_if<Select>(&question_)) {
      auto it = std::find(select->options.begin(), select->options.end(), select->default_value);
      if (it != select->options.end()) focus_ = static_cast<std::size_t>(it - select->options.begin());
      for (const auto& option : select->options) label_width_ = std::max(label_width_, text::DisplayWidth(option));
      Refilter();
    }
  }

  ~KeyAsker() override {
    if (cursor_hidden_) WriteAll(display_fd_, kShowCursor);
  }

  errors::Result<Answer> Collect(const std::string& rejection) override {
    rejection_ = rejection;
    buffer_.Clear();
    if (std::holds_alternative<Select>(question_)) {
      Refilter();
      if (!cursor_hidden_) {
        WriteAll(display_fd_, kHideCursor);
        cursor_hidden_ = true;
      }
    }
    for (;;) {
      Redraw();
      auto key = keys_.Next();
      if (!key) return Abandon(key.error());
      // Escape leaves a selection; in text it is ignored, as a stray key.
      if (key->code == KeyCode::kInterrupt ||
          (key->code == KeyCode::kEscape && std::holds_alternative<Select>(question_))) {
        return Abandon(errors::Error(std::string(kInterrupt)));
      }
      if (key->code == KeyCode::kEndOfInput && buffer_.text().empty()) {
        return Abandon(errors::Error(std::string(kEndOfInput)));
      }
      if (IsHelpRequest(*key)) {
        help_shown_ = true;
        continue;
      }
      if (auto answer = std::holds_alternative<Select>(question_) ? SelectKey(*key) : TextKey(*key)) {
        return *answer;
      }
    }
  }

  void Accept(const Answer& answer) override {
    std::string shown = std::holds_alternative<Password>(question_) ? "" : AnswerText(answer);
    screen_.Finish({layout_.Summary(Message(), shown)});
  }

 private:
  const std::string& Message() const {
    return std::visit([](const auto& q) -> const std::string& { return q.message; }, question_);
  }
  const std::string& Help() const {
    return std::visit([](const auto& q) -> const std::string& { return q.help; }, question_);
  }

  // The help key reveals the help once, and only on an empty line, so that it can still be
  // typed as part of an answer.
  bool IsHelpRequest(const Key& key) const {
    return !help_shown_ && !Help().empty() && buffer_.text().empty() && key.code == KeyCode::kText &&
           key.text == std::string(1, layout_.HelpKey());
  }

  std::optional<Answer> TextKey(const Key& key) {
    if (key.code != KeyCode::kEnter) {
      if (key.code == KeyCode::kEndOfInput) buffer_.Apply(Key{KeyCode::kDelete, {}});
      buffer_.Apply(key);
      return std::nullopt;
    }
    if (const auto* input = std::get_if<Input>(&question_); input && buffer_.text().empty()) {
      return Answer(input->default_value);
    }
    return Answer(buffer_.text());
  }

  // Typing edits the filter; the other keys move the focus among the options that match it.
  std::optional<Answer> SelectKey(const Key& key) {
    const auto& options = std::get<Select>(question_).options;
    if (IsFilterEdit(key.code)) {
      if (buffer_.Apply(key)) Refilter();
      return std::nullopt;
    }
    const std::size_t n = visible_.size();
    if (n == 0) return std::nullopt;  // Enter on no match chooses nothing
    std::size_t pos = static_cast<std::size_t>(std::find(visible_.begin(), visible_.end(), focus_) - visible_.begin());
    switch (key.code) {
      case KeyCode::kEnter:
        return Answer(Choice{focus_, options[focus_]});
      case KeyCode::kUp:
        pos = (pos + n - 1) % n;
        break;
      case KeyCode::kDown:
        pos = (pos + 1) % n;
        break;
      case KeyCode::kHome:
        pos = 0;
        break;
      case KeyCode::kEnd:
        pos = n - 1;
        break;
      case KeyCode::kPageUp:
        pos = pos >= kPageSize ? pos - kPageSize : 0;
        break;
      case KeyCode::kPageDown:
        pos = std::min(pos + kPageSize, n - 1);
        break;
      default:
        break;
    }
    focus_ = visible_[pos];
    return std::nullopt;
  }

  static bool IsFilterEdit(KeyCode code) {
    return code == KeyCode::kText || code == KeyCode::kBackspace || code == KeyCode::kKillToStart ||
           code == KeyCode::kDeleteWord;
  }

  // The options that contain the filter, in any letter case. The focus stays on its option while
  // that still matches, and moves to the first match otherwise.
  void Refilter() {
    const auto& options = std::get<Select>(question_).options;
    const std::string needle = text::ToLower(buffer_.text());
    visible_.clear();
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (text::ToLower(options[i]).find(needle) != std::string::npos) visible_.push_back(i);
    }
    if (!visible_.empty() && std::find(visible_.begin(), visible_.end(), focus_) == visible_.end()) {
      focus_ = visible_.front();
    }
    top_ = 0;
  }

  void Redraw() {
    std::vector<std::string> lines;
    if (!rejection_.empty()) lines.push_back(layout_.ErrorLine(rejection_));
    if (help_shown_) {
      auto help = layout_.HelpLines(Help());
      lines.insert(lines.end(), help.begin(), help.end());
    }
    std::string line = layout_.Prefix(Message());
    if (const auto* select = std::get_if<Select>(&question_)) {
      lines.push_back(line + (buffer_.text().empty() ? layout_.SelectHint(Help()) : text::Printable(buffer_.text())));
      AppendOptions(*select, &lines);
      screen_.Draw(lines);
      lines_ = std::move(lines);
      return;
    }
    if (const auto* input = std::get_if<Input>(&question_)) {
      line += layout_.DefaultHint(input->default_value);
    }
    if (!help_shown_) line += layout_.HelpHint(Help());
    std::size_t cursor = text::DisplayWidth(line);
    if (std::holds_alternative<Input>(question_)) {
      line += buffer_.text();
      cursor += text::DisplayWidth(buffer_.BeforeCursor());
    }
    lines.push_back(line);
    screen_.Draw(lines, cursor);
    lines_ = std::move(lines);
  }

  // The window of matching options around the focus; `top_` is a position in `visible_`.
  void AppendOptions(const Select& select, std::vector<std::string>* lines) {
    const std::size_t n = visible_.size();
    if (n == 0) {
      lines->push_back(layout_.NoMatchRow());
      return;
    }
    const std::size_t pos =
        static_cast<std::size_t>(std::find(visible_.begin(), visible_.end(), focus_) - visible_.begin());
    if (pos < top_) top_ = pos;
    if (pos >= top_ + kPageSize) top_ = pos + 1 - kPageSize;
    for (std::size_t p = top_; p < std::min(n, top_ + kPageSize); ++p) {
      const std::size_t i = visible_[p];
      const std::string description = i < select.descriptions.size() ? select.descriptions[i] : "";
      lines->push_back(layout_.OptionRow(select.options[i], description, label_width_, i == focus_));
    }
  }

  // Leaves the question on screen as it stood and moves below it, so that whatever is
  // written next starts on a line of its own.
  std::unexpected<errors::Error> Abandon(errors::Error error) {
    screen_.Finish(lines_);
    return errors::Fail(std::move(error));
  }

  const Question& question_;
  Layout layout_;
  int display_fd_;
  KeyReader keys_;
  Screen screen_;
  LineBuffer buffer_;
  std::vector<std::string> lines_;  // the frame on screen
  std::string rejection_;
  bool help_shown_ = false;
  bool cursor_hidden_ = false;
  std::size_t focus_ = 0;             // index of the focused option
  std::vector<std::size_t> visible_;  // indices of the options that match the typed text
  std::size_t top_ = 0;
  std::size_t label_width_ = 0;  // the widest option, where the descriptions start
};

}  // namespace

std::unique_ptr<Asker> NewKeyAsker(const Question& question, const AskOptions& options, int display_fd) {
  return std::make_unique<KeyAsker>(question, options, display_fd);
}

}  // namespace orx::term
