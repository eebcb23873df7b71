// The long run: ten thousand pop-ups by hot key, each with a trapped key and
// a tick (a timer event every fifth), a key feed every tenth pop-up and a
// synchronous API call from the foreground every tenth cycle. At the end the
// counts are exact, the foreground has read exactly the fed lines and the
// typed calls, the variable heap and the window memory are as after ten
// cycles, the process's live heap is as after the warm-up, and the
// foreground's screen is as in a run that types the same last lines itself.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_SANITIZER_HEAP 1
#endif
#endif
#ifdef QV_SANITIZER_HEAP
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's runtimes have the call but not clang's header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

#include "tests/unit/resident/resident_fixture.h"

namespace qv::resident_test {
namespace {

// The bytes the process has allocated and not freed (the sanitizers' own
// count: their quarantine makes the resident size useless).
size_t liveHeap() {
#ifdef QV_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The soak program, feeding "FED" and its hot-key count in five columns with
// Enter at every hot key whose count ends in 5; FEEDS counts the feeds the
// foreground read to the end (the kernel pops back up only then).
std::string feedingSoakProgram() {
  std::string p = kSoakProgram;
  auto insert = [&p](const std::string& before, const std::string& text) {
    const size_t at = p.find(before);
    EXPECT_NE(at, std::string::npos) << before;
    p.insert(at, text);
  };
  insert("    push 4\n    ON_TIMER", ".var FEEDS 5\n    push FEEDS, 0\n    assignStatement\n");
  insert("    GOTO again\nonTimer:", R"(    push HOT
    push 10
    modulo
    push 5
    isEqual
    JUMP_IF_FALSE again
    push "FED"
    push HOT, "N0"
    FMT
    push "R5"
    FMT
    concatenate
    push 13
    appendCharacter
    POPDOWN_KEYS
    push FEEDS, 1
    ADD_ASSIGN
)");
  return p;
}

// The line fed at the pop-up of cycle i, as the foreground types it.
std::string fedLine(int cycle) {
  std::string count = std::to_string(cycle + 1);
  return "FED" + std::string(5 - count.size(), ' ') + count;
}

std::string apiLine(int cycle) {
  return "APICALL " + std::to_string(10000 + cycle).substr(1);
}

// The characters the foreground reads in cycles first to last - 1: the fed
// lines and the typed calls, never a trapped key.
std::string foregroundInput(int first, int last) {
  std::string text;
  for (int i = first; i < last; ++i) {
    if (i % 10 == 4) text += fedLine(i) + "\r";
    if (i % 10 == 9) text += apiLine(i) + "\r";
  }
  return text;
}

// Cycles first to last - 1; the API arguments are four digits, so the heap
// of any run ends the same size. Without pop-ups the script types the fed
// lines itself. A feed's last key leaves the kernel down until a tick (one
// the timer does not count) pops it back up, before the trapped key. The
// command interpreter's key reads are recorded in `read` (its capacity kept:
// the process's heap is measured meanwhile).
Outcome soak(int first, int last, bool popUps, std::string& read,
             std::function<void()> onIdle = {}) {
  Scenario s;
  s.tail = " PROG";
  s.programs["PROG"] = feedingSoakProgram();
  s.recordFrames = false;
  s.onIdle = std::move(onIdle);
  for (int i = first; i < last; ++i) {
    const bool feeds = i % 10 == 4;
    if (popUps) s.keys += feeds ? "{HotKey}{Wait:1}x" : "{HotKey}x";
    if (!popUps && feeds) s.keys += fedLine(i) + "{Enter}";
    s.keys += "{Wait:1}";
    if (i % 10 == 9) s.keys += apiLine(i) + "{Enter}";
  }
  read.clear();
  read.reserve(foregroundInput(first, last).size());
  s.foreground = [&read](Machine& m) {
    const FarPtr kernel = m.vector(0x16);
    m.setVector(0x16, m.addHandler([kernel, &read](Machine& m, Registers& r) {
      const bool reads = r.ah() == 0x00;
      m.callHandler(kernel, r);
      if (reads) read.push_back(static_cast<char>(r.al()));
    }));
    CommandInterpreter(m, {}).run();
  };
  return runScenario(s);
}

std::string windowMemory(Outcome& o) {
  const ScreenState& sc = o.kernel->screen;
  std::string bytes(sc.windowMemorySize, '\0');
  o.machine->memory().copyOut(Memory::linear(sc.areaSegment, 4000 + sc.saveSize), bytes.data(),
                              bytes.size());
  return bytes;
}

TEST(Soak, TenThousandPopUpsWithEventsFeedsAndCallsLeaveNothingBehind) {
  // The screen shows only the last lines: the quiet run needs only those.
  std::string read;
  Outcome quiet = soak(9000, 10000, false, read);
  Outcome few = soak(0, 10, true, read);
  EXPECT_EQ(read, foregroundInput(0, 10));
  // The live heap at an idle moment past the warm-up (some two hundred cycles)
  // and at the last; the slack covers the allocator's own bookkeeping.
  constexpr size_t kWarmUp = 2000, kSlack = 16 * 1024;
  size_t idles = 0, warm = 0, end = 0;
  Outcome o = soak(0, 10000, true, read, [&] {
    const size_t now = liveHeap();
    if (++idles == kWarmUp) warm = now;
    end = now;
  });
  ASSERT_TRUE(o.kernel && few.kernel);
  EXPECT_EQ(variableText(*o.kernel, 0), "10000");
  EXPECT_EQ(variableText(*o.kernel, 1), "10000");
  EXPECT_EQ(variableText(*o.kernel, 2), "2000");
  EXPECT_EQ(variableText(*o.kernel, 3), "1000");
  EXPECT_EQ(variableText(*o.kernel, 4), "9999");
  EXPECT_EQ(variableText(*o.kernel, 5), "1000");
  EXPECT_EQ(o.kernel->errorCode, 0);
  const std::string input = foregroundInput(0, 10000);
  const size_t from =
      std::mismatch(read.begin(), read.end(), input.begin(), input.end()).first - read.begin();
  EXPECT_EQ(read.size(), input.size());
  EXPECT_EQ(from, input.size()) << "the foreground read other keys from "
                                << read.substr(from > 20 ? from - 20 : 0, 60);
  EXPECT_EQ(o.cells, quiet.cells) << o.dump;
  EXPECT_NE(o.dump.find("C:\\>" + fedLine(9994) + "\n"), std::string::npos) << o.dump;
  EXPECT_NE(o.dump.find("AX=4F4B 9999"), std::string::npos) << o.dump;
  EXPECT_EQ(checkVariableArea(*o.kernel), "");
  // Sizes, not ends: a heap-stress build shifts the whole heap back and forth.
  EXPECT_EQ(o.kernel->vars.heapEnd - o.kernel->vars.heapStart,
            few.kernel->vars.heapEnd - few.kernel->vars.heapStart)
      << "the string heap grew";
  EXPECT_EQ(o.kernel->vars.recordsEnd, few.kernel->vars.recordsEnd);
  EXPECT_EQ(windowMemory(o), windowMemory(few));
  ASSERT_GT(idles, kWarmUp);
  EXPECT_LE(end, warm + kSlack) << "the process's heap grew from " << warm << " to " << end
                                << " bytes over " << idles << " idle moments";
}

}  // namespace
}  // namespace qv::resident_test
