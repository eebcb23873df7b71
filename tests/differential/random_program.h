// Random programs in the assembler's text form for the engine comparison:
// numbers at the edges of the numeric model, missing and string variables,
// auto-dimensioned arrays, nested FOR loops, GOSUBs, jumps on conditions,
// trapped errors and PEEKs of the variable area. Every program ends: loops
// have constant bounds and counters nothing else writes, subroutines only
// call later ones, and each trapped error resumes after its statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
        ".var S2 7\n.var L0 8\n.var L1 9\n.var L2 10\n.var A0 11\n.var A1 12\n";
    subroutines_ = 1 + c_.below(3);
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
    line("END");
    for (int s = 0; s < subroutines_; ++s) {
      line("sub" + std::to_string(s) + ":");
      statements(1 + c_.below(4), 3, s + 1);  // no loops: the counters stay the caller's
      line("RETURN");
    }
    out_ += handlers_;
    return out_;
  }

 private:
  void line(const std::string& text) { out_ += text + "\n"; }
  std::string label() { return "l" + std::to_string(labels_++); }

  // `calls`: the first subroutine a GOSUB here may call.
  void statements(unsigned count, int depth, int calls) {
    for (unsigned i = 0; i < count; ++i) statement(depth, calls);
  }

  void statement(int depth, int calls) {
    if (c_.oneIn(2)) {  // trapped: the handler prints ERR and resumes after it
      const std::string handler = label(), after = label();
      line("ON_ERROR_GOTO " + handler);
      plainStatement(depth, calls);
      line(after + ":\nON_ERROR_OFF");
      handlers_ += handler + ":\nerrorNumber\nPRINT_ITEM\nPRINT_COMMA\nRESUME_TO " + after + "\n";
      return;
    }
    plainStatement(depth, calls);
  }

  void plainStatement(int depth, int calls) {
    static const char* const kCompound[] = {"ADD_ASSIGN", "SUBTRACT_ASSIGN", "MULTIPLY_ASSIGN",
                                            "DIVIDE_ASSIGN", "POWER_ASSIGN"};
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
        if (calls < subroutines_)
          line("GOSUB sub" +
               std::to_string(calls + static_cast<int>(c_.below(subroutines_ - calls))));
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
      case 10:  // a byte of the slot table or of the variable area
        line("push 4096");
        if (c_.oneIn(2)) {
          line("push " + scalar() + "\nvariableAddress");
        } else {
          line("pushInteger " + std::to_string(0x4000 + c_.below(160)));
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
    // A limit a few steps away from the start.
    const int span = static_cast<int>(c_.below(4));
    std::string limit = start < 6 ? std::to_string(std::stoi(bound) + span)
                                  : std::to_string(std::stoi(bound) + span);
    if (start == 5) limit = c_.oneIn(2) ? "3.25" : "0.5";
    std::string step;
    switch (c_.below(5)) {
      case 0: step = " STEP 2"; break;
      case 1: step = " STEP 0.5"; break;
      case 2:
        step = " STEP -1";
        std::swap(bound, limit);
        break;
      default: break;
    }
    if (start == 6 && c_.oneIn(2)) limit = "32767";  // the counter's last step overflows
    line("FOR " + counter + " = " + bound + " TO " + limit + step);
    statements(1 + c_.below(3), depth + 1, calls);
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
  int subroutines_ = 1;
  int labels_ = 0;
};

}  // namespace qv::test
