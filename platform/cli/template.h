// The usage-template evaluator: templates made of literal text and actions of the form
// "{{ name arg... }}", where an argument is "." (the command being rendered), a double-quoted
// string or an integer. It calls the registered functions; it is not a general template engine.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>

#include "platform/errors/error.h"

namespace orx::cli {

class Command;

using TemplateFunc = std::variant<std::function<std::string(Command&)>, std::function<std::string(const std::string&)>,
                                  std::function<std::string(const std::string&, int)>,
                                  std::function<bool(const std::string&, const std::string&)>>;

// Process-wide registry; a later registration under the same name replaces the earlier one.
void AddTemplateFuncs(const std::map<std::string, TemplateFunc>& funcs);

errors::Result<std::string> EvalTemplate(const std::string& tmpl, Command& dot);

}  // namespace orx::cli
