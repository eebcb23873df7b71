// Block statements: IF, FOR, WHILE, DO and SELECT CASE, made of jumps to
// generated labels. FOR follows the kernel's loop layout: the control
// variable's reference, FOR_VARIABLE, the start value, assign, the limit,
// FOR_LIMIT, the step, FOR_STEP to the exit; the body; NEXT to the body.
#include <optional>

#include "compiler/parser.h"

namespace qv::basic {

// Searches from the top of the stack down, so with nested loops of one kind the one opened last is
// found. The pointer is into blocks_: use it before a block is pushed or popped.
Parser::Block* Parser::innermost(BlockKind kind) {
  for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
    if (it->kind == kind) return &*it;
  return nullptr;
}

// A block left open: at the end of the file, reported where it opens; when
// the closer of a block around it comes first, reported at that closer.
void Parser::reportUnclosed(const Block& b, const Token* closedBy, std::string_view closer) {
  std::string message =
      std::string(blockOpener(b.kind)) + " without " + std::string(blockCloser(b.kind));
  // A header that stopped on an error never set headerRead, and that error has had its message; a
  // second one about the missing closer would only repeat the trouble.
  if (!b.headerRead) return;
  if (!closedBy) {
    diagnostics_.error(b.at, message);
    return;
  }
  diagnostics_.error(closedBy->at, message + " before " + std::string(closer));
  diagnostics_.note(b.at, "opened here");
}

// Makes the innermost block of `kind` the top one, reporting the blocks left
// open inside it; false (and an error) when there is none.
bool Parser::closeBlock(BlockKind kind, std::string_view word, const Token& at) {
  // Looked up before anything is popped, so a stray closer gives its error and leaves the open
  // blocks as they were.
  if (!innermost(kind)) {
    diagnostics_.error(at.at, std::string(word) + " without " + std::string(blockOpener(kind)));
    if (!blocks_.empty())
      diagnostics_.note(blocks_.back().at,
                        "the open block is " + std::string(blockOpener(blocks_.back().kind)));
    return false;
  }
  // Ends because the test above found a block of this kind. With FOR and then IF open, NEXT
  // reports the IF, pops it and stops at the FOR.
  while (blocks_.back().kind != kind) {
    reportUnclosed(blocks_.back(), &at, word);
    blocks_.pop_back();
  }
  return true;
}

void Parser::closeOpenBlocks() {
  for (const Block& b : blocks_) reportUnclosed(b, nullptr, {});
  blocks_.clear();
}

// ---- IF

// An IF whose line ends with THEN, or that has neither THEN nor GOTO, opens
// a block: it is opened before its condition is read, so that an error in
// the condition leaves no END IF without its IF.
bool Parser::ifOpensBlock() const {
  // Only looks ahead, reading nothing. The scan stops with i at the line's end, so token i - 1 is
  // the line's last: after IF, "A THEN" gives i = 2 and token 1 is THEN, a block; "A THEN B = 1"
  // ends in 1, so it is the one-line form.
  bool thenOrGoto = false;
  int i = 0;
  for (; peek(i).kind != TokenKind::LineEnd && peek(i).kind != TokenKind::End; ++i)
    thenOrGoto = thenOrGoto || isWord("then", i) || isWord("goto", i);
  return !thenOrGoto || (i > 0 && isWord("then", i - 1));
}

void Parser::ifStatement() {
  // The statement's keyword has already been read, so it is the token just before pos_; errors
  // about the block point there.
  const Token& at = tokens_[pos_ - 1];
  if (ifOpensBlock()) {
    Block b{BlockKind::If, at.at};
    b.next = code_.newLabel();
    b.end = code_.newLabel();
    // Copied because b is moved into blocks_ before the jump that needs the label is written.
    std::string next = b.next;
    blocks_.push_back(std::move(b));
    condition();
    expectWord("then");
    code_.jump(Opcode::JUMP_IF_FALSE, next);
    blocks_.back().headerRead = true;
    return;
  }
  condition();
  if (acceptWord("goto")) {
    code_.jump(Opcode::JUMP_IF_TRUE, targetLabel());
    return;
  }
  expectWord("then");
  // One line: IF c THEN statements [ELSE statements]; a line number alone is a GOTO.
  std::string otherwise = code_.newLabel();
  code_.jump(Opcode::JUMP_IF_FALSE, otherwise);
  // Used for both THEN and ELSE. A colon just before ELSE or the line's end is passed over, so
  // "THEN B = 1: ELSE" still finds its ELSE.
  auto branch = [&] {
    if (peek().kind == TokenKind::Number) {
      code_.jump(Opcode::GOTO, targetLabel());
      return;
    }
    while (!diagnostics_.full()) {
      statement();
      if (!acceptSymbol(":")) break;
      if (peek().kind == TokenKind::LineEnd || isWord("else")) break;
    }
  };
  branch();
  if (acceptWord("else")) {
    std::string end = code_.newLabel();
    code_.jump(Opcode::GOTO, end);
    code_.label(otherwise);
    branch();
    code_.label(end);
  } else {
    code_.label(otherwise);
  }
}

void Parser::elseIfStatement() {
  const Token& at = tokens_[pos_ - 1];
  // closeBlock has already reported the missing IF, so the exception carries no message of its
  // own.
  if (!closeBlock(BlockKind::If, "ELSEIF", at)) throw SyntaxError{};
  Block& b = blocks_.back();
  if (b.sawElse) fail(at, "ELSEIF after ELSE");
  // The branch above ends by leaving the whole IF. Its failed test lands on the old b.next, placed
  // here, and a new label takes over for this ELSEIF's own test.
  code_.jump(Opcode::GOTO, b.end);
  code_.label(b.next);
  // Set after the label, so that control arriving by the jump from a failed test passes this
  // line's number too.
  if (options_.lineNumbers) code_.setLine(currentLine_);
  b.next = code_.newLabel();
  condition();
  expectWord("then");
  code_.jump(Opcode::JUMP_IF_FALSE, blocks_.back().next);
}

void Parser::elseStatement() {
  const Token& at = tokens_[pos_ - 1];
  if (!closeBlock(BlockKind::If, "ELSE", at)) throw SyntaxError{};
  Block& b = blocks_.back();
  if (b.sawElse) fail(at, "a second ELSE in one IF");
  b.sawElse = true;
  code_.jump(Opcode::GOTO, b.end);
  code_.label(b.next);
  // An empty b.next tells END IF that the label is already placed; otherwise it would be placed a
  // second time.
  b.next.clear();
  if (!atStatementEnd()) statement();
}

void Parser::endIfStatement() {
  const Token& at = tokens_[pos_ - 1];
  if (!closeBlock(BlockKind::If, "END IF", at)) return;
  Block& b = blocks_.back();
  // Without an ELSE, the last failed test still needs somewhere to land: just past the block.
  if (!b.next.empty()) code_.label(b.next);
  code_.label(b.end);
  blocks_.pop_back();
}

// ---- FOR

void Parser::forStatement() {
  const Token& at = tokens_[pos_ - 1];
  const Token& var = peek();
  // Opened first, so that an error in the header leaves no NEXT without FOR.
  Block b{BlockKind::For, at.at};
  b.top = code_.newLabel();
  b.end = code_.newLabel();
  b.variableKey = var.key;
  b.variableName = var.text;
  // The labels are copied before the block is moved away, as the rest of the header needs them.
  const std::string top = b.top, end = b.end;
  blocks_.push_back(std::move(b));
  if (var.kind == TokenKind::Name && isReserved(var.key)) failReserved(var, "the loop's variable");
  if (var.kind != TokenKind::Name || constants_.count(var.key)) failExpected("the loop's variable");
  if (isSymbol("(", 1)) fail(var, "a FOR loop counts with a plain variable, not an array element");
  advance();
  int n = variable(var.key, var);
  code_.pushVariable(n);
  code_.op(Opcode::FOR_VARIABLE);
  expectSymbol("=");
  expression();
  code_.op(Opcode::assign);
  code_.noteAssigned(n);
  assigned(var);
  expectWord("to");
  expression();
  code_.op(Opcode::FOR_LIMIT);
  if (acceptWord("step"))
    expression();
  else
    code_.pushInteger(1);
  code_.jump(Opcode::FOR_STEP, end);
  // NEXT comes back here, past the header, so the start, limit and step are evaluated once for the
  // whole loop.
  code_.label(top);
  blocks_.back().headerRead = true;
}

void Parser::nextStatement() {
  const Token& at = tokens_[pos_ - 1];
  auto closeOne = [&](const Token* name) {
    if (!closeBlock(BlockKind::For, "NEXT", name ? *name : at)) return;
    Block& b = blocks_.back();
    // A wrong name is an error, but the loop is closed all the same, so that the NEXTs that follow
    // still meet their own FORs.
    if (name && name->key != b.variableKey)
      diagnostics_.error(name->at, "NEXT " + name->text + " does not match FOR " + b.variableName);
    code_.jump(Opcode::NEXT, b.top);
    code_.label(b.end);
    blocks_.pop_back();
  };
  if (atStatementEnd()) {
    closeOne(nullptr);
    return;
  }
  do {
    const Token& name = peek();
    if (name.kind != TokenKind::Name) failExpected("the loop's variable");
    advance();
    closeOne(&name);
  } while (acceptSymbol(","));
}

void Parser::exitStatement() {
  const Token& what = peek();
  if (acceptWord("for")) {
    // An EXIT may stand inside other blocks, such as an IF in the loop, so the loop is searched
    // for and nothing is popped: its closer is still to come.
    Block* b = innermost(BlockKind::For);
    if (!b) fail(what, "EXIT FOR outside a FOR loop");
    code_.jump(Opcode::EXIT_FOR, b->end);
  } else if (acceptWord("do")) {
    Block* b = innermost(BlockKind::Do);
    if (!b) fail(what, "EXIT DO outside a DO loop");
    code_.jump(Opcode::GOTO, b->end);
  } else if (acceptWord("while")) {
    Block* b = innermost(BlockKind::While);
    if (!b) fail(what, "EXIT WHILE outside a WHILE loop");
    code_.jump(Opcode::GOTO, b->end);
  } else {
    failExpected("FOR, DO or WHILE");
  }
}

// ---- WHILE and DO

void Parser::whileStatement() {
  const Token& at = tokens_[pos_ - 1];
  Block b{BlockKind::While, at.at};
  b.top = code_.newLabel();
  b.end = code_.newLabel();
  // The label stands before the condition, so WEND's jump back tests it again on each pass.
  code_.label(b.top);
  const std::string end = b.end;
  blocks_.push_back(std::move(b));
  if (options_.lineNumbers) code_.setLine(currentLine_);
  condition();
  code_.jump(Opcode::JUMP_IF_FALSE, end);
  blocks_.back().headerRead = true;
}

void Parser::wendStatement() {
  if (!closeBlock(BlockKind::While, "WEND", tokens_[pos_ - 1])) return;
  Block& b = blocks_.back();
  code_.jump(Opcode::GOTO, b.top);
  code_.label(b.end);
  blocks_.pop_back();
}

void Parser::doStatement() {
  const Token& at = tokens_[pos_ - 1];
  Block b{BlockKind::Do, at.at};
  b.top = code_.newLabel();
  b.end = code_.newLabel();
  code_.label(b.top);
  const std::string end = b.end;
  blocks_.push_back(std::move(b));
  // A test here does not rule out one at LOOP: DO WHILE A with LOOP UNTIL B tests at both ends.
  if (isWord("while") || isWord("until")) {
    bool until = advance().key == "until";
    if (options_.lineNumbers) code_.setLine(currentLine_);
    condition();
    code_.jump(until ? Opcode::JUMP_IF_TRUE : Opcode::JUMP_IF_FALSE, end);
  }
  blocks_.back().headerRead = true;
}

void Parser::loopStatement() {
  if (!closeBlock(BlockKind::Do, "LOOP", tokens_[pos_ - 1])) return;
  // Taken off the stack before the condition is read, so an error in it does not also leave the DO
  // reported as unclosed.
  Block b = std::move(blocks_.back());
  blocks_.pop_back();
  if (isWord("while") || isWord("until")) {
    bool until = advance().key == "until";
    condition();
    // The jump goes back to repeat, so the senses are the reverse of DO's: UNTIL repeats while its
    // condition is false, WHILE while it is true.
    code_.jump(until ? Opcode::JUMP_IF_FALSE : Opcode::JUMP_IF_TRUE, b.top);
  } else {
    code_.jump(Opcode::GOTO, b.top);
  }
  code_.label(b.end);
}

// ---- SELECT CASE: the value is kept in a variable of the compiler's own.

void Parser::selectStatement() {
  const Token& at = tokens_[pos_ - 1];
  Block b{BlockKind::Select, at.at};
  b.end = code_.newLabel();
  // Named by depth, so a nested SELECT does not overwrite the outer value: the outer uses %select0
  // and the inner %select1. SELECTs that follow one another at one depth share a variable.
  b.variableKey = "%select" + std::to_string(selectDepth_);
  const std::string value = b.variableKey;
  ++selectDepth_;
  blocks_.push_back(std::move(b));
  if (!acceptWord("case")) failSecondWord("SELECT", {"CASE"});
  code_.pushVariable(variable(value, at));
  expression();
  code_.op(Opcode::assignStatement);
  blocks_.back().headerRead = true;
}

void Parser::caseStatement() {
  const Token& at = tokens_[pos_ - 1];
  Block* found = innermost(BlockKind::Select);
  if (!found) fail(at, "CASE without SELECT CASE");
  closeBlock(BlockKind::Select, "CASE", at);
  Block& b = blocks_.back();
  if (b.sawElse) fail(at, "CASE after CASE ELSE");
  // From the second CASE on, the body above must jump past the others, and the failed test of the
  // CASE above lands here.
  if (b.sawCase) {
    code_.jump(Opcode::GOTO, b.end);
    code_.label(b.next);
    if (options_.lineNumbers) code_.setLine(currentLine_);
  }
  b.sawCase = true;
  if (acceptWord("else")) {
    b.sawElse = true;
    b.next.clear();
    return;
  }
  std::string body = code_.newLabel();
  b.next = code_.newLabel();
  int value = variable(b.variableKey, at);
  size_t m = code_.mark();
  // Each alternative leaves a truth value. All but the last jump to the body when true; the last
  // jumps to the next CASE when false. For CASE 1, 5 TO 9 with the value 7, the test for 1 fails
  // and goes on, then 7 >= 5 and 7 <= 9 both hold and control falls into the body.
  while (true) {
    code_.pushVariable(value);
    if (acceptWord("is")) {
      const Token& t = peek();
      std::optional<Opcode> comparison =
          t.kind == TokenKind::Symbol ? comparisonOpcode(t.key) : std::nullopt;
      if (!comparison) failExpected("a comparison after IS");
      advance();
      expression();
      code_.op(*comparison);
    } else {
      expression();
      if (acceptWord("to")) {
        code_.op(Opcode::isGreaterOrEqual);
        // The first comparison used up the value, so it is pushed again for the upper bound.
        code_.pushVariable(value);
        expression();
        code_.op(Opcode::isLessOrEqual);
        code_.op(Opcode::logicalAnd);
      } else {
        code_.op(Opcode::isEqual);
      }
    }
    if (!acceptSymbol(",")) break;
    code_.jump(Opcode::JUMP_IF_TRUE, body);
  }
  code_.jump(Opcode::JUMP_IF_FALSE, b.next);
  code_.label(body);
  flushPrelude(m);
}

void Parser::endSelectStatement() {
  if (!closeBlock(BlockKind::Select, "END SELECT", tokens_[pos_ - 1])) return;
  Block& b = blocks_.back();
  // When no CASE matches and there is no CASE ELSE, the last failed test lands here and nothing is
  // run.
  if (!b.next.empty()) code_.label(b.next);
  code_.label(b.end);
  blocks_.pop_back();
  --selectDepth_;
}

}  // namespace qv::basic
