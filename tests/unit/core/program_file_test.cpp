/*
 * Drives the program loader from the prompt, from the LOAD and CHAIN statements and from a program
 * appended to an executable. A fake DOS holds files by name, records the names opened and can be
 * told to fail a read or a seek. Each test puts files there, starts the kernel with runEntry or
 * run, and then looks at the error code, the DOS error word, the program size and the variables. A
 * second fixture sets the kernel up to load its own program on the first activation.
 */
#include "core_fixture.h"

#include <algorithm>

namespace qv::test {
namespace {

// Builds the six bytes in front of each program body: four signature bytes, the version and the
// number of common variables. The loader accepts only version 6.
std::vector<uint8_t> header(uint8_t version = 6, uint8_t common = 0) {
  return {'q', 'V', 'r', 't', version, common};
}

class ProgramFileTest : public CoreTest {
 protected:
  FakeDos dos{mem};

  void SetUp() override { k.dos.files = &dos; }

  // Runs the prompt line `line`.
  void prompt(std::string_view line) {
    // runEntry takes its command from the configuration, so the line has to be set first.
    k.config.setCommand(line);
    runEntry(k);
  }
  void addProgram(const std::string& name, std::string_view source) {
    dos.files[name] = programFile(source);
  }
};
TEST_F(ProgramFileTest, HeaderChecks) {
  struct Case {
    std::vector<uint8_t> file;
    uint16_t error;
  };
  // The extra byte gives a body of length 1, so this case also shows a nonzero endOffset.
  std::vector<uint8_t> common255 = header(6, 255);
  common255.push_back(0x00);
  const Case cases[] = {
      {header(), 0},
      {common255, 0},
      {{'q', 'V', 'r', 't', 6}, err::kInvalidProgramFile},
      {{'q', 'v', 'r', 't', 6, 0}, err::kInvalidProgramFile},
      {header(5), err::kInvalidProgramFile},
      {header(7), err::kInvalidProgramFile},
  };
  for (const auto& c : cases) {
    dos.files["P.$QV"] = c.file;
    prompt("l p.$QV");
    EXPECT_EQ(k.errorCode, c.error);
    // endOffset counts the body without the six header bytes: the 7-byte file gives 1, a bare
    // header gives 0, and so does a rejected file.
    EXPECT_EQ(k.program.endOffset, c.file.size() > 6 && c.error == 0 ? c.file.size() - 6 : 0);
    EXPECT_EQ(k.dos.errorWord, 0);
    EXPECT_EQ(dos.openCount, 0) << "the file is closed on every path";
  }
  // The last case of the loop was rejected, so the good file is loaded again before its common
  // count is read.
  dos.files["P.$QV"] = common255;
  prompt("l p.$QV");
  EXPECT_EQ(k.program.commonCount, 255);
}

TEST_F(ProgramFileTest, EmptyProgramRunsNothing) {
  dos.files["EMPTY.$QV"] = header();
  prompt("r EMPTY");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(k.program.endOffset, 0);
  EXPECT_FALSE(k.interp.running);
}

TEST_F(ProgramFileTest, BodyUpToTheProgramAreaSize) {
  // The limit applies to the body alone: a file of 106 bytes just fits an area of 100.
  k.config.programAreaSize = 100;
  // Built at its full size (resizing a 6-byte vector trips a false GCC 12
  // -Warray-bounds at -O3).
  std::vector<uint8_t> file(6 + 100, 0x11);
  const std::vector<uint8_t> head = header();
  std::copy(head.begin(), head.end(), file.begin());
  file.back() = 0x00;
  dos.files["FULL.$QV"] = file;
  prompt("r FULL");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(k.program.endOffset, 100);

  // Moving the final zero byte up by one makes the body 101 bytes, one too many.
  file.back() = 0x11;
  file.push_back(0x00);
  dos.files["FULL.$QV"] = file;
  prompt("r FULL");
  EXPECT_EQ(k.errorCode, err::kProgramTooLarge);
  EXPECT_EQ(k.program.endOffset, 0);
  EXPECT_EQ(k.dos.errorWord, 0);
}

TEST_F(ProgramFileTest, DosFailuresSetTheErrorWord) {
  prompt("r MISSING");
  EXPECT_EQ(k.errorCode, err::kFileNotFound);
  // errorCode holds the kernel's own number for the failure, while errorWord keeps the code that
  // DOS returned.
  EXPECT_EQ(k.dos.errorWord, dos::kFileNotFound);

  dos.files["P.$QV"] = header();
  dos.failRead = 5;
  prompt("r P");
  EXPECT_EQ(k.errorCode, err::kDiskError);
  EXPECT_EQ(k.dos.errorWord, 5);
  // The file was opened before the read failed, so it must be closed on this path too.
  EXPECT_EQ(dos.openCount, 0);
  dos.failRead = 0;

  // A later successful load clears the word.
  prompt("l P");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(k.dos.errorWord, 0);
}

TEST_F(ProgramFileTest, PromptCommands) {
  addProgram("CALC.$QV", "push #0, 42\nassignStatement\nEND");
  struct Case {
    std::string_view line;
    uint16_t error;
    bool ran;
  };
  // The command letter works in either case, and blanks before the name are optional. A path that
  // ends in a backslash has no file name, and neither does "l" followed only by blanks.
  const Case cases[] = {
      {"R calc", 0, true},
      {"rcalc", 0, true},
      {"r   calc", 0, true},
      {"l calc", 0, false},
      {"L CALC.$QV", 0, false},
      {"", 0, false},
      {"l", err::kInvalidFileName, false},
      {"l   ", err::kInvalidFileName, false},
      {"x calc", err::kInvalidOperation, false},
      {"1", err::kInvalidOperation, false},
      {"r calc\\", err::kInvalidFileName, false},
  };
  for (const auto& c : cases) {
    // Variables are wiped before each line, so a filled slot 0 proves that this very line ran the
    // program and not an earlier one.
    wipeVariables(k);
    prompt(c.line);
    EXPECT_EQ(k.errorCode, c.error) << c.line;
    EXPECT_EQ(slotOf(k, 0) != 0, c.ran) << c.line;
    if (c.ran) {
      EXPECT_EQ(integerOf(0), 42) << c.line;
    }
  }
  // r alone runs the program in memory.
  prompt("l calc");
  // Wiping the variables leaves the loaded program in place, so r can still run it.
  wipeVariables(k);
  prompt("r");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), 42);
  prompt("r     ");  // the command buffer of a plain kernel
  EXPECT_EQ(integerOf(0), 42);
}

