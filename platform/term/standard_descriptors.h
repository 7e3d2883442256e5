// Standard input, output and error that a parent left closed.
#pragma once

namespace orx::term {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file or socket
// the program opens later becomes its standard input or output by accident. The direction is
// the wrong one on purpose (write-only for input, read-only for output): reading or writing
// still fails, as it would on the closed descriptor, instead of silently succeeding.
void OccupyClosedStandardDescriptors();

}  // namespace orx::term
