// The kernel's main loop and its command prompt "- ". Every pop-up resumes
// the kernel where it left: inside the interpreter, at the prompt, or (the
// first time) at the start of the loop.
#pragma once

#include <cstdint>

namespace qv {

struct Kernel;

namespace resident {

enum class PromptResult : uint8_t { Run = 0, Skip = 1 };

// Never returns: the kernel leaves only through unloadKernel.
[[noreturn]] void runLoop(Kernel& k);

PromptResult commandPrompt(Kernel& k);

}  // namespace resident
}  // namespace qv
