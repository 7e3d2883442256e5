// A program that logs what its arguments say, for tests that need a fresh process: the real
// standard streams, start-up, the exit status.
//   info:MSG  error:MSG  output:MSG  v:LEVEL:MSG  verbosity:N  logfile:PATH  cout:TEXT
//   printf:TEXT  fatal:MSG
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "runtime/log/log.h"

namespace logging = orx::log;

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::size_t colon = arg.find(':');
    std::string_view op = arg.substr(0, colon);
    std::string rest(colon == std::string_view::npos ? "" : arg.substr(colon + 1));
    if (op == "info") {
      logging::Info(rest);
    } else if (op == "error") {
      logging::Error(orx::errors::Error("boom"), rest);
    } else if (op == "output") {
      logging::Outputf("{}", rest);
    } else if (op == "v") {
      std::size_t split = rest.find(':');
      logging::V(std::stoi(rest.substr(0, split)))->Info(rest.substr(split + 1));
    } else if (op == "verbosity") {
      logging::SetVerbosity(std::stoi(rest));
    } else if (op == "logfile") {
      logging::PackageWriter().SetFile(rest);
    } else if (op == "cout") {
      std::cout << rest << '\n';
    } else if (op == "printf") {
      std::printf("%s\n", rest.c_str());
    } else if (op == "fatal") {
      logging::Fatal(orx::errors::Error("boom"), rest);
    } else {
      std::fprintf(stderr, "log_probe: unknown step %s\n", argv[i]);
      return 2;
    }
  }
  return 0;
}
