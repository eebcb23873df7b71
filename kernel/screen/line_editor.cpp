/*
 * Edits one line of text inside a window field that may be narrower than the text, until a key
 * ends the edit. editLine owns the loop: redraw, read a key, pass it to extendedKey, typeCharacter
 * or controlKey, then settle the positions. The handlers share a local Editor over the caller's
 * buffer, while insert mode, exit mode and the ending key live in the kernel's LineEditorState.
 * Exit mode 1 lets unassigned keys end the edit, and 2 is the command line with its recall and
 * unload keys. The buffer must hold maximum length + 1 bytes, because the text is kept
 * zero-terminated while edited.
 */
#include "kernel/screen/line_editor.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "kernel/core/errors.h"
#include "kernel/core/value_stack.h"
#include "kernel/kernel.h"
#include "kernel/screen/console_stream.h"
#include "kernel/screen/display.h"
#include "kernel/screen/keyboard.h"
#include "kernel/screen/text_output.h"

namespace qv {
namespace {

// Scan codes the editor uses.
enum : uint8_t {
  kAltI = 0x17,
  kAltK = 0x25,
  kAltL = 0x26,
  kF3 = 0x3D,
  kF9 = 0x43,
  kF10 = 0x44,
  kHome = 0x47,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kIns = 0x52,
  kDel = 0x53,
  kCtrlLeft = 0x73,
  kCtrlRight = 0x74,
  kCtrlEnd = 0x75,
  kCtrlHome = 0x77,
};

constexpr uint8_t kShownTab = 0x10;  // tabs are shown as this glyph at the command line

bool isWordSeparator(uint8_t b) {
  return b == 0x20 || b == 0x2F || (b >= 0x28 && b <= 0x2D) || (b >= 0x3A && b <= 0x3E) ||
         (b >= 0x5B && b <= 0x5E);
}

// Enter also ends the edit after a break or a completed unload sequence; only AnyKey makes
// editLine return 1.
enum class Outcome { Continue, Enter, AnyKey };

// One edit: positions are ints while working, stored back after every key.
struct Editor {
  Kernel& k;
  uint8_t* text;
  int maxLength;
  int length;
  // Text position, view start, field offset and field width, all counted from 1, and the window
  // column where the field begins. At rest tp = vs + fo - 1 and tp lies in 1 to length + 1, the
  // last being the place after the text.
  int tp, vs, fo, fw, column;

  // Keeps the field offset inside the field and the view on the text.
  void settle() {
    if (fo > fw) {
      vs += fo - fw;
      fo = fw;
    }
    if (fo < 1) fo = 1;
    if (vs < 1) vs = 1;
    // tp is derived again from vs and fo, so a key handler may set just those two and leave tp
    // stale.
    tp = vs + fo - 1;
    if (tp > length + 1) {  // never beyond the end of the text
      const int over = tp - (length + 1);
      // The cursor moves left in the field first, and the view moves only for the remainder. With
      // length 3, vs 1 and fo 6, tp is 6 and over is 2, so fo becomes 4 and tp 4.
      const int back = std::min(over, fo - 1);
      fo -= back;
      vs = std::max(vs - (over - back), 1);
      tp = vs + fo - 1;
    }
  }
  void home() { tp = vs = fo = 1; }

  void moveRight() {
    if (tp > length) return;
    // At the field's last column the text scrolls under a cursor that stays put; moveLeft mirrors
    // this at the first.
    if (fo == fw) {
      ++vs;
    } else {
      ++fo;
    }
    ++tp;
  }
  void moveLeft() {
    if (tp <= 1) return;
    if (fo == 1) {
      --vs;
    } else {
      --fo;
    }
    --tp;
  }

  void deleteAt(int position) {  // 1-based, the rest moves left
    // The count includes the terminating zero, so the shortened text stays terminated.
    std::memmove(text + position - 1, text + position, static_cast<size_t>(length - position + 1));
    --length;
  }

  void positionView(int cursor) {
    if (cursor < 1) cursor = 1;
    if (cursor > length + 1) cursor = length + 1;
    if (cursor == 1) return home();
    tp = cursor;
    if (cursor <= fw) {
      vs = 1;
      fo = cursor;
    } else {
      // Leaves a third of the field as context before the cursor: for width 30 and cursor 50, vs
      // is 40 and fo 11.
      const int t = fw / 3;
      vs = cursor - t;
      fo = t + 1;
    }
  }

