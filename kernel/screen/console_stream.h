// A console run's output stream: what putText shows in the windows, written
// to DOS standard output as a terminal line shows it, so that a program run
// in a console prints lines. Glyphs are written as they are, a carriage
// return and a line feed as themselves, a tab and a cursor step to the right
// as the blanks they pass over; a glyph in the last column takes the line
// on without a break (the terminal wraps it), and a line break right after
// such a glyph starts an empty line, as on the kernel's screen. Cursor
// positioning, clearing, colours and the other controls leave no trace: a
// line cannot be gone back to. The line editor's field is echoed as it is
// edited: typed characters as they are, changes behind the end as
// backspaces and the text rewritten.
//
// The stream's bytes are code page 437 glyphs except carriage return, line
// feed and backspace; a glyph with one of those codes (or 00) follows a 00.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

struct Kernel;

// True while the stream takes what putText shows.
bool streaming(const Kernel& k);

void streamGlyph(Kernel& k, uint8_t glyph);
// The cursor passed the right edge after a glyph.
void streamWrap(Kernel& k);
void streamCarriageReturn(Kernel& k);
void streamLineFeed(Kernel& k);
void streamBlanks(Kernel& k, int count);
void streamBackspace(Kernel& k);
// Writes what the stream holds to standard output.
void flushStream(Kernel& k);
// At the end of the run: a line left open by a wrap ends, and what the
// stream holds is written.
void endStream(Kernel& k);

// The line editor: its text (length bytes) with the cursor at `cursor`
// (0-based), echoed as a change of what the stream showed of it before.
void beginEcho(Kernel& k);
void echoField(Kernel& k, std::string_view text, size_t cursor);
// The cursor to the end of the text, the stream taking putText again.
void endEcho(Kernel& k);

}  // namespace qv
