#include "runtime/log/writer.h"

#include "platform/errors/error.h"
#include "platform/text/quote.h"
#include "runtime/log/filewriter.h"
#include "runtime/log/logtype.h"
#include "runtime/log/terminal.h"

namespace orx::log {

namespace {

std::int32_t defaultVerbosity = 4;

// Lines of this level and above are detail traces that stay out of the audit file.
constexpr std::int32_t kAuditLevelLimit = 9;

class writer final : public Writer {
 public:
  void QuietMode(bool quiet) override { quiet_ = quiet; }
  void SetAuditLog(std::string path) override { auditFile_ = std::move(path); }
  void SetFile(std::string path) override { logFile_ = std::move(path); }
  void SetStderr(std::ostream* stream) override { stderr_ = stream; }
  void SetStdout(std::ostream* stream) override { stdout_ = stream; }
  void SetDescriptors(int out_fd, int err_fd) override {
    stdout_fd_ = out_fd;
    stderr_fd_ = err_fd;
  }
  void SetVerbosity(std::int32_t verbosity) override {
    verbosity_ = verbosity;
    if (verbosity > defaultVerbosity) defaultVerbosity = verbosity;
  }
  void ShowTimestamp(bool show) override { showTimestamp_ = show; }
  void DetailsToStderr(bool on) override { detailsToStderr_ = on; }
  void HideProgress(bool on) override { hideProgress_ = on; }

  errors::Result<std::size_t> Write(std::string_view header, std::string_view body, bool enabled, std::int32_t level,
                                    std::string_view log_type) override {
    std::string line;
    line.reserve(header.size() + body.size());
    line.append(header).append(body);
    auto report = [this](std::string_view message) { stderrWriter(message); };
    if (!auditFile_.empty() && level < kAuditLevelLimit) fileWriter(auditFile_, line, report);
    if (level <= defaultVerbosity && !logFile_.empty()) fileWriter(logFile_, line, report);

    const bool output = log_type == kLogTypeOutput;
    // The last guard before the terminal: no line may carry a control sequence, whatever text a
    // caller let in. Its own line breaks stay; log lines are never styled.
    const std::string terminal = text::PrintableLines(showTimestamp_ && !output ? std::string_view(line) : body);
    const bool progress = level == 0 && (output || log_type == kLogTypeInfo || log_type == kLogTypeSuccess);
    if (!quiet_ && enabled && !(hideProgress_ && progress)) {
      if (output && !(detailsToStderr_ && level > 0)) {
        // Output is the program's result: one that cannot be delivered (a full disk, a closed
        // pipe or descriptor) must not end in success.
        if (int err = stdoutWriter(terminal)) {
          stderrWriter(StdoutFailureLine(err));
          ExitNow(1);
        }
      } else {
        stderrWriter(terminal);
      }
    }
    return terminal.size();
  }

 private:
  int stdoutWriter(std::string_view bytes) { return StreamWrite(stdout_, stdout_fd_, bytes); }
  int stderrWriter(std::string_view bytes) { return StreamWrite(stderr_, stderr_fd_, bytes); }

  // The errno of a failed write to the process's descriptor, else 0.
  static int StreamWrite(std::ostream* stream, int fd, std::string_view bytes) {
    if (stream == nullptr) return WriteTerminal(fd, bytes);
    stream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream->flush();
    stream->clear();  // write errors are ignored, and must not stick to later lines
    return 0;
  }

  std::string logFile_;
  std::int32_t verbosity_ = 0;
  bool quiet_ = false;
  std::string auditFile_;
  bool showTimestamp_ = false;
  bool detailsToStderr_ = false;
  bool hideProgress_ = false;
  std::ostream* stdout_ = nullptr;
  std::ostream* stderr_ = nullptr;
  int stdout_fd_ = kStdout;
  int stderr_fd_ = kStderr;
};

}  // namespace

std::unique_ptr<Writer> NewWriter() { return std::make_unique<writer>(); }

std::int32_t DefaultVerbosity() { return defaultVerbosity; }

}  // namespace orx::log
