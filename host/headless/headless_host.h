// The headless host: the machine with virtual time, the key script, the
// drives, the printer file and the display dump at the end of the run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/headless/key_script.h"
#include "host/headless/options.h"
#include "host/speaker_log.h"
#include "kernel/platform/machine.h"

namespace qv {

// Virtual time: nothing happens between idle moments. At each idle moment
// the next script event is delivered (a code on port 0x60 with its keyboard
// interrupt, or a timer tick), and so at each poll for a key that finds
// none while events remain; a wait for ticks alone gets a tick without using
// the script; a wait for a key with the script used up ends the run, with
// status 1 when the kernel's last program failed.
class HeadlessHost : public HostIo {
 public:
  HeadlessHost(std::vector<KeyEvent> events, std::FILE* out, std::FILE* printer,
               ToneLog* tones = nullptr)
      : events_(std::move(events)), out_(out), printer_(printer), tones_(tones) {}

  void idle(Machine& m, WaitKind kind) override;
  void emptyPoll(Machine& m) override;
  void programEnded(bool failed) override { programFailed_ = failed; }
  void standardOutput(std::string_view bytes) override;
  uint8_t printer(unsigned n, uint8_t byte) override;
  // Writes a carriage return still held back.
  void flush();

  size_t eventsLeft() const { return events_.size() - next_; }
  // The errno of the first byte the printer file refused, 0 when none.
  int printerError() const { return printerError_; }

 private:
  std::vector<KeyEvent> events_;
  size_t next_ = 0;
  std::FILE* out_;
  std::FILE* printer_;
  ToneLog* tones_;
  void tick(Machine& m);
  void deliverNext(Machine& m);
  bool pendingCr_ = false;
  bool programFailed_ = false;
  int printerError_ = 0;
};

// A whole headless run for the command line; returns the exit status, or 2
// with `error` set when the run could not be set up (3 when the machine
// itself failed during the run).
int runHeadless(const CommandLine& cl, const ProcessMain& kernel, std::string& error);

}  // namespace qv
