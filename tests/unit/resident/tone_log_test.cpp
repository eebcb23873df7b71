// The headless tone log: one line per tone heard, over a SOUND statement.
#include <cstdio>

#include "host/speaker_log.h"
#include "tests/unit/dos/services_fixture.h"

namespace qv::test {
namespace {

// Samples the speaker at each idle moment, after the base class has idled, and passes tick and
// frequency to a ToneLog. One test feeds the log by hand, the other listens to a real SOUND; both
// end the log's scope before reading the file, so that a tone still sounding has its line too.
class ListeningIo : public HostIo {
 public:
  explicit ListeningIo(ToneLog& log) : log_(log) {}
  void idle(Machine& m, WaitKind kind) override {
    HostIo::idle(m, kind);
    log_.tick(m.ticks(), m.ports().speakerFrequency());
  }

 private:
  ToneLog& log_;
};

std::string contents(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buffer[256];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  return s;
}

TEST(ToneLog, WritesEachToneWithItsTicks) {
  std::FILE* f = std::tmpfile();
  {
    ToneLog log(f);
    for (uint64_t t = 1; t <= 3; ++t) log.tick(t, 0);
    for (uint64_t t = 4; t <= 6; ++t) log.tick(t, 440);
    for (uint64_t t = 7; t <= 8; ++t) log.tick(t, 1000);
    log.tick(9, 0);
    log.tick(10, 523);
  }
  EXPECT_EQ(contents(f), "440 4 6\n1000 7 8\n523 10 10\n");
  std::fclose(f);
}

using ToneLogOfSound = ServicesTest;

TEST_F(ToneLogOfSound, TimedToneIsLoggedForItsDuration) {
  std::FILE* f = std::tmpfile();
  {
    ToneLog log(f);
    ListeningIo io(log);
    machine.setHost(&io);
    const FarPtr bios = machine.vector(0x08);
    // Lowers the countdown once per timer interrupt, stopping at 0, then chains to the previous
    // handler.
    machine.setVector(0x08, machine.addHandler([this, bios](Machine& m, Registers& r) {
      if (k.resident.tickCountdown) k.resident.tickCountdown = k.resident.tickCountdown - 1;
      m.callHandler(bios, r);
    }));
    run("    push 1000, 18\n    SOUND\n    END\n");
    // The machine must let go of `io` before it leaves scope.
    machine.setHost(nullptr);
  }
  unsigned frequency = 0, first = 0, last = 0;
  ASSERT_EQ(std::sscanf(contents(f).c_str(), "%u %u %u", &frequency, &first, &last), 3);
  EXPECT_NEAR(frequency, 1000, 1);
  // Both ticks are inclusive: a tone from 5 to 22 lasts 18.
  EXPECT_EQ(last - first + 1, 18u);
  std::fclose(f);
}

}  // namespace
}  // namespace qv::test
