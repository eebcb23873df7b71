// The project's BASIC sources, compiled. Every opcode but the no-operations
// is reachable from BASIC: the sources emit each of them somewhere. The code
// is followed from offset 0 through every fall-through, jump, call and
// handler target, so string literals in the pool are never taken for
// instructions. And the text form qvc -S writes assembles to the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "compiler/compiler.h"
#include "kernel/core/opcode_info.h"
#include "tools/lib/assembler.h"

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

// A jump, a return or END; the code after a statement that leaves the program
// (RUN, CHAIN, ...) is still followed, as the sources put more statements there.
bool endsFlow(Opcode op) {
  switch (controlFlow(op)) {
    case ControlFlow::Jump:
    case ControlFlow::Return:
    case ControlFlow::Resume: return true;
    default: return op == Opcode::END;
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

std::string readSource(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OpcodeCoverage, EveryOpcodeButTheNoOperationsIsEmitted) {
  std::set<int> seen;
  auto sources = basicSources();
  ASSERT_FALSE(sources.empty());
  for (const auto& path : sources) {
    CompileResult r = compile(readSource(path));
    ASSERT_TRUE(r.ok()) << path;
    std::vector<uint8_t> body(r.program.begin() + 6, r.program.end());
    followCode(body, seen, path.string());
  }
  std::string missing;
  for (const auto& op : kOpcodes) {
    bool noOperation = op.mnemonic.starts_with("nop") || op.mnemonic == "noOperation";
    if (!noOperation && !seen.count(op.code)) missing += " " + std::string(op.mnemonic);
  }
  EXPECT_EQ(missing, "") << "opcodes no BASIC source emits";
}

// The instruction list is laid out once for the program and written once as
// the text form: the assembler must read the text back to the same bytes,
// with line numbers and without.
TEST(CompiledSources, TheTextFormAssemblesToTheSameProgram) {
  for (const auto& path : basicSources()) {
    for (bool lineNumbers : {true, false}) {
      CompileResult r = compile(readSource(path), {.lineNumbers = lineNumbers});
      ASSERT_TRUE(r.ok()) << path;
      AsmOutput again = assemble(r.assembly, path.string());
      ASSERT_TRUE(again.ok()) << path << ": " << again.errors[0].text();
      EXPECT_EQ(again.program, r.program) << path;
    }
  }
}

}  // namespace
}  // namespace qv::basic
