// The loader over the virtual PC's DOS: INT 0x21 open, seek, read and close on
// drive C: mapped to a host directory.
#include "tests/unit/dos/services_fixture.h"

namespace qv::test {
namespace {

// Runs the loader against the DOS services of the virtual PC, so names, seeks and error codes pass
// through the real interrupt path instead of a fake.
class ProgramLoadDosTest : public ServicesTest {
 protected:
  void writeProgram(const std::string& name, std::string_view source, size_t padding = 0) {
    const std::vector<uint8_t> file = programFile(source);
    // The padding stands for the kernel bytes in front of a linked program; zero gives a plain
    // program file.
    writeHost(name, std::string(padding, 'x') + std::string(file.begin(), file.end()));
  }
  void prompt(std::string_view line) {
    k.config.setCommand(line);
    runEntry(k);
  }
};

TEST_F(ProgramLoadDosTest, PromptLoadsAndRunsAFileFromTheDrive) {
  writeProgram("CALC.$QV", "push #0, 42\nassignStatement\nEND");
  prompt("r calc");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(number(0), 42);
  EXPECT_EQ(k.dos.errorWord, 0);

  prompt("r missing");
  EXPECT_EQ(k.errorCode, err::kFileNotFound);
  EXPECT_EQ(k.dos.errorWord, dos::kFileNotFound);
}

TEST_F(ProgramLoadDosTest, ChainThroughDos) {
  writeProgram("NEXT.$QV", "push #1, 7\nassignStatement\nEND");
  // The name lacks its extension, so the chain also depends on the loader completing it to
  // NEXT.$QV.
  run("push \"next\"\nCHAIN\nEND");
  EXPECT_EQ(number(1), 7);
}

TEST_F(ProgramLoadDosTest, LinkedKernelFindsItsProgramAfterTheKernelBytes) {
  writeProgram("APP.EXE", "push #0, 5\nassignStatement\nEND", 1000);
  k.config.loadFromExe = 1;
  k.config.lockedProgram = 1;
  // Must equal the padding written above, or the loader would not find the header.
  k.config.programOffset = 1000;
  k.config.setCommand("\\APP.EXE");
  runEntry(k);
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(number(0), 5);

  // The successful run cleared the flag, so it is set again before trying a name that exists in
  // neither directory.
  k.config.loadFromExe = 1;
  k.config.setCommand("\\GONE.EXE");
  runEntry(k);
  EXPECT_TRUE(k.program.terminate);
  EXPECT_EQ(k.dos.output, "Cannot find EXE file in current or root directory\n");
}

}  // namespace
}  // namespace qv::test
