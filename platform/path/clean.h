// Lexical path operations: no file system access.
#pragma once

#include <string>
#include <string_view>

namespace orx::path {

// The shortest equivalent form: doubled separators and "." elements dropped, ".." resolved
// against the element before it ("/.." stays "/", a relative path keeps leading ".."); "." for
// an empty result.
std::string Clean(std::string_view path);

}  // namespace orx::path
