// The console statements: the PRINT family, INPUT, clearing the window,
// showing and hiding the kernel screen, the border cursor, raw output and the
// user screen image.
#include <algorithm>
#include <string>
#include <vector>

#include "kernel/core/dispatch.h"
#include "kernel/core/errors.h"
#include "kernel/core/number_text.h"
#include "kernel/core/value_stack.h"
#include "kernel/core/variables.h"
#include "kernel/kernel.h"
#include "kernel/screen/display.h"
#include "kernel/screen/line_editor.h"
#include "kernel/screen/printer.h"
#include "kernel/screen/text_output.h"
#include "kernel/screen/windows.h"

namespace qv {
namespace {

constexpr uint16_t kMaxUserCells = 2000;

// Sends text to the printer; a time-out is error 25.
bool toPrinter(Kernel& k, std::string_view text) {
  if (printText(k, text) & kPrinterTimeout) return fail(k, err::kPrinterError);
  return true;
}

// The operand in B as PRINT shows it: no blanks around numbers.
std::string operandText(Kernel& k, const Operand& v) {
  if (v.kind == kKindInteger) return integerToText(v.integer);
  if (v.kind == kKindReal) return numberToText(v.real);
  return v.stringLength ? textAt(k, v.stringAddress, v.stringLength) : std::string();
}

bool popRowColumn(Kernel& k, uint8_t& column, uint8_t& row) {
  uint16_t r, c;
  if (!popCount(k, r) || !popCount(k, c)) return false;
  row = static_cast<uint8_t>(std::min<uint16_t>(r, kTextRows - 1));
  column = static_cast<uint8_t>(std::min<uint16_t>(c, kTextColumns - 1));
  return true;
}

bool popText(Kernel& k, std::string& text) {
  if (!popString(k)) return false;
  text = k.opA.stringLength ? textAt(k, k.opA.stringAddress, k.opA.stringLength) : std::string();
  return true;
}

}  // namespace

// 0x9C: clear the current window.
void opClearWindow(Kernel& k) {
  putText(k, "\x0C");
}

// 0xCF: value -> shown (or printed) as text.
void opPrintItem(Kernel& k) {
  if (!popValue(k, false)) return;
  const std::string text = operandText(k, k.opB);
  if (k.interp.printerOutput) {
    toPrinter(k, text);
  } else {
    putText(k, text);
  }
}

// 0xD0: end of a PRINT line; starts a new line even in raw mode.
void opPrintEndOfLine(Kernel& k) {
  if (k.interp.printerOutput) {
    toPrinter(k, "\r\n");
    return;
  }
  const uint8_t raw = k.interp.rawOutput;
  k.interp.rawOutput = 0;
  putText(k, "\r\n");
  k.interp.rawOutput = raw;
}

// 0xD1: to the next 8-column zone (screen tab, or spaces to the printer).
void opPrintComma(Kernel& k) {
  if (!k.interp.printerOutput) return putText(k, "\t");
  const PrinterState& p = k.screen.printer;
  if (p.width != 0 && p.column >= p.width) {
    toPrinter(k, "\r\n");
    return;
  }
  const int spaces = (p.column / 8 + 1) * 8 - p.column;
  for (int i = 0; i < spaces; ++i)
    if (!toPrinter(k, " ")) return;
}

// 0xD2 / 0xD3: raw output on and off.
void opRawOutputOn(Kernel& k) {
  k.interp.rawOutput = 1;
}
void opRawOutputOff(Kernel& k) {
  k.interp.rawOutput = 0;
}

// 0xA7: variable, newline, maximum length, field width, keep text, cursor
// position, any-key exit -> the edited line in the variable.
void opInputLine(Kernel& k) {
  bool anyKey, keep, newline;
  uint16_t cursor, width, maxLength;
  if (!popTruth(k, anyKey) || !popCount(k, cursor) || !popTruth(k, keep) || !popCount(k, width) ||
      !popCount(k, maxLength) || !popTruth(k, newline) || !popString(k))
    return;
  const uint16_t variable = k.stack.sourceVariable;
  const int16_t index = k.stack.sourceIndex;
  if (variable == kNoReference) return (void)fail(k, err::kInternalMemoryCorrupt);
  std::string old = keep && k.opA.stringLength ? textAt(k, k.opA.stringAddress, k.opA.stringLength)
                                               : std::string();
  // The work buffer of maximum length + 1 bytes is a temporary string.
  uint8_t work;
  if (!allocateTemporary(k, work)) return;
  if (maxLength == 0xFFFF) return (void)fail(k, err::kOutOfMemory);
  if (!storeText(k, work, -1, std::string(maxLength + 1u, '\0'))) return;
  std::vector<uint8_t> buffer(maxLength + 1u, 0);
  old.resize(std::min<size_t>(old.size(), maxLength));
  std::copy(old.begin(), old.end(), buffer.begin());

  LineEditorState& ed = k.screen.editor;
  ed.exitMode = anyKey ? 1 : 0;
  const int result = editLine(k, cursor, keep, width, maxLength, buffer.data());
  ed.exitMode = 0;
  if (k.errorCode) return;
  if (newline) putString(k, "\r\n");
  k.screen.lastExitExtended = result == 1 ? ed.endingExtended : 0;
  k.screen.lastExitCode = result == 1 ? ed.endingCode : 0x0D;
  const auto* begin = reinterpret_cast<const char*>(buffer.data());
  if (!storeText(k, static_cast<uint8_t>(variable), index, std::string_view(begin))) return;
  deleteVariable(k, work);
}

// 0xC0: show the kernel screen.
void opShowKernelScreen(Kernel& k) {
  showKernelScreen(k);
}

// 0xC1: show the user screen while the kernel keeps running.
void opHideKernelScreen(Kernel& k) {
  if (k.screen.kernelScreenShown) hideKernelScreen(k);
}

// 0xDC: selector, column offset -> cursor on the top (0) or bottom (1) border line.
void opBorderCursor(Kernel& k) {
  WindowRecord& w = k.screen.active;
  if (!w.border) return (void)fail(k, err::kInvalidOperation);
  k.screen.savedBorderX = w.cursorX;
  k.screen.savedBorderY = w.cursorY;
  uint16_t offset, selector;
  if (!popCount(k, offset)) return;
  w.cursorX = static_cast<uint8_t>(std::min<int>(w.left + offset, w.right));
  if (!popCount(k, selector)) return;
  if (selector > 1) return (void)fail(k, err::kInvalidOperation);
  if (selector == 0) {
    w.cursorY = w.outerTop;
  } else {
    w.cursorY = w.bottom == kTextRows - 1 ? w.bottom : static_cast<uint8_t>(w.bottom + 1);
  }
}

// 0xDD: the cursor back where 0xDC found it.
void opCursorBack(Kernel& k) {
  k.screen.active.cursorX = k.screen.savedBorderX;
  k.screen.active.cursorY = k.screen.savedBorderY;
  placeCursor(k);
}

// 0xB0: column, row -> the display cursor on the user screen.
void opUserScreenCursor(Kernel& k) {
  uint16_t row, column;
  if (!popCount(k, row) || !popCount(k, column)) return;
  if (k.screen.kernelScreenShown) return;
  setDisplayCursorShape(k, k.screen.active.cursorStart, k.screen.active.cursorEnd);
  setDisplayCursor(k, 0, static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

// 0xB1: characters, attributes, column, row -> into the user screen image.
void opWriteUserScreen(Kernel& k) {
  uint8_t column, row;
  std::string attributes, characters;
  if (!popRowColumn(k, column, row) || !popText(k, attributes) || !popText(k, characters)) return;
  if (characters.empty()) return;
  characters.resize(std::min<size_t>(characters.size(), kMaxUserCells));
  writeUserCells(k, column, row, reinterpret_cast<const uint8_t*>(characters.data()),
                 static_cast<uint16_t>(characters.size()),
                 reinterpret_cast<const uint8_t*>(attributes.data()),
                 static_cast<uint16_t>(std::min<size_t>(attributes.size(), 0xFFFF)));
}

// 0xA5: character variable, attribute variable, column, row, count -> the
// cells of the user screen image as two strings.
void opReadUserScreen(Kernel& k) {
  uint16_t count;
  uint8_t column, row;
  if (!popCount(k, count) || !popRowColumn(k, column, row) || !popValue(k, false)) return;
  const uint16_t attributeVariable = k.opB.variable;
  const int16_t attributeIndex = k.opB.index;
  if (attributeVariable == kNoReference) return (void)fail(k, err::kInternalMemoryCorrupt);
  count = std::min(count, kMaxUserCells);
  std::string characters(count, '\0'), attributes(count, '\0');
  const uint16_t n =
      readUserCells(k, column, row, count, reinterpret_cast<uint8_t*>(characters.data()),
                    reinterpret_cast<uint8_t*>(attributes.data()));
  characters.resize(n);
  attributes.resize(n);
  uint8_t charTemp, attrTemp;
  if (!allocateTemporary(k, charTemp) || !storeText(k, charTemp, -1, characters)) return;
  if (!allocateTemporary(k, attrTemp) || !storeText(k, attrTemp, -1, attributes)) return;
  if (!adoptTemporary(k, static_cast<uint8_t>(attributeVariable), attributeIndex, attrTemp)) return;
  if (pushVariable(k, charTemp)) opAssign(k);
}

}  // namespace qv
