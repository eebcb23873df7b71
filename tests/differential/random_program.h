// Random programs in the assembler's text form for the engine comparison:
// numbers at the edges of the numeric model, missing and string variables,
// auto-dimensioned arrays, nested FOR loops, GOSUBs, jumps on conditions,
// line numbers, trapped errors and PEEKs of the variable area. And what a
// cache of decoded program bytes could get wrong: the sequences the fast
// engine runs as one entered in their middle by GOTO, ON GOTO, GOSUB and
// RESUME as well as from their start, statements rerun by RESUME after an
// error inside such a sequence, POKEs into such a sequence before it runs
// again, and PEEKs of program bytes. Every program ends: loops have constant
// bounds and counters nothing else writes, subroutines only call later ones,
// each trapped error resumes after its statement (or reruns it once), a
// statement entered twice counts its passes in a variable nothing else
// writes, and a POKE changes only a constant, an operator or an assignment
// into another of its kind. Some end with a statement of nested operators
// over a value stack that has only a few bytes left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/differential/program_offsets.h"

namespace qv::test {

// Draws the choices of a program: from a fuzzer's bytes (0 once they are
// used up) or from any other source of bytes.
class Choices {
 public:
  explicit Choices(std::function<uint8_t()> next) : next_(std::move(next)) {}
  // A number in [0, n).
  unsigned below(unsigned n) { return n <= 1 ? 0 : next_() % n; }
  bool oneIn(unsigned n) { return below(n) == 0; }

 private:
  std::function<uint8_t()> next_;
};

class RandomProgram {
 public:
  explicit RandomProgram(Choices& c) : c_(c) {}

  std::string make() {
    out_ =
        ".var N0 0\n.var N1 1\n.var N2 2\n.var N3 3\n.var N4 4\n.var S0 5\n.var S1 6\n"
        ".var S2 7\n.var L0 8\n.var L1 9\n.var L2 10\n.var A0 11\n.var A1 12\n"
        ".var G0 13\n.var R0 14\n";
    subroutines_ = 1 + c_.below(3);
    // Half the subroutines start with a sequence that GOSUBs may enter in its middle.
    for (int s = 0; s < subroutines_; ++s)
      subroutineStart_.push_back(c_.oneIn(2) ? sequence(false) : Sequence{});
    if (c_.oneIn(3)) line("push A1, " + std::to_string(10 + c_.below(10)) + "\nDIM");
    // Most variables start with a value; the others are missing.
    for (int n = 0; n < 5; ++n)
      if (!c_.oneIn(16)) line("push N" + std::to_string(n) + ", " + leaf() + "\nassignStatement");
    for (int n = 0; n < 3; ++n)
      if (!c_.oneIn(6))
        line("push S" + std::to_string(n) + ", \"" + std::string(c_.below(4), 'a' + n) +
             "\"\nassignStatement");
    for (int a = 0; a < 2; ++a)
      if (!c_.oneIn(3))
        line("FOR L0 = 0 TO " + std::to_string(c_.oneIn(4) ? c_.below(11) : 10) +
             "\npush L0\npushElement A" + std::to_string(a) + "\npush L0, " + leaf() +
             "\nmultiply\nassignStatement\nNEXT");
    statements(3 + c_.below(14), 0, 0);
    if (c_.oneIn(3)) nearlyFullStack();
    line("END");
    for (int s = 0; s < subroutines_; ++s) {
      line("sub" + std::to_string(s) + ":");
      out_ += subroutineStart_[s].text;
      statements(1 + c_.below(4), 3, s + 1);  // no loops: the counters stay the caller's
      line("RETURN");
    }
    out_ += handlers_;
    return withProgramOffsets(out_);
  }

 private:
  void line(const std::string& text) { out_ += text + "\n"; }
  std::string label() { return "l" + std::to_string(labels_++); }
  // The current line's number, as a compiler sets it at a numbered line.
  std::string lineNumber() { return "setLine " + std::to_string(10 * ++lines_); }

  // `calls`: the first subroutine a GOSUB here may call.
  void statements(unsigned count, int depth, int calls) {
    for (unsigned i = 0; i < count; ++i) statement(depth, calls);
  }

