#include "compiler/builtins.h"

#include <array>

namespace qv::basic {

namespace {

using enum Type;

constexpr Builtin kFunctions[] = {
    // Text
    {"LEN", "s", "length", Number},
    {"LEFT$", "sn", "", String, "%1;push 1;%2;substring"},
    {"RIGHT$", "sn", "", String, "%1;%2;negate;%2;substring"},
    {"MID$", "sn", "", String, "%1;%2;push 65535;substring"},
    {"MID$", "snn", "substring", String},
    {"CHR$", "n", "characterFromCode", String},
    {"ASC", "s", "characterCode", Number},
    {"STR$", "x", "", String, "push \"\";%1;concatenate"},
    {"VAL", "s", "", Number, "%1;isNumeric;%1;push 0;choose;push 0;add"},
    {"INSTR", "ss", "", Number, "%1;%2;push 1;findOccurrence"},
    {"INSTR", "ssn", "findOccurrence", Number},
    {"TALLY", "ss", "countOccurrences", Number},
    {"SPACE$", "n", "spaces", String},
    {"STRING$", "nx", "", String, "%2;push 1;push 1;substring;%1;replicate"},  // see callBuiltin
    {"LTRIM$", "s", "trimLeft", String},
    {"RTRIM$", "s", "trimRight", String},
    {"TRIM$", "s", "", String, "%1;trimLeft;trimRight"},
    {"SQUEEZE$", "s", "squeeze", String},
    {"QUOTE$", "s", "quote", String},
    {"FIELD$", "ssn", "field", String},
    {"AUX1", "", "auxResult1", Number},
    {"AUX2", "", "auxResult2", Number},
    {"CONTROL$", "n", "screenControl", String},
    {"CURSOR$", "nn", "cursorControl", String},
    // Numbers
    {"ABS", "n", "absoluteValue", Number},
    {"INT", "n", "floor", Number},
    {"FIX", "n", "truncate", Number},
    {"FRAC", "n", "fractionalPart", Number},
    {"ROUND", "nn", "roundTo", Number},
    {"SQR", "n", "squareRoot", Number},
    {"SIN", "n", "sine", Number},
    {"COS", "n", "cosine", Number},
    {"TAN", "n", "tangent", Number},
    {"ATN", "n", "arcTangent", Number},
    {"ASN", "n", "arcSine", Number},
    {"ACS", "n", "arcCosine", Number},
    {"LOG", "n", "naturalLog", Number},
    {"EXP", "n", "exponential", Number},
    {"PI", "", "pi", Number},
    {"RND", "", "random", Number},
    {"MAX", "nn", "maximum", Number},
    {"MIN", "nn", "minimum", Number},
    {"IIF", "nxx", "choose", Any},
    {"BITAND", "nn", "bitAnd", Number},
    {"BITOR", "nn", "bitOr", Number},
    {"BITXOR", "nn", "bitXor", Number},
    {"BITNOT", "n", "bitNot", Number},
    // Conversions
    {"HEX$", "n", "hexText", String},
    {"BIN$", "n", "binaryText", String},
    {"HEXVAL", "s", "hexToNumber", Number},
    {"BINVAL", "s", "binaryToNumber", Number},
    {"ISNUM", "x", "isNumeric", Number},
    {"FMT", "xs", "FMT", Any},
    {"TIME$", "", "timeText", String},
    {"DATE$", "", "dateText", String},
    {"TIME", "", "timeNumber", Number},
    {"DATE", "", "dateNumber", Number},
    // Keyboard
    {"INKEY$", "", "readKey", String},
    {"WAITKEY$", "", "waitKey", String},
    {"KEYWAITING", "", "keyWaiting", Number},
    {"LASTKEY$", "n", "lastKey", String},
    {"INSERTMODE", "", "insertMode", Number},
    // System
    {"ERR", "", "errorNumber", Number},
    {"ERL", "", "errorLine", Number},
    {"DOSERR", "", "dosError", Number},
    {"POS", "n", "cursorColumn", Number},
    {"CSRLIN", "n", "cursorRow", Number},
    {"WINDOWINFO", "n", "windowInfo", Any},
    {"FRE", "n", "freeMemory", Number},
    {"VERSION$", "", "kernelVersion", String},
    {"COMMAND$", "", "", String, "push 0;systemInformation"},
    {"UNLOCKED", "", "", Number, "push 1;systemInformation"},
    {"ACTIVATION", "", "activationReason", Number},
    {"BREAKENABLED", "", "queryBreakEnabled", Number},
    {"HOTKEY$", "", "hotKeyDefinition", String},
    {"HOTKEYLOCKED", "", "queryHotKeyLock", Number},
    {"TIMELEFT", "", "timerCountdown", Number},
    {"EQUIPMENT", "", "equipmentWord", Number},
    // Files and disks
    {"OPEN", "sn", "openFile", Number},
    {"FILESIZE", "s", "fileSize", Number},
    {"FILEDATE", "s", "fileDate", Number},
    {"FILETIME", "s", "fileTime", Number},
    {"FILEATTR", "s", "fileAttributes", Number},
    {"NEXTFILE$", "", "nextDirectoryEntry", String},
    {"CURDIR$", "", "currentDirectory", String},
    {"DRIVE$", "", "currentDrive", String},
    {"DISKFREE", "s", "diskFree", Number},
    {"VERIFYON", "", "verifyFlag", Number},
    // Memory and ports
    {"PEEK", "nn", "peekByte", Number},
    {"INP", "n", "readPort", Number},
    {"VARPTR", "v", "variableAddress", Number},
};

constexpr Builtin kStatements[] = {
    {"CLS", "", "CLEAR_WINDOW"},
    {"END", "", "END"},
    {"STOP", "", "END"},
    {"RUN", "", "RUN"},
    {"NEW", "", "NEW"},
    {"CLEAR", "", "CLEAR"},
    {"LOAD", "s", "LOAD"},
    {"CHAIN", "s", "CHAIN"},
    {"CHAIN KEEP", "s", "CHAIN_KEEPING"},
    {"BREAK", "t", "SET_BREAK_ENABLED"},
    {"POPDOWN", "", "POPDOWN"},
    {"POPDOWN", "s", "POPDOWN_KEYS"},
    {"UNLOAD", "", "UNLOAD"},
    {"HOTKEY", "s", "SET_HOT_KEY"},
    {"HOTKEY LOCK", "t", "SET_HOT_KEY_LOCK"},
    {"FEED DELAY", "n", "SET_KEY_FEED_DELAY"},
    {"KEYS ON", "", "KEY_TRAPPING_ON"},
    {"KEYS OFF", "", "KEY_TRAPPING_OFF"},
    {"KEY OFF", "s", "KEY_OFF"},
    {"ANY KEY OFF", "", "ANY_KEY_OFF"},
    {"TIMER OFF", "", "TIMER_OFF"},
    {"INSERT", "t", "SET_INSERT_MODE"},
    // Screen and windows
    {"RAW ON", "", "RAW_OUTPUT_ON"},
    {"RAW OFF", "", "RAW_OUTPUT_OFF"},
    {"WINDOW OPEN", "nnnn", "OPEN_WINDOW"},
    {"WINDOW OPEN", "nnnnsss", "OPEN_WINDOW_STYLED"},
    {"WINDOW OPEN PLAIN", "nnnn", "OPEN_WINDOW_PLAIN"},
    {"WINDOW CLOSE", "n", "CLOSE_WINDOW"},
    {"WINDOW SELECT", "n", "SELECT_WINDOW"},
    {"WINDOW SHOW", "tn", "SHOW_WINDOW"},
    {"WINDOW MOVE", "nnn", "MOVE_WINDOW"},
    {"WINDOW SIZE", "nnnn", "MOVE_CURRENT_WINDOW"},
    {"BORDER", "sss", "SET_BORDER_STYLE"},
    {"BORDER FLAG", "n", "SET_BORDER_FLAG"},
    {"BORDER CURSOR", "nn", "BORDER_CURSOR"},
    {"CURSOR BACK", "", "CURSOR_BACK"},
    {"SCREEN KERNEL", "", "SHOW_KERNEL_SCREEN"},
    {"SCREEN USER", "", "HIDE_KERNEL_SCREEN"},
    {"SCREEN CURSOR", "nn", "USER_SCREEN_CURSOR"},
    {"SCREEN WRITE", "ssnn", "WRITE_USER_SCREEN"},
    {"SCREEN READ", "vvnnn", "READ_USER_SCREEN"},
    // Printer
    {"PRINTER ON", "", "PRINTER_ON"},
    {"PRINTER OFF", "", "PRINTER_OFF"},
    {"PRINTER WIDTH", "n", "PRINTER_WIDTH"},
    // Files and disks
    {"CLOSE", "", "CLOSE_ALL"},
    {"CLOSE", "n", "CLOSE"},
    {"GET", "vnnn", "readBlock"},
    {"PUT", "snn", "writeBlock"},
    {"LOADVARS", "nn", "loadVariables"},
    {"SAVEVARS", "nn", "saveVariables"},
    {"COPY", "ss", "COPY"},
    {"KILL", "s", "DELETE"},
    {"SETATTR", "sn", "SETATTR"},
    {"FILES", "sn", "FINDFIRST"},
    {"CHDIR", "s", "CHDIR"},
    {"MKDIR", "s", "MKDIR"},
    {"RMDIR", "s", "RMDIR"},
    {"DRIVE", "s", "DRIVE"},
    {"VERIFY", "t", "VERIFY"},
    // Strings in place
    {"UPPER", "v", "upperCase"},
    {"LOWER", "v", "lowerCase"},
    {"REPLACE", "ssv", "replaceAll"},
    // The pop-up interface
    {"APIARG", "v", "getApiArgument"},
    {"APIRESULT", "x", "setApiResult"},
    // Devices, memory and machine code
    {"SOUND", "nn", "SOUND"},
    {"SERIAL", "nnsnn", "SERIAL"},
    {"OUT", "nn", "OUT"},
    {"POKE", "nnn", "POKE"},
    {"RANDOMIZE", "", "seedRandomFromClock"},
    {"RANDOMIZE", "n", "seedRandom"},
    {"CALL CODE", "svvvv", "CALL_CODE"},
};

constexpr InPlaceFunction kInPlace[] = {
    {"UCASE$", "upperCase"},
    {"LCASE$", "lowerCase"},
};

}  // namespace

std::span<const Builtin> builtinFunctions() {
  return kFunctions;
}
std::span<const Builtin> builtinStatements() {
  return kStatements;
}
std::span<const InPlaceFunction> inPlaceFunctions() {
  return kInPlace;
}

std::string argumentCountError(std::string_view name, const std::vector<const Builtin*>& forms,
                               size_t found) {
  std::string counts;
  for (const Builtin* f : forms) {
    if (!counts.empty()) counts += " or ";
    counts += std::to_string(f->args.size());
  }
  return std::string(name) + " takes " + counts + " argument" + (counts == "1" ? "" : "s") +
         ", found " + std::to_string(found);
}

}  // namespace qv::basic
