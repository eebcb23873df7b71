// Every opcode but the no-operations is reachable from BASIC: the project's
// BASIC sources, compiled, emit each of them somewhere. The code is followed
// from offset 0 through every fall-through, jump, call and handler target, so
// string literals in the pool are never taken for instructions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "compiler/compiler.h"
#include "kernel/core/opcode_info.h"

namespace qv::basic {
namespace {

namespace fs = std::filesystem;

// Files directly inside a folder named "diagnostics" are passed over, because the test requires
// each source returned here to compile without errors.
std::vector<fs::path> basicSources() {
  std::vector<fs::path> out;
  for (const char* dir : {"examples", "tests/golden/basic"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(QV_SOURCE_DIR) / dir)) {
      if (e.path().extension() != ".bas") continue;
      if (e.path().parent_path().filename() == "diagnostics") continue;
      out.push_back(e.path());
    }
  }
  return out;
}

// True for opcodes after which the next byte is not reached by falling through. GOSUB and the ON_
// jumps stay out of the list: a RETURN or an out-of-range selector continues right behind them, so
// that code has to be followed too.
bool endsFlow(Opcode op) {
  switch (op) {
    case Opcode::END:
    case Opcode::GOTO:
    case Opcode::RETURN:
    case Opcode::RETURN_TO:
    case Opcode::RETURN_POPDOWN:
    case Opcode::RESUME:
    case Opcode::RESUME_TO: return true;
    default: return false;
  }
}

// The opcodes met on every path through `body`.
void followCode(const std::vector<uint8_t>& body, std::set<int>& seen, const std::string& name) {
  // Offsets still to be followed; targets go in here while the inner loop keeps to the straight
  // line.
  std::vector<size_t> work = {0};
  std::set<size_t> visited;
  // Operand words are stored low byte first: the bytes 0x34 0x12 give 0x1234.
  auto word = [&](size_t at) { return static_cast<size_t>(body[at] | body[at + 1] << 8); };
  while (!work.empty()) {
    size_t pc = work.back();
    work.pop_back();
    // A failed insert means this offset was already followed, which ends loops and joined paths
    // and so guarantees termination.
    while (pc < body.size() && visited.insert(pc).second) {
      uint8_t code = body[pc];
      ASSERT_TRUE(isOpcode(code)) << name << ": no opcode at " << pc;
      const OpcodeInfo& info = kOpcodes[code];
      seen.insert(code);
      size_t next = pc + 1;
      if (info.operands == OperandKind::Table) {
        // A table is a count byte followed by that many two-byte targets, so a count of 2 takes 1
        // + 2 * 2 = 5 operand bytes.
        int count = body[next];
        for (int i = 0; i < count; ++i) work.push_back(word(next + 1 + 2 * i));
        next += 1 + 2 * count;
      } else {
        if (info.operands == OperandKind::Target) work.push_back(word(next));
        next += operandSize(info.operands);
      }
      ASSERT_LE(next, body.size()) << name << ": instruction cut off at " << pc;
      if (endsFlow(static_cast<Opcode>(code))) break;
      pc = next;
    }
  }
}

TEST(OpcodeCoverage, EveryOpcodeButTheNoOperationsIsEmitted) {
  std::set<int> seen;
  auto sources = basicSources();
  ASSERT_FALSE(sources.empty());
  for (const auto& path : sources) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CompileResult r = compile(text.str());
    ASSERT_TRUE(r.ok()) << path;
    // The six header bytes are dropped because jump targets count from the first instruction.
    std::vector<uint8_t> body(r.program.begin() + 6, r.program.end());
    followCode(body, seen, path.string());
  }
  // The names are gathered first so that one failure lists all the missing opcodes.
  std::string missing;
  for (const auto& op : kOpcodes) {
    bool noOperation = op.mnemonic.starts_with("nop") || op.mnemonic == "noOperation";
    if (!noOperation && !seen.count(op.code)) missing += " " + std::string(op.mnemonic);
  }
  EXPECT_EQ(missing, "") << "opcodes no BASIC source emits";
}

}  // namespace
}  // namespace qv::basic
