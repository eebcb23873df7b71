// Control-flow state: the GOSUB stack, the FOR stack and the event definitions.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

struct Kernel;

inline constexpr int kGosubLimit = 20;
inline constexpr int kForFrameSize = 21;
inline constexpr int kForLimit = 20;
inline constexpr int kOnKeyLimit = 20;
inline constexpr uint8_t kAnyKeyEvent = 0xFF;

// A FOR frame, in its byte array:
//   0 control variable, 1 limit (8), 9 limit type, 10 step (8), 18 step type, 19 body address (2)
namespace frame {
inline constexpr int kVariable = 0;
inline constexpr int kLimit = 1;
inline constexpr int kLimitType = 9;
inline constexpr int kStep = 10;
inline constexpr int kStepType = 18;
inline constexpr int kBody = 19;
}  // namespace frame

struct OnKeyEntry {
  uint8_t keyCode = 0;
  uint16_t handler = 0;
};

struct ControlState {
  std::array<uint16_t, kGosubLimit> gosub{};
  uint16_t gosubDepth = 0;

  std::array<uint8_t, kForFrameSize * kForLimit> forStack{};
  uint16_t forDepth = 0;  // bytes in use
  uint16_t committedForDepth = 0;
  int forCompare = 0;  // result of FOR limit, used by FOR step

  // Events.
  bool keyTrapping = false;
  std::array<OnKeyEntry, kOnKeyLimit> onKey{};
  uint8_t onKeyCount = 0;
  bool anyKeyEvents = false;
  uint16_t anyKeyHandler = 0;
  bool timerEvents = false;
  uint16_t timerHandler = 0;
  volatile uint32_t timerCountdown = 0;
  uint32_t timerReload = 0;
  volatile uint8_t pendingKey = 0;  // 0 none, 1-20 ON KEY entry, 0xFF any key
  volatile uint8_t pendingTimer = 0;
};

// Pushes a return address; error 38 when 20 are stacked.
bool pushReturn(Kernel& k, uint16_t address);

// Run-reset part of control flow: both stacks and all events.
void resetControl(Kernel& k);

// Statement boundary: dispatches at most one pending event as a GOSUB.
bool dispatchEvent(Kernel& k);

// END, RUN, LOAD, NEW as operations (used by the prompt commands too).
void endProgram(Kernel& k);
bool runProgram(Kernel& k);
// Loads the program named on the value stack (file name completion, close files,
// full reset, load).
bool loadNamedProgram(Kernel& k);

}  // namespace qv