  void typeCharacter(uint8_t c) {
    // Overwriting needs a character under the cursor, so at the end of the text a key inserts in
    // both modes. A full buffer drops the inserted key but still allows overwriting.
    if (k.screen.editor.insertMode || tp == length + 1) {
      if (length >= maxLength) return;
      // Moves the tail with its zero, which is why the buffer needs the extra byte.
      std::memmove(text + tp, text + tp - 1, static_cast<size_t>(length - tp + 2));
      text[tp - 1] = c;
      ++length;
    } else {
      text[tp - 1] = c;
    }
    moveRight();
  }

  // Looks for the first word character after a separator; without one the cursor goes behind the
  // text.
  void nextWord() {
    if (tp > length) return;
    int target = 0;
    bool separatorSeen = false;
    for (int i = tp; i <= length; ++i) {
      if (isWordSeparator(text[i - 1])) {
        separatorSeen = true;
      } else if (separatorSeen) {
        target = i;
        break;
      }
    }
    if (target) {
      if (target >= vs && target <= vs + fw - 1) {
        fo = target - vs + 1;
      } else {
        // A target outside the view is centred: width 20 and target 45 give vs 35 and fo 11.
        vs = target - fw / 2;
        fo = fw / 2 + 1;
      }
    } else {
      const int d = length - vs;
      if (d + 1 < fw) {
        fo = d + 2;
      } else {
        // Puts the place after the last character in the field's last column.
        vs = length - fw + 2;
        fo = fw;
      }
    }
  }

  void previousWord() {
    if (tp <= 1) return;
    int target = 0;
    bool wordSeen = false;
    for (int i = tp - 1; i >= 1; --i) {
      if (!isWordSeparator(text[i - 1])) {
        wordSeen = true;
      } else if (wordSeen) {
        // The separator just before the word has been reached, so the word starts one further on.
        target = i + 1;
        break;
      }
    }
    if (!target) return home();
    if (target >= vs) {
      fo = target - vs + 1;
    } else {
      vs = target - fw / 2;
      fo = fw / 2 + 1;
      // Centring near the start would put the view before the text: width 20 and target 5 give vs
      // -5, so the view starts at 1 and fo is 5.
      if (vs < 1) {
        vs = 1;
        fo = target;
      }
    }
  }

  // The first press goes to the field's left edge, further ones page back by three quarters of the
  // width. For width 40, vs 50 becomes 20, then 1.
  void homeKey() {
    if (tp == 1) return;
    if (fo > 1) {
      fo = 1;
      return;
    }
    const int s = fw * 3 / 4;
    vs = vs > s ? vs - s : 1;
  }

  void endKey() {
    if (tp > length) return;
    if (fo == fw && vs + fw <= length) {
      // Shifting vs and fo by the same amount keeps the cursor on its character while more text
      // comes into view.
      const int s = fw * 3 / 4;
      vs += s;
      fo -= s;
      return;
    }
    const int e = vs + fw - 1;
    if (e == length) {
      fo = fw;
      // moveRight tests tp, so it must be brought up to date first; the step then scrolls by one
      // to reach the place after the text.
      tp = vs + fo - 1;
      moveRight();
    } else if (e > length) {
      fo = length - vs + 2;
    } else {
      fo = fw;
    }
  }

  void ctrlEnd() {
    if (vs + fw - 1 > length) {
      fo = length - vs + 2;
    } else {
      // For width 30 and length 100, vs is 90 and fo 12, which is position 101.
      const int t = fw / 3;
      vs = length - t;
      fo = t + 2;
    }
  }

