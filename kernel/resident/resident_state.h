// The resident kernel's state: what its interrupt handlers keep beside
// themselves (flags, saved vectors, the two contexts, the foreground's DOS
// identity and video state) and what they share with the interpreter (hot
// key, activation reason, key feed, pop-up API). Handlers share only single
// flags and counters with the interpreter; each flag has one writer side.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/platform/contexts.h"
#include "kernel/platform/memory.h"

namespace qv {

// Activation reasons, as the program reads them.
namespace reason {
inline constexpr uint8_t kHotKey = 0;  // also: resumed after a used-up key feed
inline constexpr uint8_t kTrappedKey = 1;
inline constexpr uint8_t kTimerEvent = 2;
inline constexpr uint8_t kApiCall = 3;
}  // namespace reason

// canPopUp's answers.
enum class PopUp : uint8_t { Refused = 0, Deferred = 1, Now = 2 };

// Vectors read once at install, in the order they are read.
inline constexpr std::array<uint8_t, 9> kInstallVectors = {0x08, 0x09, 0x10, 0x13, 0x16,
                                                           0x17, 0x28, 0xC9, 0xF7};
// The foreground's vectors read at each pop-up, in the order they are read.
inline constexpr std::array<uint8_t, 6> kActivationVectors = {0x08, 0x1C, 0x09, 0x1B, 0x24, 0x00};

inline constexpr uint8_t kHotKeyGuardTicks = 7;  // hot key ignored this long after a pop-up
inline constexpr uint16_t kDosStackCopySize = 40;

// Entry offsets of the kernel's handlers in its code segment; the four bytes
// before the 0xC9 and 0xF7 entries hold the installation signature.
namespace entry {
inline constexpr uint16_t kTimer = 0x0010;
inline constexpr uint16_t kKeyboard = 0x0020;
inline constexpr uint16_t kVideo = 0x0030;
inline constexpr uint16_t kDisk = 0x0040;
inline constexpr uint16_t kKeyboardServices = 0x0050;
inline constexpr uint16_t kIdle = 0x0060;
inline constexpr uint16_t kSignature1 = 0x0070;  // 0xC9
inline constexpr uint16_t kSignature2 = 0x0080;  // 0xF7
inline constexpr uint16_t kBreak = 0x0090;
inline constexpr uint16_t kUserTick = 0x00A0;
inline constexpr uint16_t kCriticalError = 0x00B0;
inline constexpr uint16_t kDivideError = 0x00C0;
inline constexpr uint16_t kCodeSize = 0x0100;
}  // namespace entry

inline constexpr char kInstallSignature[4] = {'q', 'v', 't', 'k'};

struct Kernel;

struct ResidentState {
  // The kernel object itself, when it is owned by its process: the handlers
  // keep it alive for as long as the machine may call them.
  std::weak_ptr<Kernel> self;

  // --- Beside the handlers -------------------------------------------------
  uint8_t installed = 0;
  uint8_t active = 0;
  uint8_t popUpPending = 0;
  uint8_t timerBusy = 0, keyboardBusy = 0, videoBusy = 0, diskBusy = 0, idleBusy = 0;

  uint16_t codeSegment = 0;                    // where the handlers' entries and the signatures lie
  std::array<FarPtr, 256> installVector{};     // indexed by vector number
  std::array<FarPtr, 256> activationVector{};  // indexed by vector number

  ContextId kernelContext = kHostContext;
  ContextId foregroundContext = kHostContext;

  uint16_t kernelPsp = 0;
  uint16_t foregroundPsp = 0;
  FarPtr foregroundDta{};
  FarPtr kernelDta{};
  FarPtr inDosAddress{};
  uint8_t breakChecking = 0;  // DOS's Ctrl-Break checking of the foreground

  uint8_t videoMode = 3;  // copy of 0040:0049, kept up to date by the video hook

  // DOS 2.x: the stack bytes of the idle call, written back at pop-down.
  bool dosStackCopied = false;
  FarPtr dosStackAt{};
  std::array<uint8_t, kDosStackCopySize> dosStack{};

  uint16_t criticalErrorCode = 0;  // 0 or 100 + the DOS critical-error code
  uint16_t keyFeedPollCounter = 0;

  // API result registers for the pop-down of a synchronous call.
  bool apiAnswer = false;
  uint16_t apiAnswerLength = 0;
  FarPtr apiAnswerAddress{};

  // --- Shared with the interpreter ----------------------------------------
  uint8_t hotKeyKind = 2;  // 0 extended key by scan code, 1 character, 2 raw make code
  uint8_t hotKeyCode = 0x4C;
  volatile uint8_t hotKeyGuard = 0;
  volatile uint16_t tickCountdown = 0;  // counted down while active (the tone wait)
  uint8_t activationReason = 0;
  volatile uint8_t keySeen = 0;
  uint8_t keyWaiting = 0;
  uint8_t triggerExtended = 0;
  uint8_t triggerCode = 0;

  uint32_t keyFeed = 0;  // linear address of the next fed byte
  volatile uint16_t keyFeedCount = 0;
  uint16_t keyFeedDelay = 0;
  volatile uint8_t resumeAfterFeed = 0;

  volatile uint8_t apiRequest = 0;  // 0 none, 1 synchronous call served, 2 queued call waits
  uint16_t apiArgumentLength = 0;
  FarPtr apiArgument{};
  std::string apiResult;  // the text a synchronous caller is answered with

  // --- Memory areas ----------------------------------------------------------
  uint8_t noExpandedMemory = 0;
  uint16_t pageFrame = 0;
  uint16_t programHandle = 0, programPages = 0;
  uint16_t screenHandle = 0, screenPages = 0;

  // The prompt's own copy of the line editor's insert mode.
  uint16_t promptInsertMode = 0;
};

}  // namespace qv
