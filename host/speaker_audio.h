// The speaker on the host's audio output: the square wave of the frequency
// the virtual PC's timer channel 2 drives, played through ALSA. Without an
// audio device the speaker is silent and nothing else changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

struct _snd_pcm;

namespace qv {

class SpeakerAudio {
 public:
  // device: the ALSA playback device's name.
  explicit SpeakerAudio(const char* device = "default");
  ~SpeakerAudio();
  SpeakerAudio(const SpeakerAudio&) = delete;
  SpeakerAudio& operator=(const SpeakerAudio&) = delete;

  bool available() const { return pcm_ != nullptr; }
  // The tone to play from now on; 0 is silence. Cheap: call it at every tick.
  void setFrequency(uint32_t hertz) { frequency_.store(hertz, std::memory_order_relaxed); }

 private:
  void play();

  _snd_pcm* pcm_ = nullptr;
  std::atomic<uint32_t> frequency_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace qv
