// Questions read a line at a time, for input that is not a terminal: each question reads one
// line, and the end of the input ends the question with an error instead of asking again.
#include <charconv>
#include <optional>

#include "platform/term/asker.h"
#include "platform/term/layout.h"
#include "platform/term/terminal.h"
#include "platform/text/quote.h"

namespace orx::term {

namespace {

class LineAsker : public Asker {
 public:
  LineAsker(const Question& question, const AskOptions& options, int display_fd)
      : question_(question),
        options_(options),
        layout_(options.icons, IsTerminal(display_fd)),
        display_fd_(display_fd),
        // A terminal echoes what is typed itself; anything else is echoed so that the
        // transcript shows the answers.
        echo_(!IsTerminal(options.stdio.in)) {}

  errors::Result<Answer> Collect(const std::string& rejection) override {
    if (!rejection.empty()) WriteAll(display_fd_, layout_.ErrorLine(rejection) + "\n");
    const auto* select = std::get_if<Select>(&question_);
    if (select != nullptr && !listed_) {
      std::string list;
      for (std::size_t i = 0; i < select->options.size(); ++i) {
        list += "  " + std::to_string(i + 1) + ") " + select->options[i];
        if (i < select->descriptions.size() && !select->descriptions[i].empty()) {
          list += "  " + text::Printable(select->descriptions[i]);
        }
        list += "\n";
      }
      WriteAll(display_fd_, list);
      listed_ = true;
    }
    for (;;) {
      WriteAll(display_fd_, QuestionLine());
      auto line = ReadAnswerLine();
      if (!line) return errors::Fail(line.error());
      if (!Help().empty() && *line == std::string(1, layout_.HelpKey())) {
        std::string help;
        for (const auto& l : layout_.HelpLines(Help())) help += l + "\n";
        WriteAll(display_fd_, help);
        continue;
      }
      if (select == nullptr) {
        const auto* input = std::get_if<Input>(&question_);
        if (input != nullptr && line->empty()) return Answer(input->default_value);
        return Answer(*line);
      }
      if (auto choice = Pick(*select, *line)) return Answer(*choice);
      WriteAll(display_fd_, layout_.ErrorLine("\"" + text::Printable(*line) + "\" is not one of the options") + "\n");
    }
  }

  void Accept(const Answer&) override {}

 private:
  const std::string& Help() const {
    return std::visit([](const auto& q) -> const std::string& { return q.help; }, question_);
  }

  std::string QuestionLine() const {
    std::string line = layout_.Prefix(std::visit([](const auto& q) { return q.message; }, question_));
    if (const auto* input = std::get_if<Input>(&question_)) {
      line += layout_.DefaultHint(input->default_value);
    } else if (const auto* select = std::get_if<Select>(&question_)) {
      line += "[1-" + std::to_string(select->options.size()) + "] ";
      line += layout_.DefaultHint(select->default_value);
    }
    return line + layout_.HelpHint(Help());
  }

  // The next line without its line end; the last line of the input may lack one. Hidden
  // input typed on a terminal is read without echo.
  errors::Result<std::string> ReadAnswerLine() {
    const bool hidden = std::holds_alternative<Password>(question_);
    std::unique_ptr<RawMode> no_echo;
    if (hidden && !echo_) {
      auto mode = RawMode::EnterNoEcho(options_.stdio.in, display_fd_);
      if (!mode) return errors::Fail(mode.error());
      no_echo = std::move(*mode);
    }
    std::string line;
    for (;;) {
      auto byte = ReadByte(options_.stdio.in);
      if (!byte) {
        if (byte.error().message() != kEndOfInput || line.empty()) return errors::Fail(byte.error());
        break;
      }
      if (*byte == '\n') break;
      line += static_cast<char>(*byte);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (echo_ || hidden) WriteAll(display_fd_, (hidden ? std::string() : text::Printable(line)) + "\n");
    return line;
  }

  // An empty line takes the default (or the first option); otherwise a number from the list
  // or an option's exact text.
  static std::optional<Choice> Pick(const Select& select, const std::string& line) {
    const auto& options = select.options;
    if (line.empty()) {
      for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == select.default_value) return Choice{i, options[i]};
      }
      return Choice{0, options[0]};
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (options[i] == line) return Choice{i, options[i]};
    }
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), n);
    if (ec == std::errc() && end == line.data() + line.size() && n >= 1 && n <= options.size()) {
      return Choice{n - 1, options[n - 1]};
    }
    return std::nullopt;
  }

  const Question& question_;
  const AskOptions& options_;
  Layout layout_;
  int display_fd_;
  bool echo_;
  bool listed_ = false;
};

}  // namespace

std::unique_ptr<Asker> NewLineAsker(const Question& question, const AskOptions& options, int display_fd) {
  return std::make_unique<LineAsker>(question, options, display_fd);
}

}  // namespace orx::term
