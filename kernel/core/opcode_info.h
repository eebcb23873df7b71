// The instruction set as data: mnemonic, in-line operands and edition of every
// opcode, made from opcodes.def, and where control goes after each. The
// interpreter's dispatch tables, the assembler, the disassembler and the
// compiler all read this; nothing else lists opcodes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// In-line operand bytes that follow an opcode in the program body.
enum class OperandKind : uint8_t {
  None,    // nothing
  Byte,    // one unsigned byte
  Int16,   // 16-bit signed integer
  Real,    // 8-byte IEEE double
  Var,     // one-byte variable number
  String,  // 16-bit offset of a string literal (length byte, then the text)
  Word,    // 16-bit number (line or location)
  Target,  // 16-bit address in the body
  Table,   // count byte k, then k 16-bit addresses
};

enum class Opcode : uint8_t {
#define QV_OP(code, mnemonic, operands, handler, small) mnemonic = code,
#include "kernel/core/opcodes.def"
#undef QV_OP
};

struct OpcodeInfo {
  uint8_t code;
  std::string_view mnemonic;
  OperandKind operands;
  bool missingInSmall;  // raises error 12 in the small edition
};

inline constexpr int kOpcodeCount = 236;
inline constexpr uint8_t kFirstStatementOpcode = 0x86;  // statements end with boundary work

inline constexpr std::array<OpcodeInfo, kOpcodeCount> kOpcodes = {{
#define QV_OP(code, mnemonic, operands, handler, small) \
  {code, #mnemonic, OperandKind::operands, small != 0},
#include "kernel/core/opcodes.def"
#undef QV_OP
}};

constexpr bool opcodesInOrder() {
  for (int i = 0; i < kOpcodeCount; ++i)
    if (kOpcodes[i].code != i) return false;
  return true;
}
static_assert(opcodesInOrder(), "opcodes.def must list 0x00 to 0xEB in order, one row each");

constexpr int countMissingInSmall() {
  int n = 0;
  for (const auto& op : kOpcodes) n += op.missingInSmall;
  return n;
}
static_assert(countMissingInSmall() == 24, "the small edition lacks exactly 24 opcodes");

constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
constexpr bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}
constexpr bool mnemonicsDistinct() {
  for (int i = 0; i < kOpcodeCount; ++i)
    for (int j = i + 1; j < kOpcodeCount; ++j)
      if (sameNoCase(kOpcodes[i].mnemonic, kOpcodes[j].mnemonic)) return false;
  return true;
}
static_assert(mnemonicsDistinct(), "mnemonics are read without case, so each must differ");

constexpr uint8_t opcodeByte(Opcode op) {
  return static_cast<uint8_t>(op);
}

// Families of opcodes that the engines and the tools take by range, and the
// orders of opcodes.def those ranges rely on.
inline constexpr bool isDigitPush(uint8_t op) {
  return op >= opcodeByte(Opcode::push0) && op <= opcodeByte(Opcode::push9);
}
// The integer a digit push pushes.
inline constexpr int16_t digitOf(uint8_t op) {
  return static_cast<int16_t>(op - opcodeByte(Opcode::push0));
}
// add, subtract, multiply, divide.
inline constexpr bool isBasicArithmetic(uint8_t op) {
  return op >= opcodeByte(Opcode::add) && op <= opcodeByte(Opcode::divide);
}
// ADD_ASSIGN, SUBTRACT_ASSIGN, MULTIPLY_ASSIGN, DIVIDE_ASSIGN.
inline constexpr bool isBasicCompound(uint8_t op) {
  return op >= opcodeByte(Opcode::ADD_ASSIGN) && op <= opcodeByte(Opcode::DIVIDE_ASSIGN);
}
// isEqual to isGreaterOrEqual.
inline constexpr bool isComparison(uint8_t op) {
  return op >= opcodeByte(Opcode::isEqual) && op <= opcodeByte(Opcode::isGreaterOrEqual);
}
static_assert(opcodeByte(Opcode::push9) - opcodeByte(Opcode::push0) == 9);
static_assert(opcodeByte(Opcode::subtract) == opcodeByte(Opcode::add) + 1 &&
              opcodeByte(Opcode::multiply) == opcodeByte(Opcode::add) + 2 &&
              opcodeByte(Opcode::divide) == opcodeByte(Opcode::add) + 3 &&
              opcodeByte(Opcode::power) == opcodeByte(Opcode::add) + 4);