TEST_F(ProgramFileTest, FileNameCompletion) {
  // Only a dot after the last backslash counts as an extension, so "dir.x\calc" is still
  // completed. A trailing dot suppresses the completion and is itself removed, which turns "."
  // into an empty name.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"calc", "calc.$QV"},
      {"calc.", "calc"},
      {"calc.bas", "calc.bas"},
      {"dir.x\\calc", "dir.x\\calc.$QV"},
      {"a:\\dir\\calc", "a:\\dir\\calc.$QV"},
      {".", ""},
  };
  for (const auto& [typed, opened] : cases) {
    dos.opened.clear();
    prompt("l " + std::string(typed));
    // None of these files exist, but the fake records each attempt, so the completed name can be
    // checked without a program.
    ASSERT_EQ(dos.opened.size(), 1u) << typed;
    EXPECT_EQ(dos.opened[0], opened);
  }
}

TEST_F(ProgramFileTest, LoadStatementStopsTheProgramAndItsErrorsAreNotTrapped) {
  addProgram("NEXT.$QV", "push #1, 2\nassignStatement\nEND");
  // LOAD replaces the running program, so the assignment to variable 0 after it must not happen.
  run("ON_ERROR_GOTO h\npush \"next\"\nLOAD\npush #0, 1\nassignStatement\nEND\nh:\nRESUME_TO 0");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_FALSE(k.interp.running);
  EXPECT_EQ(k.program.endOffset, dos.files["NEXT.$QV"].size() - 6);
  EXPECT_EQ(slotOf(k, 0), 0);

  run("ON_ERROR_GOTO h\npush \"gone\"\nLOAD\nEND\nh:\nRESUME_TO 0");
  EXPECT_EQ(k.errorCode, err::kFileNotFound);
  // The old program is already gone when the open fails, so its handler has nothing to run in and
  // the error stays set.
  EXPECT_EQ(k.program.endOffset, 0);
}

TEST_F(ProgramFileTest, FileNameErrorsOfLoadCanBeTrapped) {
  // An empty name is rejected while the old program is still in memory, so the handler at h runs
  // and stores the error number in E.
  run(".var E 0\nON_ERROR_GOTO h\npush \"\"\nLOAD\nEND\nh:\npush E\nerrorNumber\nassignStatement\n"
      "RESUME_TO done\ndone:\nEND");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), err::kInvalidFileName);
}

TEST_F(ProgramFileTest, ChainRunsTheNextProgramWithVariablesCleared) {
  // B receives whatever A holds when the second program starts; a surviving 5 would show up in B.
  addProgram("SECOND.$QV", ".var A 0\n.var B 1\npush B, A\nassignStatement\nEND");
  int closes = 0;
  k.dos.closeAll = [&](Kernel&) { ++closes; };
  run(".var A 0\npush A, 5\nassignStatement\npush \"second\"\nCHAIN\nEND");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(textOf(1), "");  // A was cleared before the second program ran
  EXPECT_EQ(closes, 4);      // RUN, the load, the second RUN, END

  run("ON_ERROR_GOTO h\npush \"none\"\nCHAIN\nEND\nh:\nRESUME_TO 0");
  EXPECT_EQ(k.errorCode, err::kFileNotFound);
}

