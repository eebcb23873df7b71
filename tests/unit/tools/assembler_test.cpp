#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kernel/core/opcode_info.h"
#include "tools/lib/assembler.h"
#include "tools/lib/disassembler.h"

namespace qv {
namespace {

std::vector<uint8_t> body(const AsmOutput& out) {
  return std::vector<uint8_t>(out.program.begin() + 6, out.program.end());
}

std::vector<uint8_t> assembleBody(const std::string& source) {
  AsmOutput out = assemble(source);
  EXPECT_TRUE(out.ok()) << (out.errors.empty() ? "" : out.errors[0].text());
  return out.ok() ? body(out) : std::vector<uint8_t>{};
}

// Reassembling the disassembly of `file` must give `file` again.
void expectRoundTrip(const std::vector<uint8_t>& file) {
  std::string text = disassemble(file);
  AsmOutput again = assemble(text, "disassembly");
  ASSERT_TRUE(again.ok()) << again.errors[0].text() << "\n" << text;
  EXPECT_EQ(again.program, file) << text;
}

// A program that uses every opcode once, with operands of each kind.
std::string everyOpcode() {
  std::string s = ".common 3\nstart:\n";
  for (const auto& op : kOpcodes) {
    s += "    " + std::string(op.mnemonic);
    switch (op.operands) {
      case OperandKind::None: break;
      case OperandKind::Byte: s += " 200"; break;
      case OperandKind::Int16: s += " -12345"; break;
      case OperandKind::Real: s += " 3.141592653589793"; break;
      case OperandKind::Var: s += " 219"; break;
      case OperandKind::String: s += " \"text\""; break;
      case OperandKind::Word: s += " 65535"; break;
      case OperandKind::Target: s += " start"; break;
      case OperandKind::Table: s += " start, start, start"; break;
    }
    s += "\n";
  }
  return s;
}

TEST(Assembler, EveryOpcodeAssemblesAndRoundTrips) {
  AsmOutput out = assemble(everyOpcode());
  ASSERT_TRUE(out.ok()) << out.errors[0].text();
  EXPECT_EQ(std::string(out.program.begin(), out.program.begin() + 6), std::string("qVrt\x06\x03"));
  // Walk the body: every opcode appears once, in order, with its operand bytes.
  std::vector<uint8_t> b = body(out);
  size_t pos = 0;
  for (const auto& op : kOpcodes) {
    ASSERT_LT(pos, b.size());
    ASSERT_EQ(b[pos], op.code) << op.mnemonic;
    pos += 1 + operandSize(op.operands) + (op.operands == OperandKind::Table ? 6 : 0);
  }
  // What follows the code is the pooled literal "text".
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + pos, b.end()),
            (std::vector<uint8_t>{4, 't', 'e', 'x', 't'}));
  expectRoundTrip(out.program);
}

