// SWAP a, b: two variables or elements of one kind exchange their values,
// through a variable of the compiler's own.
#include "compiler/parser.h"

namespace qv::basic {

void Parser::swapStatement() {
  const Token& first = peek();
  size_t m = code_.mark();
  reference(true);
  Code left = code_.take(m);
  expectSymbol(",");
  const Token& second = peek();
  reference(true);
  Code right = code_.take(m);
  if ((first.key.back() == '$') != (second.key.back() == '$'))
    fail(second, "SWAP exchanges values of one kind: " + first.text + " and " + second.text);
  int kept = variable(scratch(), first);
  code_.pushVariable(kept);
  code_.put(left);
  code_.op(Opcode::assign);
  code_.put(left);
  code_.put(right);
  code_.op(Opcode::assignStatement);
  code_.put(right);
  code_.pushVariable(kept);
  code_.op(Opcode::assignStatement);
}

}  // namespace qv::basic
