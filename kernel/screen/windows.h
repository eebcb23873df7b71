// Windows: the window table, the window stack, the window memory that holds
// each window's cells, border drawing, and the composing of the kernel screen
// (the user screen image with the visible windows over it).
//
// Window memory invariants: blocks lie back to back from windowMemoryStart,
// heapUsed bytes in all, in no particular order; a window's block holds its
// outer rectangle (border included) row after row and is refreshed from the
// display only by saveWindowContents. An open window has a non-zero block
// offset and is in the stack exactly once; the top of the stack is current.
#pragma once

#include <cstdint>

namespace qv {

struct Kernel;

void computeGeometry(Kernel& k);
// Opens a window described by the active record; error 31 when 20 are open or
// its block does not fit.
bool openWindow(Kernel& k);
void closeWindow(Kernel& k, uint16_t n);
void selectWindow(Kernel& k, uint16_t n);
void setWindowHidden(Kernel& k, uint16_t n, uint16_t flag);
void moveWindow(Kernel& k, uint16_t n, uint16_t column, uint16_t row);
void recreateWindow(Kernel& k);
void drawBorder(Kernel& k);
void saveWindowContents(Kernel& k);
void composeScreen(Kernel& k);
void showKernelScreen(Kernel& k);
void hideKernelScreen(Kernel& k);
void restoreUserDisplay(Kernel& k);

// At activation: the display into the user screen image, and the program's
// cursor, shape, page, video mode and colour-select value.
void captureUserDisplay(Kernel& k);

bool isOpenWindow(const Kernel& k, uint16_t n);
// The active record into the table (no-op before the first window).
void storeActiveRecord(Kernel& k);

}  // namespace qv
