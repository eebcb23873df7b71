// The state of the screen subsystem: the active window record, the output
// state of putText, the window table and stack, the border style, the line
// editor's positions, the printer settings and what the interrupted program's
// display looked like at activation.
//
// Screen area (segment areaSegment, offsets):
//   0                      compositing buffer, 4000 bytes
//   4000                   user screen image, saveSize bytes (4096 or 16384)
//   4000 + saveSize        window memory, windowMemorySize bytes
// Window block offsets are offsets in this area, so 0 never names a block.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/platform/memory.h"
#include "kernel/platform/text_display.h"

namespace qv {

struct Kernel;

// Where a kernel that has not been started up keeps its screen area.
inline constexpr uint16_t kDefaultScreenSegment = 0x4000;

inline constexpr uint16_t kCompositingOffset = 0;
inline constexpr uint16_t kUserImageOffset = kScreenBytes;
inline constexpr int kMaxWindows = 20;    // window numbers 1-20
inline constexpr int kTitleMax = 100;     // bytes of a border title
inline constexpr int kBorderSetSize = 7;  // attribute and six line characters
inline constexpr uint8_t kDefaultAttribute = 0x07;

// The geometry and state of one text window; 17 bytes in this order.
struct WindowRecord {
  uint8_t left = 1;  // inner area, absolute screen columns and rows
  uint8_t top = 1;
  uint8_t right = 78;
  uint8_t bottom = 23;
  uint8_t outerLeft = 0;  // including the border lines
  uint8_t outerTop = 0;
  uint8_t outerWidth = 80;
  uint8_t outerHeight = 25;
  uint8_t width = 78;  // inner size
  uint8_t height = 23;
  uint8_t border = 1;   // 0: no border
  uint8_t scroll = 1;   // 0: the last row is rewritten instead of scrolling
  uint8_t cursorX = 1;  // absolute
  uint8_t cursorY = 1;
  uint8_t cursorEnd = 7;  // cursor shape, scan lines
  uint8_t cursorStart = 6;
  uint8_t attr = kDefaultAttribute;
};
static_assert(sizeof(WindowRecord) == 17);

struct WindowSlot {
  WindowRecord record;
  uint16_t blockOffset = 0;  // 0: no window with this number
  uint8_t hidden = 0;
};

struct Title {
  std::array<uint8_t, kTitleMax> bytes{};
  uint8_t length = 0;
};

struct BorderStyle {
  // Attribute, then top-left, top-right, bottom-right, bottom-left corners,
  // horizontal and vertical line (the double-line box characters).
  std::array<uint8_t, kBorderSetSize> set = {0x07, 0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xBA};
  Title top;
  Title bottom;
};

// What the interrupted program's display was at activation, put back when the
// kernel screen is hidden or the kernel pops down.
struct UserDisplay {
  uint8_t cursorColumn = 0;
  uint8_t cursorRow = 0;
  uint8_t page = 0;
  uint8_t cursorStart = 6;
  uint8_t cursorEnd = 7;
  uint8_t videoMode = 3;
  uint8_t palette = 0;  // colour-select value from 0040:0066
};

struct LineEditorState {
  uint16_t textPosition = 1;  // 1-based; length + 1 is after the last character
  uint16_t viewStart = 1;     // text position of the first character in the field
  uint16_t fieldOffset = 1;   // cursor column within the field, 1-based
  uint16_t fieldWidth = 0;
  uint16_t insertMode = 0;
  uint16_t exitMode = 0;       // 0 Enter only, 1 any unused key, 2 command line
  uint8_t endingExtended = 0;  // the key that ended the input in exit mode 1
  uint8_t endingCode = 0;
  std::string lastCommand;  // the last non-empty command line, for F3
  // Called when the unload key sequence is typed at the command line; without
  // it the editor sets unloadRequested and ends the input.
  std::function<void(Kernel&)> unloadKernel;
  uint8_t unloadRequested = 0;
};

// A console run's output: what the windows show, written to standard output
// as a terminal would show it (kernel/screen/console_stream.h).
struct ConsoleStream {
  uint8_t on = 0;
  uint8_t held = 0;     // the line editor draws its field: it echoes on its own
  uint8_t wrapped = 0;  // the last glyph took the cursor past the right edge
  std::string pending;  // written at the end of the output call
  std::string echoed;   // the line editor's text as the stream shows it
  size_t echoCursor = 0;
};

struct PrinterState {
  uint16_t column = 0;  // printable bytes since the last carriage return
  uint16_t width = 80;  // 0: no line breaks
  uint16_t port = 0;    // BIOS printer number
};

struct ScreenState {
  // Built-in settings of the kernel image.
  uint8_t retraceWait = 0;         // wait for horizontal retrace before display writes
  uint8_t screenSaveSelector = 0;  // 0: 4096, 1: 16384, else by display type
  uint16_t windowMemorySize = 12000;

  uint16_t areaSegment = kDefaultScreenSegment;
  uint16_t saveSize = 4096;  // bytes of the user screen image

  // Display type, read from the equipment word.
  bool displayKnown = false;
  bool mono = false;
  uint16_t displaySegment = 0xB800;
  uint16_t statusPort = 0x3DA;

  // The video and keyboard services as they were before the kernel hooked
  // them; 0:0 means the current vector.
  FarPtr videoServices{};
  FarPtr keyboardServices{};

  WindowRecord active;  // the current window's record, worked on in place

  // putText's state, kept across calls.
  uint16_t outputState = 0;
  uint8_t savedColumn = 0;
  uint8_t savedStartLine = 0;
  uint8_t rawShape = 0;
  uint8_t offScreenDrawing = 0;
  uint8_t kernelScreenShown = 0;
  uint8_t drawingBorder = 0;  // titles being written by drawBorder
  uint8_t areaMapDepth = 0;   // nesting of ScreenAreaAccess
  uint8_t areaMapped = 0;     // the screen area is in the page frame (not the program area)

  // Windows: slot 0 unused.
  std::array<WindowSlot, kMaxWindows + 1> windows{};
  std::array<uint8_t, kMaxWindows> stack{};  // bottom to top
  uint16_t stackCount = 0;
  uint16_t current = 0;
  uint16_t heapUsed = 0;  // bytes of window memory in blocks
  uint16_t requestedNumber = 0;
  uint8_t borderLinesDrawn = 0;
  BorderStyle style;
  BorderStyle staged;

  UserDisplay user;

  // Keyboard and console.
  uint8_t lastKeyByte = 0;
  uint8_t lastExitExtended = 0;  // the key that ended the last INPUT
  uint8_t lastExitCode = 0;
  uint8_t savedBorderX = 0;  // cursor saved by the border-cursor statement
  uint8_t savedBorderY = 0;
  LineEditorState editor;
  PrinterState printer;
  ConsoleStream stream;
};

}  // namespace qv
