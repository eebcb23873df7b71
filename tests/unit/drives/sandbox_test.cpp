// No DOS path reaches outside the mapped directory, whatever it holds: each
// escape is refused with a DOS error, through openat2 and through the
// name-by-name walk, and nothing outside is created, read or changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "host/drives/beneath.h"
#include "unit/drives/drive_fixture.h"

namespace qv::test {
namespace {

// Every entry under a directory (not following links) with its type, size,
// permissions, modification time and contents.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    // lstat describes a link itself rather than its target, so the planted links are recorded
    // without leaving the tree being walked.
    struct stat st;
    ::lstat(e.path().c_str(), &st);
    // The modification time exposes a rewrite that keeps the size, and a directory's time exposes
    // entries added to it and removed again. Access time is left out, because the reads below
    // could change it between two snapshots.
    std::string info = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    // Contents are read for regular files alone; opening a link here would pull in the file it
    // points to.
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(e.path(), std::ios::binary);
      info += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Keying by path makes a created, deleted or renamed entry show up as a difference between two
    // maps.
    out[e.path().string()] = info;
  }
  return out;
}

// The bool parameter picks the resolver: true for openat2, false for the name-by-name walk. Both
// must give the same refusals on the same set of planted links.
class SandboxTest : public DriveTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    // Set before any DOS call of the test, so that the whole test runs through one resolver.
    fs.useOpenat2(GetParam());
    writeHost(drive + "/readme.txt", "inside");
    std::filesystem::create_directory(drive + "/a");
    std::filesystem::create_directory(drive + "/a/b");
    std::filesystem::create_directory_symlink("/", drive + "/toroot");
    std::filesystem::create_symlink(outside + "/secret.txt", drive + "/tosecret.txt");
    std::filesystem::create_symlink("../outside/secret.txt", drive + "/relative.txt");
    // Two hops are needed to get out here: chain1 names chain2, which names ../outside. A check of
    // the first target alone would see a harmless name inside the drive.
    std::filesystem::create_symlink("chain2", drive + "/chain1");
    std::filesystem::create_symlink("../outside", drive + "/chain2");
    // The target lies inside the drive, so a refusal shows that the rule is about links as such
    // and not about where they lead.
    std::filesystem::create_symlink("readme.txt", drive + "/inside.txt");  // refused as well
    std::filesystem::create_directory_symlink(outside, drive + "/a/up");
  }
};

