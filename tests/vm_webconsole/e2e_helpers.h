// Running the real vm binary against a development cluster started for the test.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/dev_cluster.h"
#include "tests/support/process.h"

namespace orx::e2e {

using testsupport::BinPath;
using testsupport::DevCluster;
using testsupport::DevClusterOptions;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::RunResult;

inline RunResult RunVm(const DevCluster& cluster, std::vector<std::string> args, std::string stdin_data = "") {
  args.insert(args.begin(), BinPath("vm"));
  return RunProgram(RunOptions(std::move(args)).Env(cluster.ClientEnv()).Stdin(std::move(stdin_data)));
}

// The value of a query parameter of the printed page URL, or "<absent>".
inline std::string QueryParam(const std::string& url, const std::string& key) {
  std::smatch m;
  if (std::regex_search(url, m, std::regex("[?&]" + key + "=([^&\n]*)"))) return m[1];
  return "<absent>";
}

// The URL of the "WebConsole URL: " line, or empty.
inline std::string PrintedUrl(const std::string& out) {
  std::smatch m;
  if (std::regex_search(out, m, std::regex("WebConsole URL: (\\S+)"))) return m[1];
  return "";
}

// A client configuration with both a kubernetes and a brevant context active.
inline const std::string kTwoActiveContexts =
    "contexts:\n"
    "  - {name: k, contextType: kubernetes}\n"
    "  - {name: p, contextType: brevant, additionalMetadata: {projectName: p1}}\n"
    "currentContext: {kubernetes: k, brevant: p}\n";

}  // namespace orx::e2e
