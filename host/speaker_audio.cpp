#include "host/speaker_audio.h"

#include <alsa/asoundlib.h>

#include <array>

#include "kernel/platform/shared_library.h"

namespace qv {

namespace {

// The ALSA functions the speaker uses, from libasound loaded by the first
// speaker that opens: runs that never open one (headless ones) do not pay for
// loading and relocating the library at start-up. Without the library the
// speaker is silent, as without a device.
struct Alsa {
  decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_set_params) setParams = nullptr;
  decltype(&snd_pcm_writei) write = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
};

const Alsa* alsa() {
  static const Alsa* const loaded = []() -> const Alsa* {
    SharedLibrary library("libasound.so.2");
    static Alsa a;
    if (!library.bind("snd_lib_error_set_handler", a.setErrorHandler) ||
        !library.bind("snd_pcm_open", a.open) || !library.bind("snd_pcm_set_params", a.setParams) ||
        !library.bind("snd_pcm_writei", a.write) || !library.bind("snd_pcm_recover", a.recover) ||
        !library.bind("snd_pcm_drop", a.drop) || !library.bind("snd_pcm_close", a.close))
      return nullptr;
    library.keep();
    return &a;
  }();
  return loaded;
}

constexpr unsigned kRate = 22050;
constexpr snd_pcm_uframes_t kChunk = 256;  // about 12 ms: a tone starts within a tick
constexpr int16_t kAmplitude = 6000;

// ALSA reports a missing device on standard error; the speaker is silent then.
void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

SpeakerAudio::SpeakerAudio(const char* device) {
  const Alsa* a = alsa();
  if (a == nullptr) return;
  a->setErrorHandler(quiet);
  if (a->open(&pcm_, device, SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    pcm_ = nullptr;
    return;
  }
  if (a->setParams(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                   100000) < 0) {
    a->close(pcm_);
    pcm_ = nullptr;
    return;
  }
  thread_ = std::thread([this] { play(); });
}

SpeakerAudio::~SpeakerAudio() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (pcm_) {
    alsa()->drop(pcm_);
    alsa()->close(pcm_);
  }
}

// Writes the square wave a chunk at a time; the blocking writes pace it.
void SpeakerAudio::play() {
  const Alsa* a = alsa();
  std::array<int16_t, kChunk> samples{};
  double phase = 0;  // in periods
  while (!stop_.load()) {
    uint32_t f = frequency_.load(std::memory_order_relaxed);
    double step = f > 0 && f < kRate / 2 ? static_cast<double>(f) / kRate : 0;
    for (auto& s : samples) {
      if (step == 0) {
        s = 0;
        continue;
      }
      phase += step;
      if (phase >= 1) phase -= 1;
      s = phase < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    }
    snd_pcm_sframes_t n = a->write(pcm_, samples.data(), kChunk);
    if (n < 0 && a->recover(pcm_, static_cast<int>(n), 1) < 0) return;  // device gone
  }
}

}  // namespace qv
