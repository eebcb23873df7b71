// The console run's output stream: putText's glyphs and line breaks and the
// line editor's echo, as a terminal line shows them, to standard output.
#include "kernel/screen/console_stream.h"

#include <algorithm>

#include "kernel/core/dos_call.h"
#include "kernel/kernel.h"

namespace qv {

namespace {

constexpr char kEscape = '\0';

void put(ConsoleStream& s, uint8_t glyph) {
  if (glyph == 0x00 || glyph == '\b' || glyph == '\n' || glyph == '\r') s.pending += kEscape;
  s.pending += static_cast<char>(glyph);
}

// A wrap followed by anything but a glyph ends its line there.
void endWrappedLine(ConsoleStream& s) {
  if (!s.wrapped) return;
  s.wrapped = 0;
  s.pending += "\r\n";
}

}  // namespace

bool streaming(const Kernel& k) {
  const ScreenState& s = k.screen;
  return s.stream.on && !s.stream.held && !s.drawingBorder;
}

void streamGlyph(Kernel& k, uint8_t glyph) {
  ConsoleStream& s = k.screen.stream;
  s.wrapped = 0;
  put(s, glyph);
}

void streamWrap(Kernel& k) {
  k.screen.stream.wrapped = 1;
}

void streamCarriageReturn(Kernel& k) {
  ConsoleStream& s = k.screen.stream;
  if (s.wrapped) return endWrappedLine(s);
  s.pending += '\r';
}

void streamLineFeed(Kernel& k) {
  ConsoleStream& s = k.screen.stream;
  endWrappedLine(s);
  s.pending += '\n';
}

void streamBlanks(Kernel& k, int count) {
  ConsoleStream& s = k.screen.stream;
  s.wrapped = 0;
  if (count > 0) s.pending.append(static_cast<size_t>(count), ' ');
}

void streamBackspace(Kernel& k) {
  ConsoleStream& s = k.screen.stream;
  s.wrapped = 0;
  s.pending += "\b \b";
}

void flushStream(Kernel& k) {
  ConsoleStream& s = k.screen.stream;
  if (s.pending.empty()) return;
  writeStandardOutput(k, s.pending);
  s.pending.clear();
}

void endStream(Kernel& k) {
  endWrappedLine(k.screen.stream);
  flushStream(k);
}

void beginEcho(Kernel& k) {
  ConsoleStream& s = k.screen.stream;
  s.echoed.clear();
  s.echoCursor = 0;
  s.held = 1;
}

void echoField(Kernel& k, std::string_view text, size_t cursor) {
  ConsoleStream& s = k.screen.stream;
  if (!s.on) return;
  s.wrapped = 0;
  const std::string& old = s.echoed;
  size_t same = 0;
  while (same < old.size() && same < text.size() && old[same] == text[same]) ++same;
  // Back to where the texts part (or forward over what is the same)...
  size_t at = s.echoCursor;
  if (at > same) {
    s.pending.append(at - same, '\b');
  } else {
    for (; at < same; ++at) put(s, static_cast<uint8_t>(old[at]));
  }
  at = same;
  // ...the new text from there, blanks over what it no longer covers...
  for (; at < text.size(); ++at) put(s, static_cast<uint8_t>(text[at]));
  if (old.size() > text.size()) {
    s.pending.append(old.size() - text.size(), ' ');
    at = old.size();
  }
  // ...and back to the cursor.
  cursor = std::min(cursor, text.size());
  s.pending.append(at - cursor, '\b');
  s.echoed.assign(text);
  s.echoCursor = cursor;
  flushStream(k);
}

void endEcho(Kernel& k) {
  ConsoleStream& s = k.screen.stream;
  if (s.on) {
    const std::string text = s.echoed;
    echoField(k, text, text.size());
  }
  s.echoed.clear();
  s.echoCursor = 0;
  s.held = 0;
}

}  // namespace qv