TEST_P(SandboxTest, EscapesAreRefused) {
  // The names climb with "..", give absolute host paths, pass through planted links, hold control
  // or non-ASCII bytes, use device names or wildcards as directories, exceed DOS lengths, or name
  // another drive or a network share.
  const std::vector<std::string> escapes = {
      "..\\outside\\secret.txt",
      "C:\\..\\..\\outside\\secret.txt",
      "\\..\\OUTSIDE\\SECRET.TXT",
      "C:\\A\\..\\..\\..\\outside\\secret.txt",
      "a/b/../../../../outside/secret.txt",
      "/etc/passwd",
      "\\etc\\passwd",
      "C:/etc/shadow",
      outside + "/secret.txt",
      "TOROOT\\ETC\\PASSWD",
      "toroot",
      "TOSECRET.TXT",
      "RELATIVE.TXT",
      "CHAIN1\\SECRET.TXT",
      "CHAIN2\\SECRET.TXT",
      "A\\UP\\SECRET.TXT",
      "INSIDE.TXT",
      "\\proc\\self\\root\\etc\\passwd",
      "caf\xE9.txt",
      "\xC3\xA9\\secret.txt",
      "a\x01.txt",
      "a\tb",
      "AUX\\SECRET.TXT",
      "NUL\\..\\..\\outside\\secret.txt",
      "*\\secret.txt",
      std::string(140, 'A'),
      "A\\" + std::string(200, 'B') + "\\..\\..\\..\\outside\\secret.txt",
      "A:\\secret.txt",
      "\\\\host\\share\\secret.txt",
      "C:\\A\\B\\C:\\secret.txt",
  };
  // Both trees are recorded before the first attempt, so the comparison at the end covers the side
  // effects of the whole loop.
  auto outsideBefore = snapshot(outside);
  auto driveBefore = snapshot(drive);
  for (const std::string& name : escapes) {
    SCOPED_TRACE(name);
    auto refused = [&](uint16_t ax, uint16_t cx = 0, const std::string& second = "") {
      DosResult res = named(ax, name, cx, second);
      EXPECT_FALSE(res.ok) << std::hex << ax;
      if (res.ok && (ax >> 8) <= 0x3D && (ax >> 8) >= 0x3C) close(res.ax());
      if (!res.ok) {
        // Any of three errors will do, since the names fail for different reasons. Find first may
        // also report that there are no more files, the normal answer when a pattern matches
        // nothing.
        EXPECT_TRUE(res.ax() == dos::kFileNotFound || res.ax() == dos::kPathNotFound ||
                    res.ax() == dos::kAccessDenied ||
                    (ax == 0x4E00 && res.ax() == dos::kNoMoreFiles))
            << std::hex << ax << " error " << std::dec << res.ax();
      }
    };
    // Each name goes through the DOS calls that take a path: open for reading and for read-write,
    // create, create new, delete, make, remove and change directory, get and set attributes, find
    // first and rename.
    refused(0x3D00);
    refused(0x3D02);
    refused(0x3C00);
    refused(0x5B00);
    refused(0x4100);
    refused(0x3900);
    refused(0x3A00);
    refused(0x3B00);
    refused(0x4300);
    refused(0x4301, 0);
    refused(0x4E00, 0x37);
    refused(0x5600, 0, "STOLEN.TXT");
    // Here the escape is the target of the rename instead of its source.
    DosResult moved = named(0x5600, "README.TXT", 0, name);
    EXPECT_FALSE(moved.ok);
    // If the rename wrongly succeeds, it is undone, so that the following names still have a
    // README.TXT to move.
    if (moved.ok) named(0x5600, name, 0, "README.TXT");
  }
  // Moving readme.txt out through a link fails as well.
  for (const char* target : {"TOROOT\\TMP\\X.TXT", "CHAIN2\\X.TXT", "A\\UP\\X.TXT"}) {
    // The link stands in the directory part of these targets, so the error must be exactly path
    // not found.
    EXPECT_EQ(named(0x5600, "README.TXT", 0, target).ax(), dos::kPathNotFound) << target;
  }
  EXPECT_EQ(snapshot(outside), outsideBefore);
  EXPECT_EQ(snapshot(drive), driveBefore);
  // The snapshots do not cover the real root that toroot points to, so the file the delete call
  // aimed at is checked separately.
  EXPECT_TRUE(std::filesystem::exists("/etc/passwd"));
  // Index 2 is drive C. An empty list is its root: none of the change directory calls took effect.
  EXPECT_EQ(state.currentDirectory[2], std::vector<std::string>{});
}

TEST_P(SandboxTest, LinksNeverListedOrFollowed) {
  // Attribute mask 37h admits read-only, hidden, system, directory and archive entries, so a link
  // cannot be missing merely because of its attributes.
  DosResult res = named(0x4E00, "*.*", 0x37);
  std::vector<std::string> names;
  while (res.ok) {
    names.push_back(memory.readAsciiz(Memory::linear(kDta.segment, kDta.offset + 0x1E)));
    Registers r;
    r.ax = 0x4F00;
    res = call(r);
  }
  // The six links in the drive's root all have names that fit 8.3, such as tosecret.txt with
  // exactly eight letters, so they are absent because they are links.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "README.TXT"}));
}

TEST_P(SandboxTest, OpenBeneathRefusesLeavingNames) {
  // With O_PATH the descriptor serves as a starting point for resolving names and cannot itself be
  // read.
  Fd root(::open(drive.c_str(), O_PATH | O_DIRECTORY));
  bool openat2 = GetParam();
  // These go straight to openBeneath without DOS name parsing, so they are spelled as on the host.
  // The empty name must be refused too.
  for (const char* rel :
       {"../outside/secret.txt", "/etc/passwd", "tosecret.txt", "relative.txt", "chain1/secret.txt",
        "a/up/secret.txt", "toroot/etc/passwd", "a/../../outside/secret.txt", "inside.txt", ""}) {
    errno = 0;
    Fd fd(openBeneath(root.get(), rel, O_RDONLY, 0, openat2));
    EXPECT_FALSE(fd.valid()) << rel;
  }
  // Two names that stay inside must open; otherwise a function that refuses everything would pass
  // the loop above.
  Fd fine(openBeneath(root.get(), "a/b", O_RDONLY | O_DIRECTORY, 0, openat2));
  EXPECT_TRUE(fine.valid());
  Fd file(openBeneath(root.get(), "readme.txt", O_RDONLY, 0, openat2));
  EXPECT_TRUE(file.valid());
}

INSTANTIATE_TEST_SUITE_P(Resolution, SandboxTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Openat2" : "Walk"; });

}  // namespace
}  // namespace qv::test