  void statement(int depth, int calls) {
    if (c_.oneIn(2)) {  // trapped: the handler prints ERR and resumes after it
      const std::string handler = label(), after = label();
      const unsigned kind = c_.below(16);
      if (kind == 0) return rerunStatement(handler, after);
      line("ON_ERROR_GOTO " + handler);
      plainStatement(depth, calls);
      line(after + ":\nON_ERROR_OFF");
      handlers_ += handler + ":\nerrorNumber\nPRINT_ITEM\nPRINT_COMMA\n";
      if (c_.oneIn(3)) handlers_ += "errorLine\nPRINT_ITEM\nPRINT_COMMA\n";
      if (kind == 1) {  // into the middle of the sequence after the statement
        const Sequence next = sequence(false);
        out_ += next.text;
        const Entry& e = next.entries[c_.below(next.entries.size())];
        handlers_ += "ON_ERROR_OFF\n" + operands(e.stack) + "RESUME_TO " + e.label + "\n";
        return;
      }
      handlers_ += "RESUME_TO " + after + "\n";
      return;
    }
    plainStatement(depth, calls);
  }

  // A sequence that may fail (a text or a missing variable, a divisor 0, an
  // index out of range) under a handler that mends the variable or the
  // divisor's byte and RESUMEs it once; a second error resumes after it.
  void rerunStatement(const std::string& handler, const std::string& after) {
    const std::string again = label();
    line("push R0, 0\nassignStatement\nON_ERROR_GOTO " + handler);
    const Sequence s = sequence(false);
    out_ += s.text;
    line(after + ":\nON_ERROR_OFF");
    handlers_ += handler + ":\nerrorNumber\nPRINT_ITEM\nPRINT_COMMA\npush R0, 1\nADD_ASSIGN\n";
    handlers_ += "push R0, 2\nisLess\nJUMP_IF_FALSE " + again + "\n";
    if (c_.oneIn(2)) handlers_ += "push " + s.variable + ", " + leaf() + "\nassignStatement\n";
    if (s.constantKind == Constant::Digit)
      handlers_ += "push 8192\npushInteger {" + s.constantAt + "}\npush " +
                   std::to_string(0x14 + c_.below(10)) + "\nPOKE\n";
    handlers_ += "RESUME\n" + again + ":\nRESUME_TO " + after + "\n";
  }

  // What the stack holds where a jump enters a sequence: 'R' a reference to
  // a number, 'N' a number, 'I' an index.
  struct Entry {
    std::string label;
    std::string stack;
  };
  enum class Constant { Digit, Byte, Integer, Real };

  // A statement the fast engine may run as one: D = V op C, or D op= V op C,
  // with D a variable or an element; or a jump on V op C over a statement.
  // Every instruction after the first has a label.
  struct Sequence {
    std::string text;
    std::vector<Entry> entries;
    std::string variable;  // V
    Constant constantKind = Constant::Digit;
    std::string constantAt, operatorAt, finishAt;  // labels of the bytes a POKE may change
    bool jump = false;
  };

  Sequence sequence(bool jump) {
    Sequence s;
    s.jump = jump;
    if (c_.oneIn(3)) s.text += lineNumber() + "\n";
    std::string stack;
    auto add = [&](const std::string& instruction, const std::string& after) {
      const std::string at = label();
      s.entries.push_back({at, stack});
      s.text += at + ":\n" + instruction + "\n";
      stack = after;
      return at;
    };
    if (!jump) {
      if (c_.oneIn(3)) {  // an element, its index most often a variable
        s.text += c_.oneIn(4)   ? "push " + std::to_string(c_.below(13)) + "\n"
                  : c_.oneIn(3) ? "push " + numericScalar() + "\n"
                                : "push L" + std::to_string(c_.below(3)) + "\n";
        stack = "I";
        add("pushElement " + array(), "R");
      } else {
        s.text += "push " + numericScalar() + "\n";
        stack = "R";
      }
    }
    s.variable = c_.oneIn(16) ? stringScalar() : numericScalar();
    const std::string variable = "push " + s.variable;
    if (jump) {
      s.text += variable + "\n";
      stack = "N";
    } else {
      add(variable, stack + "N");
    }
    static const char* const kBytes[] = {"10", "17", "99", "181", "255"};
    static const char* const kIntegers[] = {"-1", "256", "1000", "32767", "-32768", "-16385"};
    static const char* const kReals[] = {"0.5", "-2.5", "3.0", "32767.5", "1e10", "-0.0"};
    std::string constant;
    switch (c_.below(4)) {
      case 0:
        s.constantKind = Constant::Digit;
        constant = "push" + std::to_string(c_.below(10));
        break;
      case 1:
        s.constantKind = Constant::Byte;
        constant = std::string("pushByte ") + kBytes[c_.below(std::size(kBytes))];
        break;
      case 2:
        s.constantKind = Constant::Integer;
        constant = std::string("pushInteger ") + kIntegers[c_.below(std::size(kIntegers))];
        break;
      default:
        s.constantKind = Constant::Real;
        constant = std::string("pushReal ") + kReals[c_.below(std::size(kReals))];
        break;
    }
    s.constantAt = add(constant, stack + "N");
    s.operatorAt = add(kSequenceOperators[c_.below(std::size(kSequenceOperators))],
                       stack.substr(0, stack.size() - 1));
    if (jump) {
      const std::string skip = label();
      s.finishAt = add(std::string(c_.oneIn(2) ? "JUMP_IF_FALSE " : "JUMP_IF_TRUE ") + skip, "");
      s.text += "push " + numericScalar() + ", 1\nADD_ASSIGN\n" + skip + ":\n";
    } else {
      static const char* const kFinish[] = {"assignStatement", "assignStatement", "assign",
                                            "ADD_ASSIGN",      "SUBTRACT_ASSIGN", "MULTIPLY_ASSIGN",
                                            "DIVIDE_ASSIGN",   "assignStatement"};
      s.finishAt = add(kFinish[c_.below(std::size(kFinish))], "");
    }
    return s;
  }

