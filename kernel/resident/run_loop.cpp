#include "kernel/resident/run_loop.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kernel/kernel.h"
#include "kernel/platform/machine.h"
#include "kernel/resident/residency.h"
#include "kernel/screen/console_stream.h"
#include "kernel/screen/line_editor.h"
#include "kernel/screen/text_output.h"
#include "kernel/screen/windows.h"

namespace qv::resident {

namespace {

constexpr uint16_t kPromptFieldWidth = 80;
constexpr uint16_t kPromptMaximum = kCommandBufferSize - 1;
constexpr uint16_t kCommandLineMode = 2;

// Whether the prompt command runs or loads a program: only a command the
// prompt does not know runs nothing.
bool runsProgram(const Kernel& k) {
  const std::string_view line = k.config.command();
  const char command =
      line.empty() ? 'r' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
  return k.config.loadFromExe || k.config.lockedProgram || command == 'r' || command == 'l';
}

}  // namespace

PromptResult commandPrompt(Kernel& k) {
  if (k.config.autoRun) {
    // Cleared so that only one pass skips the prompt.
    k.config.autoRun = 0;
    k.interp.popDownRequest = 0;
    showKernelScreen(k);
    return PromptResult::Run;
  }
  putText(k, "- ");
  LineEditorState& ed = k.screen.editor;
  // The prompt keeps its own insert mode, apart from the program's INPUT.
  std::swap(ed.insertMode, k.resident.promptInsertMode);
  const uint16_t exitMode = ed.exitMode;
  ed.exitMode = kCommandLineMode;
  auto* line = reinterpret_cast<uint8_t*>(k.config.commandBuffer.data());
  editLine(k, 1, 0, kPromptFieldWidth, kPromptMaximum, line);
  // Restored before the error test, so a failed edit also leaves the program's editor settings
  // intact.
  ed.exitMode = exitMode;
  std::swap(ed.insertMode, k.resident.promptInsertMode);
  if (k.errorCode != 0) return PromptResult::Skip;
  putText(k, "\r\n");
  if (line[0] != 0) ed.lastCommand = k.config.command();
  return PromptResult::Run;
}

void runLoop(Kernel& k) {
  if (k.config.consoleRun) {
    // One run of the program named by the command tail, then the end.
    runEntry(k);
    const bool failed = k.errorCode != 0;
    if (failed) reportError(k);
    if (k.screen.active.cursorX != k.screen.active.left) putText(k, "\r\n");
    endStream(k);
    unloadKernel(k, failed || k.program.terminate ? 1 : 0);
  }
  for (;;) {
    k.interp.breakRequest = 0;
    k.errorCode = 0;
    if (k.screen.active.cursorX != k.screen.active.left) putText(k, "\r\n");
    if (!k.config.autoRun) k.config.commandBuffer.fill(0);
    if (commandPrompt(k) == PromptResult::Run) {
      const bool program = runsProgram(k);
      runEntry(k);
      if (program && k.machine) k.machine->host().programEnded(k.errorCode != 0);
      if (k.program.terminate) unloadKernel(k, 1);
    }
    if (k.errorCode != 0) reportError(k);
  }
}

}  // namespace qv::resident
