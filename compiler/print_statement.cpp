// PRINT: items with or without separators, ',' to the next print zone, TAB
// and SPC, a trailing ';' or ',' keeping the line open. Zones and TAB work
// from the cursor's column, in code made here: the kernel's own comma goes
// to zones of another width.
#include <algorithm>
#include <cctype>

#include "compiler/parser.h"

namespace qv::basic {

namespace {

constexpr int kLineWidth = 80;
constexpr int kZoneWidth = 14;
constexpr int kLastZone = (kLineWidth / kZoneWidth - 1) * kZoneWidth;  // column of the last zone
constexpr const char* kToPrinter = "%printer";                         // 1 while PRINTER ON holds

}  // namespace

void Parser::printStatement() {
  if (acceptWord("using")) return printUsing();
  printItems(false);
}

// LPRINT: PRINT to the printer, whose commas are the kernel's.
void Parser::lprintStatement() {
  code_.op(Opcode::PRINTER_ON);
  printItems(true);
  code_.op(Opcode::PRINTER_OFF);
  notePrinter(Opcode::PRINTER_OFF);
}

void Parser::printItems(bool printer) {
  bool open = false;       // the line stays open after a trailing ';' or ',', TAB or SPC
  bool afterItem = false;  // the last thing read is an item
  while (!atStatementEnd()) {
    if (acceptSymbol(";")) {
      open = true;
    } else if (acceptSymbol(",")) {
      printer ? code_.op(Opcode::PRINT_COMMA) : printZone();
      open = true;
    } else if ((isWord("tab") || isWord("spc")) && isSymbol("(", 1)) {
      bool tab = advance().key == "tab";
      advance();
      tab ? printTab() : printSpaces();
      expectSymbol(")");
      open = true;
    } else {
      // "PRINT "A"ELSEPRINT" of a crunched IF line: the ELSE is not an item.
      size_t keyword = 0;
      if (afterItem && peek().kind == TokenKind::Name && crunchedName(peek(), &keyword) &&
          peek().key.starts_with("else") && keyword == 4)
        failExpected("';' or ','");
      size_t m = code_.mark();
      Expr e = expression();
      if (e.type == Type::Number) {
        code_.pushVariable(numberTextStatement(code_.take(m), e.isDouble));
        code_.op(Opcode::PRINT_ITEM);
        code_.pushText(" ");
      }
      code_.op(Opcode::PRINT_ITEM);
      open = false;
      afterItem = true;
      continue;
    }
    afterItem = false;
  }
  if (!open) code_.op(Opcode::PRINT_END_OF_LINE);
}

// Pushes the cursor's column, 0 at the left.
void Parser::pushColumn() {
  code_.pushInteger(0);
  code_.op(Opcode::cursorColumn);
}

// A program that uses PRINTER ON keeps in a variable whether PRINT goes to
// the printer, whose column the kernel knows and the cursor does not.
void Parser::startPrinterState() {
  std::string text(source_);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  printerState_ = text.find("printer") != std::string::npos;
  if (!printerState_) return;
  code_.pushVariable(variable(kToPrinter, peek()));
  code_.pushInteger(0);
  code_.op(Opcode::assignStatement);
}

void Parser::notePrinter(Opcode op) {
  if (!printerState_ || (op != Opcode::PRINTER_ON && op != Opcode::PRINTER_OFF)) return;
  code_.pushVariable(variable(kToPrinter, peek()));
  code_.pushInteger(op == Opcode::PRINTER_ON ? 1 : 0);
  code_.op(Opcode::assignStatement);
}

// ',': spaces to the next zone of 14 columns; from the last zone, a new line.
// To the printer, the kernel's comma.
void Parser::printZone() {
  std::string inLine = code_.newLabel(), done = code_.newLabel();
  if (printerState_) {
    std::string screen = code_.newLabel();
    code_.pushVariable(variable(kToPrinter, peek()));
    code_.jump(Opcode::JUMP_IF_FALSE, screen);
    code_.op(Opcode::PRINT_COMMA);
    code_.jump(Opcode::GOTO, done);
    code_.label(screen);
  }
  pushColumn();
  code_.pushInteger(kLastZone);
  code_.op(Opcode::isGreaterOrEqual);
  code_.jump(Opcode::JUMP_IF_FALSE, inLine);
  code_.op(Opcode::PRINT_END_OF_LINE);
  code_.jump(Opcode::GOTO, done);
  code_.label(inLine);
  code_.pushInteger(kZoneWidth);
  pushColumn();
  code_.pushInteger(kZoneWidth);
  code_.op(Opcode::modulo);
  code_.op(Opcode::subtract);
  code_.op(Opcode::spaces);
  code_.op(Opcode::PRINT_ITEM);
  code_.label(done);
}

// TAB(n): to column n of the line (counted from 1, past the width taken
// round it); a column behind the cursor is reached on the next line.
void Parser::printTab() {
  const Token& at = peek();
  int n = variable(scratch(), at);
  code_.pushVariable(n);
  expression();
  code_.op(Opcode::assign);
  code_.pushVariable(n);
  code_.pushVariable(n);
  code_.pushReal(0.5);
  code_.op(Opcode::add);
  code_.op(Opcode::floor);
  code_.pushInteger(1);
  code_.op(Opcode::maximum);
  code_.pushInteger(1);
  code_.op(Opcode::subtract);
  code_.pushInteger(kLineWidth);
  code_.op(Opcode::modulo);
  code_.op(Opcode::assign);
  std::string ahead = code_.newLabel();
  code_.pushVariable(n);
  pushColumn();
  code_.op(Opcode::isLess);
  code_.jump(Opcode::JUMP_IF_FALSE, ahead);
  code_.op(Opcode::PRINT_END_OF_LINE);
  code_.label(ahead);
  code_.pushVariable(n);
  pushColumn();
  code_.op(Opcode::subtract);
  code_.op(Opcode::spaces);
  code_.op(Opcode::PRINT_ITEM);
}

// SPC(n): n spaces, n taken round the line's width.
void Parser::printSpaces() {
  expression();
  code_.pushInteger(kLineWidth);
  code_.op(Opcode::modulo);
  code_.op(Opcode::spaces);
  code_.op(Opcode::PRINT_ITEM);
}

}  // namespace qv::basic