  // The binary operators of the sequences (mostly those the engine runs as one).
  static constexpr const char* kSequenceOperators[] = {
      "add",    "subtract", "multiply",  "divide",     "modulo",        "add",
      "isLess", "isEqual",  "isGreater", "isNotEqual", "isLessOrEqual", "isGreaterOrEqual",
      "add",    "subtract", "modulo",    "power",      "maximum"};
  // Opcodes of the same kind a POKE may put in place of one: operators,
  // assignments.
  static constexpr uint8_t kPokedOperators[] = {0x01, 0x02, 0x03, 0x04, 0x6A, 0x07,
                                                0x08, 0x09, 0x0A, 0x0B, 0x0C};
  static constexpr uint8_t kPokedAssignments[] = {0x86, 0x87, 0x88, 0x89, 0x29};

  // Pushes what the stack holds at an entry.
  std::string operands(const std::string& stack) {
    std::string text;
    for (const char kind : stack) {
      if (kind == 'I') {
        text += "push " + std::to_string(c_.below(10)) + "\n";
      } else if (kind == 'R') {
        if (c_.oneIn(4)) {
          text += "push " + std::to_string(c_.below(10)) + "\n";
          text += "pushElement " + array() + "\n";
        } else {
          text += "push " + numericScalar() + "\n";
        }
      } else {
        text += "push " + (c_.oneIn(4) ? numericScalar() : leaf()) + "\n";
      }
    }
    return text;
  }

  // A jump to an entry: GOTO, or an ON GOTO table holding it.
  std::string jumpTo(const Sequence& s, const Entry& e) {
    if (!c_.oneIn(3)) return "GOTO " + e.label + "\n";
    std::string table;
    int selector = 0;
    for (size_t i = 0; i < s.entries.size(); ++i) {
      if (s.entries[i].label == e.label) selector = static_cast<int>(i) + 1;
      table += (i ? ", " : "") + s.entries[i].label;
    }
    return "push " + std::to_string(selector) + "\nON_GOTO " + table + "\n";
  }

  // A sequence run twice, its passes counted in G0: from its start, then (now
  // and then after a POKE into it) from its start or its middle; or from its
  // middle first, then from its start.
  void reentered() {
    const std::string top = label();
    Sequence s = sequence(c_.oneIn(4));
    const Entry& e = s.entries[c_.below(s.entries.size())];
    line("push G0, 0\nassignStatement");
    if (c_.oneIn(3)) {
      out_ += operands(e.stack);
      out_ += jumpTo(s, e);
      line(top + ":");
      out_ += s.text;
      line("push G0, 1\nADD_ASSIGN\npush G0, 2\nisLess\nJUMP_IF_TRUE " + top);
      return;
    }
    const std::string out = label();
    line(top + ":");
    out_ += s.text;
    line("push G0, 1\nADD_ASSIGN\npush G0, 2\nisLess\nJUMP_IF_FALSE " + out);
    if (c_.oneIn(2)) poke(s);
    if (c_.oneIn(3)) {
      line("GOTO " + top);
    } else {
      out_ += operands(e.stack);
      out_ += jumpTo(s, e);
    }
    line(out + ":");
  }

