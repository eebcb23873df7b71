// SERIAL, SOUND and OUT on the virtual PC: the BIOS parameter byte, the tone
// on timer channel 2 tick by tick, and port output.
#include <vector>

#include "tests/unit/dos/services_fixture.h"

namespace qv::test {
namespace {

// Records the speaker's tone at every idle moment and the serial calls.
class RecordingIo : public HostIo {
 public:
  // The tone is sampled before HostIo::idle runs, so an entry shows the speaker as the wait began.
  // onIdle gets the count with this sample included, 1 at the first wait.
  void idle(Machine& m, WaitKind kind) override {
    tones.push_back(m.ports().speakerFrequency());
    if (onIdle) onIdle(tones.size());
    HostIo::idle(m, kind);
  }
  // The fixed status lets a test recognise the BIOS answer when the program reads it back with
  // dosError.
  uint16_t serialInit(unsigned n, uint8_t params) override {
    calls.push_back({n, params});
    return 0x6030;
  }
  std::vector<uint32_t> tones;
  std::vector<std::pair<unsigned, uint8_t>> calls;
  std::function<void(size_t)> onIdle;
};

class SerialSound : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    machine.setHost(&io);
    // The kernel's timer hook counts the tick countdown down while it is up.
    const FarPtr bios = machine.vector(0x08);
    // The old vector was read before this replaces it, so the handler chains to the BIOS and not
    // to itself. The test for zero keeps the countdown from wrapping below 0.
    machine.setVector(0x08, machine.addHandler([this, bios](Machine& m, Registers& r) {
      if (k.resident.tickCountdown) k.resident.tickCountdown = k.resident.tickCountdown - 1;
      m.callHandler(bios, r);
    }));
  }
  void TearDown() override {
    // io is a member of this class and is destroyed before the base fixture's machine, which must
    // not keep a pointer to it.
    machine.setHost(nullptr);
    ServicesTest::TearDown();
  }
  // Both ends count. A band is needed because the timer divides its clock by a whole number and
  // meets 1000 Hz only nearly.
  size_t ticksAt(uint32_t low, uint32_t high) const {
    size_t n = 0;
    for (uint32_t f : io.tones) n += f >= low && f <= high;
    return n;
  }
  RecordingIo io;
};

TEST_F(SerialSound, SerialSendsTheBiosParameterByte) {
  run(R"(
.var E 0
    push 1, 2400, "even", 8, 1
    SERIAL
    push E
    dosError
    assignStatement
    push 2, 110, "N", 7, 2
    SERIAL
    END
)");
  ASSERT_EQ(io.calls.size(), 2u);
  // Ports count from 1 in the program and from 0 in the BIOS call.
  EXPECT_EQ(io.calls[0].first, 0u);
  // Rate 2400 is 101, even parity 11, one stop bit 0 and eight data bits 11: 10111011, or 0xBB.
  EXPECT_EQ(io.calls[0].second, 0xBB);
  EXPECT_EQ(number(0), 0x6030);
  // 110 baud is 000, no parity 00, two stop bits 1 and seven data bits 10: 00000110, or 0x06.
  EXPECT_EQ(io.calls[1].first, 1u);
  EXPECT_EQ(io.calls[1].second, 0x06);
}

TEST_F(SerialSound, InvalidSerialParametersSendNothing) {
  // Each set spoils one operand of a valid call: the rate, the port, the parity twice, the data
  // bits and the stop bits.
  for (const char* operands :
       {"1, 19200, \"E\", 8, 1", "3, 2400, \"E\", 8, 1", "1, 2400, \"X\", 8, 1",
        "1, 2400, \"\", 8, 1", "1, 2400, \"E\", 6, 1", "1, 2400, \"E\", 8, 3"}) {
    SCOPED_TRACE(operands);
    run(std::string("    push ") + operands + "\n    SERIAL\n    END\n", err::kInvalidOperation);
  }
  EXPECT_TRUE(io.calls.empty());
}

TEST_F(SerialSound, TimedToneLastsItsTicksAndEndsSilent) {
  run(R"(
    push 1000, 18
    SOUND
    END
)");
  EXPECT_EQ(ticksAt(995, 1005), 18u);
  EXPECT_EQ(io.tones.size(), 19u) << "one tick to reach a boundary, then 18";
  // The first wait only lines up with a tick and is still silent, so the tone gets 18 whole ticks.
  EXPECT_EQ(io.tones.front(), 0u);
  EXPECT_EQ(machine.ports().speakerFrequency(), 0u);
  // Bit 1 gates the speaker's data; it must be off as well, not just the frequency.
  EXPECT_EQ(machine.ports().speakerControl() & 0x02, 0);
}

TEST_F(SerialSound, UntimedToneSoundsUntilFrequencyZero) {
  // Duration 0 starts the tone and returns without waiting, so it goes on after the program's end
  // and into the next run.
  run("    push 440, 0\n    SOUND\n    END\n");
  EXPECT_NEAR(machine.ports().speakerFrequency(), 440, 1);
  EXPECT_TRUE(io.tones.empty());
  // Frequency 0 silences at once; the 9 ticks are not waited for.
  run("    push 0, 9\n    SOUND\n    END\n");
  EXPECT_EQ(machine.ports().speakerFrequency(), 0u);
  EXPECT_TRUE(io.tones.empty());
}

TEST_F(SerialSound, FrequencyOutOfRangeDoesNothing) {
  run("    push 20, 5\n    SOUND\n    push 32768, 5\n    SOUND\n    END\n");
  // A control value of 0 shows that the speaker was not switched on, for the low value or the high
  // one.
  EXPECT_EQ(machine.ports().speakerControl(), 0);
  EXPECT_TRUE(io.tones.empty());
}

TEST_F(SerialSound, BreakDuringATimedToneEndsTheProgramAfterTheTone) {
  io.onIdle = [this](size_t n) {
    // The first sample is silent, so the fifth falls in the tone's fourth tick. The request must
    // not cut the tone short; it takes effect before the next assignment.
    if (n == 5) k.interp.breakRequest = 1;
  };
  run(R"(
.var AFTER 0
    push 1000, 10
    SOUND
    push AFTER, 1
    assignStatement
    END
)");
  EXPECT_EQ(ticksAt(995, 1005), 10u);
  EXPECT_EQ(machine.ports().speakerFrequency(), 0u);
  EXPECT_EQ(slotOf(k, 0), 0) << "the program ended after the tone";
}

TEST_F(SerialSound, OutWritesOneByte) {
  run("    push 0x300, 65\n    OUT\n    END\n");
  EXPECT_EQ(machine.ports().lastWrite(0x300), 65);
  // 256 does not fit a byte. A port of its own is used, so that the earlier write cannot hide
  // whether this one got through.
  run("    push 0x301, 256\n    OUT\n    END\n", err::kInvalidOperation);
  EXPECT_FALSE(machine.ports().lastWrite(0x301).has_value());
}

}  // namespace
}  // namespace qv::test