  void redisplay() {
    WindowRecord& w = k.screen.active;
    w.cursorX = static_cast<uint8_t>(column);
    const int n = std::clamp(length - vs + 1, 0, fw);
    if (n > 0) {
      putText(k, text + vs - 1, static_cast<uint16_t>(n - 1));
      // The last visible character is written without advancing the cursor, so a field touching
      // the window's edge causes no wrap; the blanks below therefore step over it first.
      putCharInPlace(k, text[vs - 1 + n - 1]);
    }
    // Blanks cover what a longer text left behind: width 10 with 4 characters shown clears 6
    // cells.
    const int b = fw - (length - vs + 1);
    if (b > 0) {
      if (n > 0) ++w.cursorX;
      clearCells(k, static_cast<uint16_t>(b));
    }
    w.cursorX = static_cast<uint8_t>(column + fo - 1);
    placeCursor(k);
  }
};

void modeShape(Kernel& k) {
  if (k.screen.editor.insertMode) {
    setCursorShape(k, 4, 7);
  } else {
    setCursorShape(k, 6, 7);
  }
}

// Control characters below 20 hex.
Outcome controlKey(Editor& e, uint8_t c) {
  LineEditorState& ed = e.k.screen.editor;
  switch (c) {
    case 0x0D: return Outcome::Enter;
    case 0x08:
      if (e.tp == 1) return Outcome::Continue;
      // Deletes before moving, since moveLeft changes tp. In the field's first column the key only
      // moves left.
      if (e.fo != 1) e.deleteAt(e.tp - 1);
      e.moveLeft();
      return Outcome::Continue;
    case 0x01:
      e.text[0] = 0;
      e.length = 0;
      e.home();
      return Outcome::Continue;
    default:
      if (ed.exitMode != 1) return Outcome::Continue;
      ed.endingExtended = 0;
      ed.endingCode = c;
      return Outcome::AnyKey;
  }
}

// Declared ahead because unloadSequence hands unexpected keys back to it, and it can reach
// unloadSequence again through commandLineKey.
Outcome extendedKey(Editor& e, uint8_t scan, uint16_t cursorPosition);

// The unload sequence after Alt+K: Alt+I, Alt+L, Alt+L. A key that does not
// fit is handled on its own.
Outcome unloadSequence(Editor& e, uint16_t cursorPosition) {
  Kernel& k = e.k;
  static constexpr uint8_t kRest[] = {kAltI, kAltL, kAltL};
  for (uint8_t expected : kRest) {
    const int extended = getKey(k);
    // The request flags stay set, so the next getKey in editLine returns at once and the loop
    // there deals with them.
    if (k.interp.popDownRequest || k.interp.breakRequest) return Outcome::Continue;
    const uint8_t key = k.screen.lastKeyByte;
    if (extended != 1 || key != expected) {
      // Another Alt+K arrives here too and starts the sequence afresh.
      if (extended) return extendedKey(e, key, cursorPosition);
      if (key >= 0x20) {
        e.typeCharacter(key);
        return Outcome::Continue;
      }
      return controlKey(e, key);
    }
  }
  LineEditorState& ed = k.screen.editor;
  if (ed.unloadKernel) ed.unloadKernel(k);
  ed.unloadRequested = 1;
  return Outcome::Enter;
}

Outcome commandLineKey(Editor& e, uint8_t scan, uint16_t cursorPosition) {
  if (scan == kF3) {
    // Recall works only on an empty line, so it cannot replace typed text.
    if (e.length != 0) return Outcome::Continue;
    const std::string& last = e.k.screen.editor.lastCommand;
    e.length = std::min<int>(static_cast<int>(last.size()), e.maxLength);
    std::memcpy(e.text, last.data(), static_cast<size_t>(e.length));
    e.text[e.length] = 0;
    for (int i = 0; i < e.length; ++i)
      if (e.text[i] == 0x09) e.text[i] = kShownTab;
    e.positionView(cursorPosition);
    return Outcome::Continue;
  }
  if (scan == kAltK) return unloadSequence(e, cursorPosition);
  return Outcome::Continue;
}

Outcome extendedKey(Editor& e, uint8_t scan, uint16_t cursorPosition) {
  LineEditorState& ed = e.k.screen.editor;
  switch (scan) {
    case kDel:
      if (e.tp <= e.length) e.deleteAt(e.tp);
      break;
    case kLeft: e.moveLeft(); break;
    case kRight: e.moveRight(); break;
    case kCtrlLeft: e.previousWord(); break;
    case kCtrlRight: e.nextWord(); break;
    case kHome: e.homeKey(); break;
    case kEnd: e.endKey(); break;
    case kCtrlHome: e.home(); break;
    case kCtrlEnd: e.ctrlEnd(); break;
    case kIns:
      ed.insertMode = !ed.insertMode;
      modeShape(e.k);
      break;
    case kF9:
      // Drops everything before the cursor and moves the rest with its zero: for length 10 and tp
      // 4, 8 bytes move and 7 characters remain.
      std::memmove(e.text, e.text + e.tp - 1, static_cast<size_t>(e.length - e.tp + 2));
      e.length -= e.tp - 1;
      e.home();
      break;
    case kF10:
      e.text[e.tp - 1] = 0;
      e.length = e.tp - 1;
      break;
    default:
      // Only keys without an editing function get this far, so arrows and the like never end an
      // any-key input.
      if (ed.exitMode == 1) {
        ed.endingExtended = 1;
        ed.endingCode = scan;
        return Outcome::AnyKey;
      }
      if (ed.exitMode == 2) return commandLineKey(e, scan, cursorPosition);
      break;
  }
  return Outcome::Continue;
}

void storePositions(Editor& e) {
  e.settle();
  LineEditorState& ed = e.k.screen.editor;
  ed.textPosition = static_cast<uint16_t>(e.tp);
  ed.viewStart = static_cast<uint16_t>(e.vs);
  ed.fieldOffset = static_cast<uint16_t>(e.fo);
}

}  // namespace

int editLine(Kernel& k, uint16_t cursorPosition, uint16_t keep, uint16_t fieldWidth,
             uint16_t maximumLength, uint8_t* buffer) {
  LineEditorState& ed = k.screen.editor;
  WindowRecord& w = k.screen.active;
  const uint8_t savedStart = w.cursorStart, savedEnd = w.cursorEnd;
  modeShape(k);
  k.interp.rawOutput = 1;
  const bool echo = k.screen.stream.on;
  if (echo) beginEcho(k);
  Editor e{k, buffer, maximumLength, 0, 1, 1, 1, 2, w.cursorX};
  // With a maximum length of 0 no key is read, the buffer is left alone and the result is 0.
  Outcome outcome = Outcome::Enter;
  if (maximumLength != 0) {
    if (keep) {
      e.length = static_cast<int>(strnlen(reinterpret_cast<const char*>(buffer), maximumLength));
    }
    buffer[e.length] = 0;
    e.fw = std::max<int>(fieldWidth, 2);
    // Clips the field to the window: from column 70 with right edge 79, a width of 20 becomes 10.
    if (e.column + e.fw > w.right + 1) e.fw = std::max(w.right - e.column + 1, 1);
    ed.fieldWidth = static_cast<uint16_t>(e.fw);
    if (ed.exitMode == 2)
      for (int i = 0; i < e.length; ++i)
        if (buffer[i] == 0x09) buffer[i] = kShownTab;
    e.positionView(cursorPosition);
    storePositions(e);
    for (;;) {
      e.redisplay();
      if (echo)
        echoField(k, std::string_view(reinterpret_cast<const char*>(buffer), size_t(e.length)),
                  size_t(e.tp - 1));
      const int extended = getKey(k);
      if (k.interp.popDownRequest) {
        k.interp.popDownRequest = 0;
        if (k.interp.popDown) k.interp.popDown(k);
        // A break raised while popped down is dropped, and the edit resumes with a fresh
        // redisplay.
        k.interp.breakRequest = 0;
        continue;
      }
      if (k.interp.breakRequest) {
        k.interp.breakRequest = 0;
        // The result is still 0 after a break, so callers have to check errorCode, as opInputLine
        // does.
        fail(k, err::kBreak);
        outcome = Outcome::Enter;
        break;
      }
      const uint8_t key = k.screen.lastKeyByte;
      // Scan codes overlap characters (0x4B is Left but also 'K'), so the extended flag has to be
      // tested first.
      if (extended) {
        outcome = extendedKey(e, key, cursorPosition);
      } else if (key >= 0x20) {
        e.typeCharacter(key);
        outcome = Outcome::Continue;
      } else {
        outcome = controlKey(e, key);
      }
      storePositions(e);
      if (outcome != Outcome::Continue) break;
    }
  }
  // Done before the trimming below, which looks for real tabs.
  for (int i = 0; i < e.length; ++i)
    if (buffer[i] == kShownTab) buffer[i] = 0x09;
  if (ed.exitMode == 2) {
    while (e.length > 0 && (buffer[e.length - 1] == ' ' || buffer[e.length - 1] == 0x09))
      buffer[--e.length] = 0;
  }
  // Releases the stream, so a newline the caller prints next reaches standard output again.
  if (echo) endEcho(k);
  k.interp.rawOutput = 0;
  w.cursorStart = savedStart;
  w.cursorEnd = savedEnd;
  setDisplayCursorShape(k, savedStart, savedEnd);
  return outcome == Outcome::AnyKey ? 1 : 0;
}

void opSetInsertMode(Kernel& k) {
  bool on = false;
  if (!popTruth(k, on)) return;
  // The cursor shape follows at the next editLine, which calls modeShape on entry.
  k.screen.editor.insertMode = on ? 1 : 0;
}

}  // namespace qv