  // Cells that leave a few bytes of the value stack free, then, entered by
  // a jump, a statement of nested binary operators over variables and
  // constants: its operators' results stand on the stack below the next
  // operands. The program ends after it, with the cells still there.
  void nearlyFullStack() {
    const unsigned room = c_.below(32);
    const unsigned reals = c_.below(4);
    const unsigned integers = (289 - room - 9 * reals) / 3;
    for (unsigned i = 0; i < integers; ++i) line("push 1000");
    for (unsigned i = 0; i < reals; ++i) line("push 0.5");
    if (c_.oneIn(3)) line("push N0");
    const std::string at = label();
    line("GOTO " + at + "\n" + at + ":");
    if (c_.oneIn(4)) {
      nested(1 + c_.below(2));
      const std::string after = label();
      line((c_.oneIn(2) ? "JUMP_IF_FALSE " : "JUMP_IF_TRUE ") + after + "\n" + after + ":");
      return;
    }
    line("push " + numericScalar());
    nested(1 + c_.below(2));
    static const char* const kFinish[] = {"assignStatement", "ADD_ASSIGN", "SUBTRACT_ASSIGN",
                                          "MULTIPLY_ASSIGN"};
    line(kFinish[c_.below(std::size(kFinish))]);
  }

  // A tree of the operators the engine runs as one, `depth` levels deep.
  void nested(unsigned depth) {
    if (depth == 0) {
      static const char* const kLeaves[] = {"N0", "N1", "N2", "3", "200", "1000", "0.5"};
      line(std::string("push ") + kLeaves[c_.below(std::size(kLeaves))]);
      return;
    }
    static const char* const kOperators[] = {"add",    "subtract", "multiply",        "divide",
                                             "modulo", "isLess",   "isGreaterOrEqual"};
    nested(depth - 1);
    nested(c_.oneIn(3) ? 0 : depth - 1);
    line(kOperators[c_.below(std::size(kOperators))]);
  }

  // A POKE of a byte of the sequence: the constant's operand (or a digit's
  // opcode), the operator or the assignment for another of its kind; now and
  // then the byte PEEKed back.
  void poke(const Sequence& s) {
    std::string at;
    unsigned value = 0;
    switch (c_.below(3)) {
      case 0:
        switch (s.constantKind) {
          case Constant::Digit:
            at = s.constantAt;
            value = 0x14 + c_.below(10);
            break;
          case Constant::Byte:
            at = s.constantAt + "+1";
            value = c_.below(256);
            break;
          case Constant::Integer:
            at = s.constantAt + "+" + std::to_string(1 + c_.below(2));
            value = c_.below(256);
            break;
          case Constant::Real:  // a low byte of the mantissa, or the sign and exponent
            if (c_.oneIn(2)) {
              at = s.constantAt + "+1";
              value = c_.below(256);
            } else {
              static constexpr uint8_t kHigh[] = {0x00, 0x3F, 0x40, 0x41, 0xC0, 0xBF};
              at = s.constantAt + "+8";
              value = kHigh[c_.below(std::size(kHigh))];
            }
            break;
        }
        break;
      case 1:
        at = s.operatorAt;
        value = kPokedOperators[c_.below(std::size(kPokedOperators))];
        break;
      default:
        at = s.finishAt;
        value =
            s.jump ? 0x90 + c_.below(2) : kPokedAssignments[c_.below(std::size(kPokedAssignments))];
        break;
    }
    line("push 8192\npushInteger {" + at + "}\npush " + std::to_string(value) + "\nPOKE");
    if (c_.oneIn(3)) line("push 8192\npushInteger {" + at + "}\npeekByte\nPRINT_ITEM\nPRINT_COMMA");
  }

