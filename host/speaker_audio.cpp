#include "host/speaker_audio.h"

#include <alsa/asoundlib.h>

#include <array>

namespace qv {

namespace {

constexpr unsigned kRate = 22050;
constexpr snd_pcm_uframes_t kChunk = 256;  // about 12 ms: a tone starts within a tick
constexpr int16_t kAmplitude = 6000;

// ALSA reports a missing device on standard error; the speaker is silent then.
void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

SpeakerAudio::SpeakerAudio(const char* device) {
  snd_lib_error_set_handler(quiet);
  if (snd_pcm_open(&pcm_, device, SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    pcm_ = nullptr;
    return;
  }
  if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                         100000) < 0) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    return;
  }
  thread_ = std::thread([this] { play(); });
}

SpeakerAudio::~SpeakerAudio() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (pcm_) {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }
}

// Writes the square wave a chunk at a time; the blocking writes pace it.
void SpeakerAudio::play() {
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
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples.data(), kChunk);
    if (n < 0 && snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return;  // device gone
  }
}

}  // namespace qv
