/*
 * Runs the linker in a temporary directory on the kernels that were built, and compares the files
 * and console text it produces. A linked program is a copy of the kernel with its configuration
 * block patched and the compiled program appended. Names come from the command line or, where one
 * is left out or refused, from scripted answers to the prompts. When the answers run out the input
 * ends, and the linker gives up with status 1. The last case feeds damaged images to the section
 * lookup with which the block is found.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/resident/config_block.h"
#include "linker/elf_sections.h"
#include "linker/linker.h"
#include "tests/unit/temporary_drive.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, so a missing output shows up as a size that
// does not match.
std::vector<uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Collects all output in one string and hands out the answers in order. An empty queue reads as
// the end of input, so a prompt that keeps coming back ends the run instead of hanging it.
class ScriptedConsole : public LinkerConsole {
 public:
  std::string written;
  std::deque<std::string> answers;
  void write(std::string_view text) override { written += text; }
  std::optional<std::string> readLine() override {
    if (answers.empty()) return std::nullopt;
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
};

// Makes the temporary directory current, so that bare names such as "prog" resolve there. TearDown
// goes back to the old directory before the member that owns the temporary one is destroyed.
class LinkerTest : public ::testing::Test {
 protected:
  test::TemporaryDrive temporary{"qvlink_test"};
  const fs::path dir = temporary.path();
  fs::path old;
  const fs::path binaries = QV_BINARY_DIR;
  // Seven bytes: the four letters and the version 6, 0 that the linker accepts, then one byte of
  // program.
  const std::vector<uint8_t> program = {'q', 'V', 'r', 't', 6, 0, 0x00};

  void SetUp() override {
    old = fs::current_path();
    fs::current_path(dir);
    writeFile(dir / "PROG.$QV", program);
  }
  void TearDown() override { fs::current_path(old); }

  // The second field is the directory in which the default kernel is looked for.
  int link(const std::string& line, ScriptedConsole& c) {
    return runLinker({line, binaries.string()}, c);
  }
};

TEST_F(LinkerTest, OutputIsKernelAndProgramPatchedAtTheBlock) {
  for (const char* kernel : {"qvrt", "qvrts"}) {
    for (bool shrink : {false, true}) {
      ScriptedConsole c;
      std::string line = (binaries / kernel).string() + ",prog,out" + (shrink ? " /p" : "");
      ASSERT_EQ(link(line, c), 0) << c.written;
      auto k = readFile(binaries / kernel);
      auto out = readFile(dir / "out.EXE");
      ASSERT_EQ(out.size(), k.size() + program.size());
      EXPECT_TRUE(std::equal(program.begin(), program.end(), out.begin() + k.size()));
      auto block = findSection(k, kConfigSectionName);
      ASSERT_TRUE(block);
      // The block's offset is looked up in the kernel but used in the output, which works because
      // the kernel is copied to the start of the file with nothing moved.
      const uint8_t* b = out.data() + block->offset;
      EXPECT_EQ(b[kConfigAutoRun], 1);
      EXPECT_EQ(b[kConfigLoadFromExe], 1);
      EXPECT_EQ(b[kConfigLockedProgram], 1);
      // Stored low byte first; the program begins right where the kernel's bytes end.
      uint32_t offset = b[kConfigProgramOffset] | b[kConfigProgramOffset + 1] << 8 |
                        b[kConfigProgramOffset + 2] << 16 | b[kConfigProgramOffset + 3] << 24;
      EXPECT_EQ(offset, k.size());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + kConfigCommandBuffer)), "\\out.EXE");
      uint16_t area = b[kConfigProgramAreaSize] | b[kConfigProgramAreaSize + 1] << 8;
      // With /p the area is cut to the program's size less 4, here 7 - 4 = 3; without it the
      // default size stays.
      EXPECT_EQ(area, shrink ? program.size() - 4 : kDefaultProgramAreaSize);
      // Nothing else differs: the command buffer, the three flags, the offset, the area.
      size_t differing = 0;
      for (size_t i = 0; i < k.size(); ++i) differing += k[i] != out[i];
      // An upper bound, since a patched byte may equal the old one. "\out.EXE" with its final NUL
      // takes 9 bytes, so the limit is 16, or 18 with /p.
      EXPECT_LE(differing, 9u + 3 + 4 + (shrink ? 2 : 0));
      for (size_t i = 0; i < k.size(); ++i) {
        if (k[i] != out[i]) {
          EXPECT_TRUE(i >= block->offset && i < block->offset + kConfigBlockSize) << i;
        }
      }
      EXPECT_TRUE(fs::status(dir / "out.EXE").permissions() != fs::perms::none);
      EXPECT_EQ(access((dir / "out.EXE").c_str(), X_OK), 0);
      bool small = std::string(kernel) == "qvrts";
      EXPECT_EQ(
          c.written.find("Linking with Small Version of Run-Time Kernel") != std::string::npos,
          small);
    }
  }
}

TEST_F(LinkerTest, CommandLineForms) {
  // A leading comma takes the default kernel (qvrt beside the linker); spaces
  // separate like commas; names are completed.
  for (const char* line :
       {",prog,out", " , prog , out", "qvrt prog out", "QVRT.EXE,prog.$QV,out."}) {
    // A file left by the previous form would let the check below pass, so both possible names go
    // first.
    fs::remove(dir / "out.EXE");
    fs::remove(dir / "out");
    ScriptedConsole c;
    ASSERT_EQ(link(line, c), 0) << line << ": " << c.written;
    EXPECT_TRUE(fs::exists(dir / "out.EXE") || fs::exists(dir / "out")) << line;
    EXPECT_EQ(c.written.find("Enter"), std::string::npos) << line;
  }
}

TEST_F(LinkerTest, PromptsAndRefusals) {
  writeFile(dir / "OLD.$QV", {'q', 'V', 'r', 't', 5, 0});
  writeFile(dir / "BAD.$QV", {'n', 'o', 'p', 'e', 6, 0});
  ScriptedConsole c;
  // The empty answer takes the default kernel. The next three are refused one by one, each
  // bringing the program prompt back, before "prog" and "out" are accepted.
  c.answers = {"", "missing", "old", "bad", "prog", "out"};
  ASSERT_EQ(link("", c), 0) << c.written;
  const char* expected[] = {
      "Quorvale Linker Version 3.01\r\n",
      "Enter kernel EXE file name [QVRT.EXE] > ",
      "Enter compiled program file name [.$QV] > ",
      "File [missing.$QV] not found.\r\n",
      "Incorrect version of compiled program [old.$QV], re-compile with QVC ver 3.01\r\n",
      "Invalid compiled program file [bad.$QV]\r\n",
      "Enter executable file name [.EXE] > ",
  };
  size_t at = 0;
  for (const char* e : expected) {
    size_t found = c.written.find(e, at);
    ASSERT_NE(found, std::string::npos) << "missing \"" << e << "\" in:\n" << c.written;
    // Each search starts where the last text was found, so the messages must come in this order.
    at = found;
  }
  EXPECT_TRUE(fs::exists(dir / "out.EXE"));
}

TEST_F(LinkerTest, RelinkingAndBadOptionsAreRefused) {
  ScriptedConsole first;
  ASSERT_EQ(link(",prog,linked", first), 0);
  ScriptedConsole again;
  // An executable that already carries a program cannot serve as a kernel.
  EXPECT_EQ(link("linked.EXE,prog,twice", again), 1);  // refused, then the input ends
  EXPECT_NE(again.written.find("Invalid kernel EXE file [linked.EXE]"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "twice.EXE"));

  ScriptedConsole option;
  // A bad option ends the run with status 2, not the 1 of an input that ends, and is reported in
  // upper case.
  EXPECT_EQ(link(",prog,out /x", option), 2);
  EXPECT_NE(option.written.find("Invalid command line option: /X"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out.EXE"));

  ScriptedConsole same;
  same.answers = {};
  // The output may not be the program file itself; the file must keep its bytes after the refusal.
  EXPECT_EQ(link(",prog,PROG.$QV", same), 1);
  EXPECT_NE(same.written.find("must differ"), std::string::npos);
  EXPECT_EQ(readFile(dir / "PROG.$QV"), program);
}

TEST_F(LinkerTest, ANameInAMissingDirectoryIsAnInvalidPath) {
  writeFile(dir / "plain", {1});
  // Each of the three names, in a directory that does not exist and through a
  // regular file; the prompt then comes again and takes a good name.
  for (const char* bad : {"nodir/kk", "plain/kk"}) {
    for (int field = 0; field < 3; ++field) {
      std::string names[3] = {"qvrt", "prog", "out"};
      names[field] = bad;
      const char* good[3] = {"qvrt", "prog", "out"};
      ScriptedConsole c;
      // One answer is enough because the two good names from the command line are kept; a second
      // prompt would meet the end of input and fail the link.
      c.answers = {good[field]};
      EXPECT_EQ(link(names[0] + "," + names[1] + "," + names[2], c), 0) << c.written;
      EXPECT_NE(c.written.find("Invalid path specifier\r\nEnter"), std::string::npos)
          << bad << " as field " << field << ":\n"
          << c.written;
      // A bad directory must not be reported as a missing file.
      EXPECT_EQ(c.written.find("not found"), std::string::npos) << c.written;
      fs::remove(dir / "out.EXE");
    }
  }
}

TEST_F(LinkerTest, AnOutputDifferingOnlyInCaseIsReplaced) {
  writeFile(dir / "OUT.EXE", {1, 2, 3});
  ScriptedConsole c;
  ASSERT_EQ(link(",prog,out", c), 0) << c.written;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The old OUT.EXE must be gone, not left beside the new file; its 3 bytes tell the old contents
  // from the new.
  EXPECT_EQ(names, (std::vector<std::string>{"PROG.$QV", "out.EXE"}));
  EXPECT_GT(fs::file_size(dir / "out.EXE"), 3u);
}

TEST(ElfSections, RejectsMalformedImages) {
  // The ELF magic alone, too short to hold a header.
  std::vector<uint8_t> tiny = {0x7F, 'E', 'L', 'F'};
  EXPECT_FALSE(findSection(tiny, ".qvconfig"));
  auto kernel = readFile(fs::path(QV_BINARY_DIR) / "qvrt");
  ASSERT_TRUE(findSection(kernel, ".qvconfig"));
  // Cut anywhere, or with its section table pointing past the end: no crash, no section.
  for (size_t cut : {size_t{64}, kernel.size() / 2, kernel.size() - 1}) {
    // Cuts that leave 64 bytes, just a 64-bit ELF header, then half the file, then all but its
    // last byte.
    std::vector<uint8_t> part(kernel.begin(), kernel.begin() + static_cast<long>(cut));
    EXPECT_FALSE(findSection(part, ".qvconfig")) << cut;
  }
  auto broken = kernel;
  // The offset is an eight-byte little-endian field at 0x28, so byte 7 is its highest.
  broken[0x28 + 7] = 0x7F;  // section header offset far beyond the file
  EXPECT_FALSE(findSection(broken, ".qvconfig"));
}

}  // namespace
}  // namespace qv
