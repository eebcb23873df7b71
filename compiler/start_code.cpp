// The code that runs before the program's first line: the arrays used
// without DIM that the kernel cannot make by itself, the DATA items, the
// random numbers' first state.
#include "compiler/parser.h"

namespace qv::basic {

void Parser::startCode() {
  Code start;
  dimensionAutomaticArrays(start);
  fillDataTables(start);
  seedRandomNumbers(start);
  if (!start.empty()) code_.insert(0, start);
}

}  // namespace qv::basic
