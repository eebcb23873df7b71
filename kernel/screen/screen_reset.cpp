/*
 * Puts fields of the screen state back to their starting values; the run-level reset may also set
 * the display's cursor shape.
 */
#include "kernel/screen/screen_reset.h"

#include "kernel/kernel.h"
#include "kernel/screen/text_output.h"

namespace qv {

void runResetScreen(Kernel& k) {
  k.screen.printer.column = 0;
  k.screen.printer.width = 80;
  k.screen.editor.insertMode = 0;
  if (!k.program.keepMode) setCursorShape(k, 6, 7);
}

void fullResetScreen(Kernel& k) {
  k.screen.printer.port = 0;
  k.screen.lastExitExtended = 0;
  k.screen.lastExitCode = 0;
}

}  // namespace qv
