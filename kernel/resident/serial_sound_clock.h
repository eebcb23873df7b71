// The speaker, the serial port's initialisation and the DOS clock as the
// kernel uses them. The statements SERIAL, SOUND and OUT are opcode handlers
// (dispatch.h).
#pragma once

namespace qv {

struct Kernel;

// Starts the tone at k.services.toneFrequency on timer channel 2, or switches
// the speaker off when that is 0.
void toneOn(Kernel& k);
// Clears the speaker data bit of port 0x61; the timer gate stays as it is.
void speakerOff(Kernel& k);
// DOS date (0x2A) and time (0x2C) into the date and time fields.
void readDate(Kernel& k);
void readTime(Kernel& k);

}  // namespace qv
