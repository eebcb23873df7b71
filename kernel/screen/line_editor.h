// The one-line field editor behind INPUT and the command prompt: the text is
// shown in a field of the current window and scrolls sideways when it is
// longer; text position = view start + field offset - 1 at all times.
#pragma once

#include <cstdint>

namespace qv {

struct Kernel;

// Edits the zero-terminated text in `buffer` (room for maximumLength + 1
// bytes) at the window cursor. Returns 0 when ended by Enter, by Break (error
// 17) or at once (maximum length 0); 1 when another key ended it in exit mode
// 1 (that key is then the editor's ending key).
int editLine(Kernel& k, uint16_t cursorPosition, uint16_t keep, uint16_t fieldWidth,
             uint16_t maximumLength, uint8_t* buffer);

// Statement 0xDE: insert mode := truth.
void opSetInsertMode(Kernel& k);

}  // namespace qv