  void plainStatement(int depth, int calls) {
    static const char* const kCompound[] = {"ADD_ASSIGN", "SUBTRACT_ASSIGN", "MULTIPLY_ASSIGN",
                                            "DIVIDE_ASSIGN", "POWER_ASSIGN"};
    if (c_.oneIn(3)) line(lineNumber());
    if (c_.oneIn(8)) return reentered();
    switch (c_.below(12)) {
      case 0:
        line("push " + stringScalar());
        text(2);
        line("assignStatement");
        break;
      case 1:
        line("push " + numericScalar());
        expression(3);
        // Now and then the expression's assignment, which ends no statement.
        line(c_.oneIn(8) ? "assign" : "assignStatement");
        break;
      case 2:
        line("push " + numericScalar());
        expression(2);
        line(kCompound[c_.below(5)]);
        break;
      case 3:
        index();
        line("pushElement " + array());
        expression(2);
        line(c_.oneIn(3) ? "ADD_ASSIGN" : "assignStatement");
        break;
      case 4:
      case 5:
        if (c_.oneIn(3)) {
          text(2);
        } else {
          expression(3);
        }
        line("PRINT_ITEM");
        line(c_.oneIn(2) ? "PRINT_END_OF_LINE" : c_.oneIn(2) ? "PRINT_COMMA" : "nop11");
        break;
      case 6:
        if (depth < 3) {
          forLoop(depth, calls);
        } else {
          line("push " + scalar() + ", 1\nADD_ASSIGN");
        }
        break;
      case 7:
        if (calls < subroutines_) {
          const int s = calls + static_cast<int>(c_.below(subroutines_ - calls));
          const Sequence& start = subroutineStart_[s];
          if (!start.entries.empty() && !c_.oneIn(3)) {  // into the middle of its first statement
            const Entry& e = start.entries[c_.below(start.entries.size())];
            out_ += operands(e.stack);
            line("GOSUB " + e.label);
          } else {
            line("GOSUB sub" + std::to_string(s));
          }
        }
        break;
      case 8: {
        const std::string skip = label();
        expression(2);
        line((c_.oneIn(2) ? "JUMP_IF_FALSE " : "JUMP_IF_TRUE ") + skip);
        statements(1 + c_.below(2), depth + 1, calls);
        line(skip + ":");
        break;
      }
      case 9:
        line("push " + stringScalar());
        text(1);
        line("append");
        break;
      case 10:  // a byte of the slot table or of the variable area, or of the program
        if (c_.oneIn(5)) {
          line("push 8192");
          line(labels_ > 0 ? "pushInteger {l" + std::to_string(c_.below(labels_)) + "}"
                           : "push " + std::to_string(c_.below(64)));
        } else {
          line("push 4096");
          if (c_.oneIn(2)) {
            line("push " + scalar() + "\nvariableAddress");
          } else {
            line("pushInteger " + std::to_string(0x4000 + c_.below(160)));
          }
        }
        line("peekByte\nPRINT_ITEM\nPRINT_COMMA");
        break;
      default:
        if (c_.oneIn(2)) {  // D = D + E
          const std::string d = numericScalar();
          line("push " + d + "\npush " + d);
          expression(1);
          line("add\nassignStatement");
        } else {
          const std::string d = stringScalar();
          line("push " + d + "\npush " + d);
          text(1);
          line("concatenate\nassignStatement");
        }
        break;
    }
  }

  void forLoop(int depth, int calls) {
    static const char* const kBounds[] = {"0", "1", "2", "3", "-1", "1.5", "32766", "-32767"};
    const std::string counter = "L" + std::to_string(depth);
    const unsigned start = c_.below(8);
    std::string bound = kBounds[start];
    // A limit a few steps away from the start, now and then enough steps
    // for the fast engine to run the body from its resolved steps.
    const int span = static_cast<int>(c_.oneIn(4) ? 6 + c_.below(10) : c_.below(4));
    std::string limit = start < 6 ? std::to_string(std::stoi(bound) + span)
                                  : std::to_string(std::stoi(bound) + span);
    if (start == 5) limit = c_.oneIn(2) ? "3.25" : "0.5";
    std::string step;
    switch (c_.below(6)) {
      case 0: step = " STEP 2"; break;
      case 1: step = " STEP 0.5"; break;
      case 2:
        step = " STEP -1";
        std::swap(bound, limit);
        break;
      case 3:
        step = " STEP -0.5";
        std::swap(bound, limit);
        break;
      default: break;
    }
    if (start == 6 && c_.oneIn(2)) limit = "32767";  // the counter's last step overflows
    line("FOR " + counter + " = " + bound + " TO " + limit + step);
    // Now and then a jump on the counter straight to the NEXT.
    std::string next;
    if (c_.oneIn(3)) {
      next = label();
      static const char* const kCompare[] = {"isGreater", "isLess", "isEqual", "isGreaterOrEqual"};
      line("push " + counter + ", " + std::to_string(c_.below(4)));
      line(std::string(kCompare[c_.below(std::size(kCompare))]) + "\nJUMP_IF_TRUE " + next);
    }
    statements(1 + c_.below(3), depth + 1, calls);
    if (!next.empty()) line(next + ":");
    line("NEXT");
  }

