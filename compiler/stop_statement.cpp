// STOP: the run ends as after a break, with "Break in" the line on a line
// of its own.
#include "compiler/parser.h"

namespace qv::basic {

void Parser::stopStatement() {
  std::string atLeft = code_.newLabel();
  pushColumn();
  code_.jump(Opcode::JUMP_IF_FALSE, atLeft);
  code_.op(Opcode::PRINT_END_OF_LINE);
  code_.label(atLeft);
  code_.pushText("Break in " + std::to_string(currentLine_));
  code_.op(Opcode::PRINT_ITEM);
  code_.op(Opcode::PRINT_END_OF_LINE);
  code_.op(Opcode::END);
}

}  // namespace qv::basic
