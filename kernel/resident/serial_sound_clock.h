// The speaker and the serial port's initialisation as the kernel uses them
// (the clock is read by readClock, kernel/expr/date_time.h). The statements SERIAL, SOUND and OUT
// are opcode handlers (dispatch.h).
#pragma once

namespace qv {

struct Kernel;

// Starts the tone at k.services.toneFrequency on timer channel 2, or switches
// the speaker off when that is 0.
void toneOn(Kernel& k);
// Clears the speaker data bit of port 0x61; the timer gate stays as it is.
void speakerOff(Kernel& k);

}  // namespace qv
