// The log writer: routes every line the logger produces to the audit file, the log file and
// the terminal.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::log {

class Writer {
 public:
  virtual ~Writer() = default;

  virtual void QuietMode(bool quiet) = 0;
  virtual void SetAuditLog(std::string path) = 0;
  virtual void SetFile(std::string path) = 0;
  // A replacement for the process's standard error or output; nullptr restores the process's
  // own. The stream is not owned and must outlive its use by the writer.
  virtual void SetStderr(std::ostream* stream) = 0;
  virtual void SetStdout(std::ostream* stream) = 0;
  // The descriptors that stand for standard output and error when no stream replaces them: 1
  // and 2 unless set.
  virtual void SetDescriptors(int out_fd, int err_fd) = 0;
  // Records the value and raises the file verbosity of every writer to it when it is higher.
  virtual void SetVerbosity(std::int32_t verbosity) = 0;
  virtual void ShowTimestamp(bool show) = 0;
  // Detail traces ("OUTPUT" lines above level 0) go to standard error instead of standard
  // output, which then holds the results alone.
  virtual void DetailsToStderr(bool on) = 0;
  // Progress ("INFO", "SUCCESS" and "OUTPUT" lines of level 0) stays off the terminal; warnings
  // and errors still show. The files get every line as before.
  virtual void HideProgress(bool on) = 0;

  // Routes one line: header + body to the audit file (level below 9) and to the log file (level
  // at most DefaultVerbosity()), whatever the verdict; to the terminal when enabled and not
  // quiet (nor hidden progress), "OUTPUT" to standard output (to standard error above level 0
  // with DetailsToStderr) and every other type to standard error. The terminal
  // text is the body, or header + body when timestamps are shown and the type is not "OUTPUT".
  // Returns the terminal text's length, also when nothing was printed.
  virtual errors::Result<std::size_t> Write(std::string_view header, std::string_view body, bool enabled,
                                            std::int32_t level, std::string_view log_type) = 0;
};

// No files, not quiet, no timestamps, the process's own streams.
std::unique_ptr<Writer> NewWriter();

// The level up to which lines go to the log file: 4 until SetVerbosity raises it; it never
// decreases.
std::int32_t DefaultVerbosity();

}  // namespace orx::log