  std::string scalar() { return c_.oneIn(6) ? stringScalar() : numericScalar(); }
  std::string numericScalar() { return "N" + std::to_string(c_.below(5)); }
  std::string stringScalar() { return "S" + std::to_string(c_.below(3)); }
  std::string array() { return c_.oneIn(2) ? "A0" : "A1"; }
  void index() {
    if (c_.oneIn(4)) {
      line("push L" + std::to_string(c_.below(3)));
    } else {
      line("push " + std::to_string(static_cast<int>(c_.below(14)) - 1));
    }
  }

  std::string leaf() {
    static const char* const kLeaves[] = {
        "0",      "1",       "-1",      "2",   "7",    "255",  "256",    "32767",
        "-32768", "-32767",  "16384",   "0.5", "-2.5", "3.0",  "1e10",   "1e300",
        "-0.0",   "32767.5", "65536.0", "181", "-182", "1000", "-16385", "99"};
    return kLeaves[c_.below(std::size(kLeaves))];
  }

  // A number, now and then a text (numeric texts are probed as numbers).
  void expression(int depth) {
    if (depth > 0 && c_.oneIn(25)) return text(depth - 1);
    static const char* const kBinary[] = {
        "add",        "subtract",      "multiply",  "divide",           "modulo",
        "add",        "isLess",        "isGreater", "isEqual",          "isNotEqual",
        "logicalAnd", "logicalOr",     "bitAnd",    "isGreaterOrEqual", "maximum",
        "minimum",    "isLessOrEqual", "multiply",  "subtract",         "power"};
    static const char* const kUnary[] = {"negate", "absoluteValue", "fractionalPart",
                                         "floor",  "logicalNot",    "squareRoot"};
    const unsigned pick = depth <= 0 ? c_.below(3) : c_.below(8);
    switch (pick) {
      case 0: line("push " + leaf()); break;
      case 1: line("push " + (c_.oneIn(8) ? stringScalar() : numericScalar())); break;
      case 2:
        if (c_.oneIn(2)) {
          line("push L" + std::to_string(c_.below(3)));
        } else {
          index();
          line("pushElement " + array());
        }
        break;
      case 3:
        expression(depth - 1);
        line(kUnary[c_.below(std::size(kUnary))]);
        break;
      case 4:
        text(depth - 1);
        line(c_.oneIn(2) ? "length" : c_.oneIn(2) ? "characterCode" : "isNumeric");
        break;
      default:
        expression(depth - 1);
        expression(depth - 1);
        line(kBinary[c_.below(std::size(kBinary))]);
        break;
    }
  }

  // A text, now and then a number.
  void text(int depth) {
    if (depth > 0 && c_.oneIn(25)) return expression(depth - 1);
    static const char* const kTexts[] = {"\"\"",  "\"12\"", "\"abc\"", "\" 3.5\"", "\"1e3\"",
                                         "\"x\"", "\"-7\"", "\"7a\"",  "\"  \"",   "\"32768\""};
    switch (depth <= 0 ? c_.below(2) : c_.below(6)) {
      case 0: line("push " + std::string(kTexts[c_.below(std::size(kTexts))])); break;
      case 1: line("push " + stringScalar()); break;
      case 2:
        text(depth - 1);
        text(depth - 1);
        line(c_.oneIn(4) ? "isLess" : "concatenate");
        break;
      case 3:
        text(depth - 1);
        line("push " + std::to_string(c_.below(4)) + ", " + std::to_string(c_.below(5)));
        line("substring");
        break;
      case 4:
        line("push " + std::to_string(c_.below(6)));
        line(c_.oneIn(2) ? "spaces" : "characterFromCode");
        break;
      default:
        text(depth - 1);
        line(c_.oneIn(2) ? "trimLeft" : "trimRight");
        break;
    }
  }

  Choices& c_;
  std::string out_;
  std::string handlers_;
  std::vector<Sequence> subroutineStart_;  // empty where a subroutine starts otherwise
  int subroutines_ = 1;
  int labels_ = 0;
  int lines_ = 0;
};

}  // namespace qv::test
