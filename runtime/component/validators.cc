/*
 * Holds the two answer checks: one defers to the prompt facility, the other looks at text alone.
 */
#include "runtime/component/validators.h"

#include "platform/text/unicode.h"

namespace orx::component {

errors::Status Required(const Answer& answer) { return term::RequiredValue(answer); }

errors::Status NoOnlySpaces(const Answer& answer) {
  // Null for a selection, which is then accepted whatever its label says.
  const auto* text = std::get_if<std::string>(&answer);
  if (text != nullptr && text::IsAllSpace(*text)) return errors::Fail("value contains only spaces");
  return {};
}

}  // namespace orx::component