TEST(Assembler, PushChoosesTheShortestEncoding) {
  struct Case {
    const char* value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"0", {0x14}},
      {"9", {0x1D}},
      {"10", {0x1E, 10}},
      {"255", {0x1E, 255}},
      {"256", {0x1F, 0x00, 0x01}},
      {"-1", {0x1F, 0xFF, 0xFF}},
      {"32767", {0x1F, 0xFF, 0x7F}},
      {"-32768", {0x1F, 0x00, 0x80}},
      {"32768", {0x20, 0, 0, 0, 0, 0, 0, 0xE0, 0x40}},
      {"1.5", {0x20, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"'A'", {0x1E, 65}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(assembleBody(std::string("push ") + c.value), c.bytes) << c.value;
}

TEST(Assembler, ForLoopFollowsTheCompiledForm) {
  // reference, FOR variable, initial, assign, limit, FOR limit, step, FOR step exit;
  // body; NEXT body; exit.
  auto b = assembleBody(
      ".var I 7\n"
      "FOR I = 1 TO 5\n"
      "  EXIT_FOR\n"
      "NEXT\n"
      "END\n");
  std::vector<uint8_t> expected = {0x21, 7,    0x28, 0x15, 0x29, 0x19,
                                   0x2A, 0x15, 0x2B, 0x11, 0x00,  // exit address 0x11
                                   0xDF, 0x11, 0x00,              // body at 0x0B: EXIT FOR
                                   0xA3, 0x0B, 0x00,              // NEXT body
                                   0x00};                         // exit: END
  EXPECT_EQ(b, expected);
  // EXIT FOR finds its loop by the word just before its target: NEXT's operand.
  EXPECT_EQ(b[0x11 - 2] | (b[0x11 - 1] << 8), 0x0B);
}

TEST(Assembler, StringsAndTablesAndLabels) {
  auto b = assembleBody(
      "top: ON_GOSUB top, there\n"
      "there: push \"a\\\"b\\x01\", \"a\\\"b\\x01\"\n"  // one pooled copy for both
      "  .text \"\"\n");
  std::vector<uint8_t> expected = {0xCC, 2,  0, 0,    6,  0,  //
                                   0x23, 13, 0, 0x23, 13, 0, 0, 4, 'a', '"', 'b', 1};
  EXPECT_EQ(b, expected);
}

TEST(Assembler, ReportsErrorsWithFileAndLine) {
  struct Case {
    const char* source;
    int line;
    const char* message;
  } cases[] = {
      {"END\nfrobnicate\n", 2, "unknown mnemonic"},
      {"GOTO nowhere\n", 1, "undefined label 'nowhere'"},
      {"x: END\nx: END\n", 2, "defined twice"},
      {"pushByte 256\n", 1, "byte"},
      {"END 3\n", 1, "takes no operand"},
      {".var I 1\nFOR I = 1 TO 2\n", 2, "FOR without NEXT"},
      {"NEXT\n", 1, "NEXT without FOR"},
      {"pushVariable J\n", 1, "unknown variable"},
      {"push \"unterminated\n", 1, "unterminated"},
      {".common 300\n", 1, ".common"},
  };
  for (const auto& c : cases) {
    AsmOutput out = assemble(c.source, "prog.qvs");
    ASSERT_FALSE(out.ok()) << c.source;
    EXPECT_EQ(out.errors[0].line, c.line) << c.source;
    EXPECT_NE(out.errors[0].text().find("prog.qvs:" + std::to_string(c.line) + ": "),
              std::string::npos);
    EXPECT_NE(out.errors[0].message.find(c.message), std::string::npos) << out.errors[0].message;
  }
}

TEST(Disassembler, AnyBytesRoundTrip) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> file(rng() % 200);
    for (auto& byte : file) byte = rng() & 0xFF;
    // Half of them with a valid header, so the body is decoded as code.
    if (round % 2 && file.size() >= 6) {
      file[0] = 'q', file[1] = 'V', file[2] = 'r', file[3] = 't', file[4] = 6;
    }
    expectRoundTrip(file);
  }
}

TEST(Disassembler, OddFilesRoundTrip) {
  std::vector<std::vector<uint8_t>> files = {
      {},
      {'q', 'V', 'r'},                                     // truncated header
      {'q', 'V', 'r', 't', 6},                             // header without common count
      {'q', 'V', 'r', 't', 7, 0, 0x00},                    // another version
      {'q', 'V', 'r', 't', 6, 0},                          // empty body
      {'q', 'V', 'r', 't', 6, 0, 0x8F, 0xFF, 0xFF},        // jump past the end
      {'q', 'V', 'r', 't', 6, 0, 0x20, 1, 2, 3},           // truncated real
      {'q', 'V', 'r', 't', 6, 0, 0xCB, 5, 0, 0},           // truncated table
      {'q', 'V', 'r', 't', 6, 0, 0x23, 3, 0, 9, 'a'},      // literal running past the end
      {'q', 'V', 'r', 't', 6, 0, 0x23, 1, 0, 0xEC, 0xFF},  // literal inside the instruction
  };
  for (const auto& f : files) expectRoundTrip(f);
  // Reals of every shape keep their bits.
  for (uint64_t bits : {0x8000000000000000ull, 0x7FF0000000000000ull, 0x7FF8000000000001ull,
                        0x0000000000000001ull, 0x3FB999999999999Aull}) {
    std::vector<uint8_t> f = {'q', 'V', 'r', 't', 6, 0, 0x20};
    for (int i = 0; i < 8; ++i) f.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    expectRoundTrip(f);
  }
}

TEST(Disassembler, ShowsLabelsAndTexts) {
  AsmOutput out = assemble("loop: push \"hi\"\n  GOTO loop\n");
  ASSERT_TRUE(out.ok());
  std::string text = disassemble(out.program);
  EXPECT_NE(text.find("L_0000:"), std::string::npos) << text;
  EXPECT_NE(text.find("GOTO L_0000"), std::string::npos) << text;
  EXPECT_NE(text.find(".text \"hi\""), std::string::npos) << text;
  EXPECT_NE(text.find("stringLiteral S_0006"), std::string::npos) << text;
}

}  // namespace
}  // namespace qv
