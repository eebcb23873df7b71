// The speaker without an audio device: tones are taken, nothing plays and
// nothing waits for a device.
// Label: threads
#include <gtest/gtest.h>

#include "host/speaker_audio.h"

namespace qv {
namespace {

TEST(AbsentAudio, TonesAreTakenAndTheSpeakerStaysSilent) {
  for (const char* device : {"hw:99,0", "qv_no_such_device"}) {
    SpeakerAudio speaker(device);
    EXPECT_FALSE(speaker.available()) << device;
    for (uint32_t hertz : {440u, 0u, 1193182u, 20u, 0u}) speaker.setFrequency(hertz);
  }
  // ALSA's device that takes every sample: it plays, and stops when dropped.
  SpeakerAudio sink("null");
  EXPECT_TRUE(sink.available());
  sink.setFrequency(440);
}

}  // namespace
}  // namespace qv