TEST_F(ProgramFileTest, KeepingChainKeepsTheCommonVariablesAndOpenFiles) {
  // With one common variable, A in slot 0 survives and C becomes 41 + 1 = 42, while B in slot 1 is
  // deleted.
  addProgram("PART2.$QV", R"(
    .common 1
    .var A 0
    .var B 1
    .var C 2
    push C, A, 1
    add
    assignStatement
    END
  )");
  int closes = 0;
  k.dos.closeAll = [&](Kernel&) { ++closes; };
  run(R"(
    .common 1
    .var A 0
    .var B 1
    push A, 41
    assignStatement
    push B, 7
    assignStatement
    push "part2"
    CHAIN_KEEPING
    END
  )");
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(closes, 2);  // the first RUN and the final END; none for the chain
  EXPECT_EQ(integerOf(0), 41);
  EXPECT_EQ(slotOf(k, 1), 0);  // deleted: at or above the common count
  EXPECT_EQ(integerOf(2), 42);
  // Keeping applies to this one chain; the mode is off again afterwards.
  EXPECT_FALSE(k.program.keepMode);
  EXPECT_EQ(k.program.commonCount, 1);
}

// Sets up a kernel with its program appended to its own executable. The command holds the path of
// that executable instead of a prompt line, and programOffset must equal the 40 filler bytes that
// linkedExe puts in front of the program.
class LinkedKernelTest : public ProgramFileTest {
 protected:
  void SetUp() override {
    ProgramFileTest::SetUp();
    k.config.loadFromExe = 1;
    k.config.lockedProgram = 1;
    k.config.autoRun = 1;
    k.config.programOffset = 40;
    k.config.setCommand("\\APP.EXE");
  }
  std::vector<uint8_t> linkedExe(std::string_view source) {
    std::vector<uint8_t> exe(40, 0xEE);
    const std::vector<uint8_t> program = programFile(source);
    exe.insert(exe.end(), program.begin(), program.end());
    return exe;
  }
};
TEST_F(LinkedKernelTest, FirstActivationRunsTheOwnProgramThenIgnoresThePrompt) {
  dos.files["APP.EXE"] = linkedExe("push #0, 3\nassignStatement\nEND");
  runEntry(k);
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), 3);
  // The first activation uses up the flag, so later ones do not load from the executable again.
  EXPECT_EQ(k.config.loadFromExe, 0);
  EXPECT_EQ(dos.opened, std::vector<std::string>{"APP.EXE"});

  addProgram("OTHER.$QV", "push #0, 9\nassignStatement\nEND");
  prompt("r other");
  EXPECT_EQ(k.errorCode, 0);
  // Still one open: the locked kernel ignores the line without raising an error.
  EXPECT_TRUE(dos.opened.size() == 1);
}

TEST_F(LinkedKernelTest, RetriesInTheRootDirectory) {
  dos.files["\\APP.EXE"] = linkedExe("push #0, 4\nassignStatement\nEND");
  runEntry(k);
  EXPECT_EQ(k.errorCode, 0);
  EXPECT_EQ(integerOf(0), 4);
  // The bare name is tried in the current directory first, then the path with the root backslash.
  EXPECT_EQ(dos.opened, (std::vector<std::string>{"APP.EXE", "\\APP.EXE"}));
  EXPECT_FALSE(k.program.terminate);
}

TEST_F(LinkedKernelTest, RenamedExeCannotFindItself) {
  // The name comes from the command, not from a directory search, so a program under another name
  // is not found.
  dos.files["RENAMED.EXE"] = linkedExe("END");
  runEntry(k);
  EXPECT_TRUE(k.program.terminate);
  EXPECT_EQ(k.dos.output, "Cannot find EXE file in current or root directory\n");
  EXPECT_EQ(k.errorCode, 0);
}

TEST_F(LinkedKernelTest, SeekFailureIsADiskErrorAndTooLargeIsReportedAtOnce) {
  dos.files["APP.EXE"] = linkedExe("END");
  // The file exists in both places, so the failing seek is the only reason for the attempts to
  // fail.
  dos.files["\\APP.EXE"] = linkedExe("END");
  dos.failSeek = 25;
  runEntry(k);
  EXPECT_TRUE(k.program.terminate);  // both attempts failed with error 26
  EXPECT_EQ(k.dos.errorWord, 25);

  k.program.terminate = false;
  k.config.loadFromExe = 1;
  dos.failSeek = 0;
  k.config.programAreaSize = 2;
  dos.files["APP.EXE"] = linkedExe("push #0, 1\nassignStatement\nEND");
  dos.opened.clear();
  runEntry(k);
  EXPECT_EQ(k.errorCode, err::kProgramTooLarge);
  EXPECT_EQ(k.config.loadFromExe, 0);
  // A program that is too large ends the search at once; the copy in the root directory is not
  // tried.
  EXPECT_EQ(dos.opened.size(), 1u);
  EXPECT_FALSE(k.program.terminate);
}

}  // namespace
}  // namespace qv::test
