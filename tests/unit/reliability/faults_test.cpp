// Faults of the host file system seen by a program: a disk that fills up
// mid-write, read-only files and a read-only directory.
#include <signal.h>
#include <sys/resource.h>

#include "tests/unit/as_nobody.h"
#include "tests/unit/dos/services_fixture.h"

namespace qv::test {
namespace {

class Faults : public ServicesTest {};

// A 200-byte block into a file the host lets grow to 100 bytes: the short
// write is error 65535 and the bytes that fitted are there.
TEST_F(Faults, DiskFullIsAShortWrite) {
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 100;
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a signal
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  run(R"(
.var H 0
.var E 1
.var AFTER 2
    push H, "FULL.TXT", 1
    openFile
    assignStatement
    push "0123456789", 20
    replicate
    push H, 0
    writeBlock
    push E
    dosError
    assignStatement
    push "more", H, 300
    writeBlock
    push AFTER
    dosError
    assignStatement
    CLOSE_ALL
    END
)");
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(number(1), -1) << "error 65535, read back as an integer";
  EXPECT_NE(number(2), 0) << "a write wholly beyond the limit fails too";
  EXPECT_EQ(readHost("FULL.TXT").size(), 100u);
}

TEST_F(Faults, ReadOnlyFilesRefuseWrites) {
  writeHost("RO.TXT", "keep");
  run(R"(
.var H 0
.var OPEN 1
.var DEL 2
    push "RO.TXT", 1
    SETATTR
    push H, "RO.TXT", 1
    openFile
    assignStatement
    push OPEN
    dosError
    assignStatement
    push "RO.TXT"
    DELETE
    push DEL
    dosError
    assignStatement
    END
)");
  EXPECT_EQ(number(1), 5);
  EXPECT_EQ(number(2), 5);
  EXPECT_EQ(readHost("RO.TXT"), "keep");
}

// A directory the host user may not write: creating, removing and renaming
// in it are refused.
TEST_F(Faults, ReadOnlyDirectoryRefusesChanges) {
  namespace fs = std::filesystem;
  fs::create_directory(host("RO"));
  writeHost("RO/IN.TXT", "in");
  fs::permissions(base, fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(drive, fs::perms::all);
  fs::permissions(host("RO"),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  auto check = [this] {
    run(R"(
.var H 0
.var MAKE 1
.var DEL 2
.var REN 3
.var SUB 4
    push H, "RO\\NEW.TXT", 1
    openFile
    assignStatement
    push MAKE
    dosError
    assignStatement
    push "RO\\IN.TXT"
    DELETE
    push DEL
    dosError
    assignStatement
    push "RO\\IN.TXT", "RO\\OUT.TXT"
    RENAME
    push REN
    dosError
    assignStatement
    push "RO\\SUB"
    MKDIR
    push SUB
    dosError
    assignStatement
    END
)");
    return number(1) != 0 && number(2) != 0 && number(3) != 0 && number(4) != 0 &&
           readHost("RO/IN.TXT") == "in" && !existsHost("RO/NEW.TXT") && !existsHost("RO/SUB");
  };
  if (::geteuid() != 0) fs::permissions(host("RO"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(asNobody(check));
}

}  // namespace
}  // namespace qv::test
