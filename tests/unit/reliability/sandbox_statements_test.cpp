// The names that try to leave the mapped drive, through every file statement
// and query of a program: each gets a DOS error (or a run-time error, or the
// query's "none" answer), and nothing outside the drive is created, read or
// changed.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/dos/services_fixture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A name as an assembler string literal.
std::string literal(const std::string& name) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "\"";
}

// Every path under `root` with its size and contents.
std::string listing(const std::string& root) {
  std::string out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    out += e.path().string() + "\n";
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      out += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
    }
  }
  return out;
}

class SandboxStatements : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    outside = base + "/outside";
    fs::create_directory(outside);
    std::ofstream(outside + "/SECRET.TXT") << "secret";
    std::ofstream(outside + "/PROG.$QV", std::ios::binary) << std::string("qVrt\x06\x00\x01", 7);
    writeHost("README.TXT", "inside");
    fs::create_directory(drive + "/A");
    fs::create_directory_symlink("/", drive + "/TOROOT");
    fs::create_symlink(outside + "/SECRET.TXT", drive + "/TOSECRET.TXT");
    fs::create_symlink("../outside/SECRET.TXT", drive + "/RELATIVE.TXT");
    fs::create_directory_symlink(outside, drive + "/A/UP");
    fs::create_symlink(outside + "/PROG.$QV", drive + "/PROG.$QV");
  }

  // Runs `statement` ($NAME in it replaced by the literal of `name`) and then
  // keeps the DOS error word in variable 9; true when an error was reported.
  bool refused(const std::string& statement, const std::string& name) {
    std::string body = statement;
    for (size_t at; (at = body.find("$NAME")) != std::string::npos;)
      body.replace(at, 5, literal(name));
    const std::vector<uint8_t> file = programFile(".var H 8\n.var E 9\n.var Q 10\n" + body +
                                                  "\npush E\ndosError\nassignStatement\nEND\n");
    if (file.size() < 6) return false;
    runBody(k, std::span<const uint8_t>(file).subspan(6), file[5]);
    if (k.errorCode != 0) return true;
    return number(9) != 0;
  }

  std::string outside;
};

const std::vector<std::string> kEscapes = {
    "..\\outside\\SECRET.TXT",
    "C:\\..\\..\\outside\\SECRET.TXT",
    "\\..\\OUTSIDE\\SECRET.TXT",
    "A\\..\\..\\outside\\SECRET.TXT",
    "A/../../outside/SECRET.TXT",
    "/etc/passwd",
    "\\etc\\passwd",
    "C:/etc/hostname",
    "TOROOT\\ETC\\PASSWD",
    "TOSECRET.TXT",
    "RELATIVE.TXT",
    "A\\UP\\SECRET.TXT",
    "A\\UP",
    "PROG.$QV",
    "\\proc\\self\\root\\etc\\passwd",
    "caf\xE9.txt",
    "\xC3\xA9\\..\\..\\outside\\SECRET.TXT",
    "a\x01.txt",
    "a\tb",
    "AUX\\..\\..\\outside\\SECRET.TXT",
    "NUL\\..\\..\\outside\\SECRET.TXT",
    std::string(140, 'A'),
    "A\\" + std::string(200, 'B') + "\\..\\..\\..\\outside\\SECRET.TXT",
};

TEST_F(SandboxStatements, StatementsRefuseEveryEscape) {
  const char* statements[] = {
      "push H, $NAME, 0\nopenFile\nassignStatement",
      "push H, $NAME, 2\nopenFile\nassignStatement",
      "push $NAME\nDELETE",
      "push $NAME, \"X.TXT\"\nCOPY",
      "push \"README.TXT\", $NAME\nCOPY",
      "push $NAME, \"X.TXT\"\nRENAME",
      "push \"README.TXT\", $NAME\nRENAME",
      "push $NAME\nMKDIR",
      "push $NAME\nCHDIR",
      "push $NAME\nRMDIR",
      "push $NAME, 1\nSETATTR",
      "push $NAME\nLOAD",
      "push $NAME\nCHAIN",
  };
  // The same statements reach the drive's own files.
  EXPECT_FALSE(refused("push H, $NAME, 0\nopenFile\nassignStatement", "A\\..\\README.TXT"));
  EXPECT_FALSE(refused("push $NAME, \"X.TXT\"\nCOPY", "README.TXT"));
  const std::string before = listing(outside);
  for (const char* s : statements) {
    for (const std::string& name : kEscapes) {
      EXPECT_TRUE(refused(s, name)) << s << " with " << literal(name);
    }
  }
  // The program name completed to the link that points out.
  EXPECT_TRUE(refused("push $NAME\nLOAD", "PROG"));
  EXPECT_TRUE(refused("push $NAME\nCHAIN", "PROG"));
  EXPECT_EQ(listing(outside), before);
  EXPECT_EQ(readHost("README.TXT"), "inside");
}

// Writing through a handle that an escape did not open reaches nothing.
TEST_F(SandboxStatements, WritesThroughARefusedOpenReachNothing) {
  const std::string before = listing(outside);
  for (const std::string& name : kEscapes) {
    EXPECT_TRUE(
        refused("push H, $NAME, 1\nopenFile\nassignStatement\n"
                "push \"stolen\", H, 0\nwriteBlock\n"
                "push H, 0\nsaveVariables",
                name))
        << literal(name);
  }
  EXPECT_EQ(listing(outside), before);
}

// The queries answer "none" and the search finds nothing outside.
TEST_F(SandboxStatements, QueriesAnswerNone) {
  for (const std::string& name : kEscapes) {
    for (const char* query : {"fileSize", "fileDate", "fileTime"}) {
      refused(std::string("push Q, $NAME\n") + query + "\nassignStatement", name);
      EXPECT_EQ(number(10), -1) << query << " of " << literal(name);
    }
    refused("push Q, $NAME\nfileAttributes\nassignStatement", name);
    refused("push $NAME, 0x16\nFINDFIRST\npush Q\nnextDirectoryEntry\nassignStatement", name);
    const std::string found = text(10);
    EXPECT_TRUE(found == "" || found == "TOROOT" || found == "UP" || found == "A")
        << literal(name) << " found " << found;
  }
}

}  // namespace
}  // namespace qv::test