static_assert(opcodeByte(Opcode::SUBTRACT_ASSIGN) == opcodeByte(Opcode::ADD_ASSIGN) + 1 &&
              opcodeByte(Opcode::MULTIPLY_ASSIGN) == opcodeByte(Opcode::ADD_ASSIGN) + 2 &&
              opcodeByte(Opcode::DIVIDE_ASSIGN) == opcodeByte(Opcode::ADD_ASSIGN) + 3 &&
              opcodeByte(Opcode::POWER_ASSIGN) == opcodeByte(Opcode::ADD_ASSIGN) + 4);
static_assert(opcodeByte(Opcode::isNotEqual) == opcodeByte(Opcode::isEqual) + 1 &&
              opcodeByte(Opcode::isLess) == opcodeByte(Opcode::isEqual) + 2 &&
              opcodeByte(Opcode::isGreater) == opcodeByte(Opcode::isEqual) + 3 &&
              opcodeByte(Opcode::isLessOrEqual) == opcodeByte(Opcode::isEqual) + 4 &&
              opcodeByte(Opcode::isGreaterOrEqual) == opcodeByte(Opcode::isEqual) + 5);

inline constexpr bool isStatement(uint8_t code) {
  return code >= kFirstStatementOpcode;
}
inline constexpr bool isOpcode(uint8_t code) {
  return code < kOpcodeCount;
}

// Bytes of a fixed-size operand; Table operands have a size given by their count byte.
constexpr int operandSize(OperandKind kind) {
  switch (kind) {
    case OperandKind::None: return 0;
    case OperandKind::Byte:
    case OperandKind::Var: return 1;
    case OperandKind::Int16:
    case OperandKind::String:
    case OperandKind::Word:
    case OperandKind::Target: return 2;
    case OperandKind::Real: return 8;
    case OperandKind::Table: return 1;  // the count byte; the targets follow
  }
  return 0;
}

// Where control can go after an opcode, for the analyses over code.
enum class ControlFlow : uint8_t {
  Next,        // to the next instruction
  Branch,      // to its targets or to the next instruction
  Jump,        // to its target only
  Call,        // to its target; a return comes back after it
  CallOrNext,  // to one of its targets, as a call, or on when the selector picks none
  Return,      // to after a call
  Resume,      // back to a statement that failed
  Stop,        // out of the program
};

constexpr ControlFlow controlFlow(Opcode op) {
  switch (op) {
    case Opcode::JUMP_IF_FALSE:
    case Opcode::JUMP_IF_TRUE:
    case Opcode::FOR_STEP:
    case Opcode::NEXT:
    case Opcode::ON_ERROR_GOTO:
    case Opcode::ON_KEY:
    case Opcode::ON_ANY_KEY:
    case Opcode::ON_TIMER:
    case Opcode::ON_GOTO: return ControlFlow::Branch;
    case Opcode::GOTO:
    case Opcode::EXIT_FOR:
    case Opcode::RESUME_TO:
    case Opcode::RETURN_TO: return ControlFlow::Jump;
    case Opcode::GOSUB: return ControlFlow::Call;
    case Opcode::ON_GOSUB: return ControlFlow::CallOrNext;
    case Opcode::RETURN:
    case Opcode::RETURN_POPDOWN: return ControlFlow::Return;
    case Opcode::RESUME: return ControlFlow::Resume;
    case Opcode::END:
    case Opcode::RUN:
    case Opcode::NEW:
    case Opcode::LOAD:
    case Opcode::CHAIN:
    case Opcode::CHAIN_KEEPING: return ControlFlow::Stop;
    default: return ControlFlow::Next;
  }
}

// An opcode goes to a place in the body exactly when an operand names one.
constexpr bool targetsAgreeWithFlow() {
  for (const auto& op : kOpcodes) {
    ControlFlow flow = controlFlow(static_cast<Opcode>(op.code));
    bool targets = op.operands == OperandKind::Target || op.operands == OperandKind::Table;
    bool goesThere = flow == ControlFlow::Branch || flow == ControlFlow::Jump ||
                     flow == ControlFlow::Call || flow == ControlFlow::CallOrNext;
    if (targets != goesThere) return false;
  }
  return true;
}
static_assert(targetsAgreeWithFlow(), "every opcode with a target operand has a jump's flow");

// The opcode whose mnemonic is `name`, compared without case.
std::optional<uint8_t> findMnemonic(std::string_view name);

}  // namespace qv
