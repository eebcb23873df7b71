/*
 * Holds the constant tables that turn the language's built-in calls and plain statements into
 * kernel opcodes. An entry pairs a name and its argument letters with either one opcode or a
 * layout, a short sequence of argument, integer and opcode steps. The tables are handed out as
 * spans, and a name listed more than once has several forms told apart by their number of
 * arguments. A compile-time check keeps opcodes that need an in-line operand out of them. Small
 * helpers choose STRING$'s layout, look up a comparison's opcode and word the error for a wrong
 * argument count.
 */
#include "compiler/builtins.h"

#include <array>
#include <utility>

namespace qv::basic {

namespace {

using enum Type;
using O = Opcode;

// Arguments count from 1. A layout may use one more than once or in another order than the call's,
// as the STRING$ layouts do.
constexpr Step kA1 = argument(1), kA2 = argument(2);

// The layouts of the calls that are more than their arguments and one opcode.
constexpr Step kLeft[] = {kA1, integer(1), kA2, O::substring};
// The start is -n, counted from the text's end, and the length is n: RIGHT$("HELLO", 2) takes 2
// characters from place -2, "LO".
constexpr Step kRight[] = {kA1, kA2, O::negate, kA2, O::substring};
// With no length given, 65535 is asked for, so that the text is taken to its end.
constexpr Step kMidToEnd[] = {kA1, kA2, integer(65535), O::substring};
// (x > 0) - (x < 0), which needs a true comparison to be 1, as kHex does: -3 gives 0 - 1 = -1, 5
// gives 1 - 0 = 1, and 0 gives 0.
constexpr Step kSign[] = {kA1, integer(0), O::isGreater, kA1, integer(0), O::isLess, O::subtract};
// CINT and CLNG share this rounding to 0 decimals; the layout makes no difference between their
// ranges.
constexpr Step kRoundToInteger[] = {kA1, integer(0), O::roundTo};
// CSNG and CDBL keep the value as it is: 2.5 + 0 is 2.5. There is no change of precision.
constexpr Step kSameNumber[] = {kA1, integer(0), O::add};
// HEX$ of a negative number is of its 16 bits: HEX$(-1) is FFFF.
constexpr Step kHex[] = {kA1,         kA1,    integer(0), O::isLess, integer(65536),
                         O::multiply, O::add, O::hexText};
// The kernel counts columns and rows from 0 and the language from 1, so the first column, 0, is
// given as 1.
constexpr Step kColumn[] = {kA1, O::cursorColumn, integer(1), O::add};
constexpr Step kRow[] = {kA1, O::cursorRow, integer(1), O::add};
// CSRLIN without an argument is kRow with 0 in the argument's place.
constexpr Step kWindowRow[] = {integer(0), O::cursorRow, integer(1), O::add};
constexpr Step kTrim[] = {kA1, O::trimLeft, O::trimRight};
// systemInformation takes a selector: 0 for COMMAND$ here, 1 for UNLOCKED below.
constexpr Step kCommand[] = {integer(0), O::systemInformation};
constexpr Step kUnlocked[] = {integer(1), O::systemInformation};
// STRING$(n, c) repeats one character: c's first when c is a text, the one of
// code c when c is a number; when only the run shows c's kind, c counts as a
// code when it reads as a number (the code of CHR$ is then 0 otherwise, and
// its character is not used).
constexpr Step kStringOfText[] = {kA2, integer(1), integer(1), O::substring, kA1, O::replicate};
// replicate takes the character first and then the count, the reverse of the call's order:
// STRING$(3, 65) makes "A" from 65, then pushes 3, giving "AAA".
constexpr Step kStringOfCode[] = {kA2, O::characterFromCode, kA1, O::replicate};
// choose takes a condition, the value when true and the value when false, and both values are
// worked out before it picks. So the inner choose puts 0 in place of a text that is no number
// before characterFromCode sees it. For "xy", isNumeric is false, the code becomes 0, and the
// outer choose takes the first character, "x"; for 65 it takes the character of code 65.
constexpr Step kStringOfEither[] = {kA2,       O::isNumeric, kA2,         O::isNumeric,
                                    kA2,       integer(0),   O::choose,   O::characterFromCode,
                                    kA2,       integer(1),   integer(1),  O::substring,
                                    O::choose, kA1,          O::replicate};

// The argument letters number as many as the arguments, so "snn" is a call with three. Forms of
// one name differ in that number, as MID$ with 2 or 3 and CSRLIN with 0 or 1. An entry with a
// layout leaves its opcode as {}, and the layout is what counts; without one, the opcode follows
// the arguments in the order written, which is why IIF can be a bare choose: condition, true
// value, false value.
constexpr Builtin kFunctions[] = {
    // Text
    {"LEN", "s", O::length, Number},
    {"LEFT$", "sn", {}, String, kLeft},
    {"RIGHT$", "sn", {}, String, kRight},
    {"MID$", "sn", {}, String, kMidToEnd},
    {"MID$", "snn", O::substring, String},
    {"CHR$", "n", O::characterFromCode, String},
    {"ASC", "s", O::characterCode, Number},
    {"STR$", "x", O::concatenate, String},       // compiled by number_format.cpp
    {"VAL", "s", O::isNumeric, Number},          // compiled by number_reading.cpp
    {"INSTR", "ss", O::findOccurrence, Number},  // reserved here; compiled by classic_functions.cpp
    {"TALLY", "ss", O::countOccurrences, Number},
    {"SPACE$", "n", O::spaces, String},
    {"STRING$", "nx", {}, String, kStringOfText},  // a text c; stringLayout gives the others
    {"LTRIM$", "s", O::trimLeft, String},
    {"RTRIM$", "s", O::trimRight, String},
    {"TRIM$", "s", {}, String, kTrim},
    {"SQUEEZE$", "s", O::squeeze, String},
    {"QUOTE$", "s", O::quote, String},
    {"FIELD$", "ssn", O::field, String},
    {"AUX1", "", O::auxResult1, Number},
    {"AUX2", "", O::auxResult2, Number},
    {"CONTROL$", "n", O::screenControl, String},
    {"CURSOR$", "nn", O::cursorControl, String},
    // Numbers
    {"ABS", "n", O::absoluteValue, Number},
    {"INT", "n", O::floor, Number},
    {"FIX", "n", O::truncate, Number},
    {"SGN", "n", {}, Number, kSign},
    {"CINT", "n", {}, Number, kRoundToInteger},
    {"CLNG", "n", {}, Number, kRoundToInteger},
    {"CSNG", "n", {}, Number, kSameNumber},
    {"CDBL", "n", {}, Number, kSameNumber},
    {"FRAC", "n", O::fractionalPart, Number},
    {"ROUND", "nn", O::roundTo, Number},
    {"SQR", "n", O::squareRoot, Number},
    {"SIN", "n", O::sine, Number},
    {"COS", "n", O::cosine, Number},
    {"TAN", "n", O::tangent, Number},
    {"ATN", "n", O::arcTangent, Number},
    {"ASN", "n", O::arcSine, Number},
    {"ACS", "n", O::arcCosine, Number},
    {"LOG", "n", O::naturalLog, Number},
    {"EXP", "n", O::exponential, Number},
    {"PI", "", O::pi, Number},
    {"RND", "", O::random, Number},  // reserved here; compiled by random_numbers.cpp
    {"FASTRND", "", O::random, Number},
    {"MAX", "nn", O::maximum, Number},
    {"MIN", "nn", O::minimum, Number},
    {"IIF", "nxx", O::choose, Any},
    {"BITAND", "nn", O::bitAnd, Number},
    {"BITOR", "nn", O::bitOr, Number},
    {"BITXOR", "nn", O::bitXor, Number},
    {"BITNOT", "n", O::bitNot, Number},
    // Conversions
    {"HEX$", "n", {}, String, kHex},
    {"BIN$", "n", O::binaryText, String},
    {"HEXVAL", "s", O::hexToNumber, Number},
    {"BINVAL", "s", O::binaryToNumber, Number},
    {"ISNUM", "x", O::isNumeric, Number},
    {"FMT", "xs", O::FMT, Any},
    {"TIME$", "", O::timeText, String},
    {"DATE$", "", O::dateText, String},
    {"TIME", "", O::timeNumber, Number},
    {"TIMER", "", O::timeNumber, Number},
    {"DATE", "", O::dateNumber, Number},
    // Keyboard
    {"INKEY$", "", O::readKey, String},
    {"WAITKEY$", "", O::waitKey, String},
    {"KEYWAITING", "", O::keyWaiting, Number},
    {"LASTKEY$", "n", O::lastKey, String},
    {"INSERTMODE", "", O::insertMode, Number},
    // System
    {"ERR", "", O::errorNumber, Number},
    {"ERL", "", O::errorLine, Number},
    {"DOSERR", "", O::dosError, Number},
    {"POS", "n", {}, Number, kColumn},
    {"CSRLIN", "", {}, Number, kWindowRow},
    {"CSRLIN", "n", {}, Number, kRow},
    {"WINDOWINFO", "n", O::windowInfo, Any},
    {"FRE", "n", O::freeMemory, Number},
    {"VERSION$", "", O::kernelVersion, String},
    {"COMMAND$", "", {}, String, kCommand},
    {"UNLOCKED", "", {}, Number, kUnlocked},
    {"ACTIVATION", "", O::activationReason, Number},
    {"BREAKENABLED", "", O::queryBreakEnabled, Number},
    {"HOTKEY$", "", O::hotKeyDefinition, String},
    {"HOTKEYLOCKED", "", O::queryHotKeyLock, Number},
    {"TIMELEFT", "", O::timerCountdown, Number},
    {"EQUIPMENT", "", O::equipmentWord, Number},
    // Files and disks
    {"OPEN", "sn", O::openFile, Number},
    {"FILESIZE", "s", O::fileSize, Number},
    {"FILEDATE", "s", O::fileDate, Number},
    {"FILETIME", "s", O::fileTime, Number},
    {"FILEATTR", "s", O::fileAttributes, Number},
    {"NEXTFILE$", "", O::nextDirectoryEntry, String},
    {"CURDIR$", "", O::currentDirectory, String},
    {"DRIVE$", "", O::currentDrive, String},
    {"DISKFREE", "s", O::diskFree, Number},
    {"VERIFYON", "", O::verifyFlag, Number},
    // Memory and ports
    {"PEEK", "nn", O::peekByte, Number},
    {"INP", "n", O::readPort, Number},
    {"VARPTR", "v", O::variableAddress, Number},
};

// Every entry here is a single opcode with no layout and no result type. A name may be several
// words and may begin another: CHAIN and CHAIN KEEP, or WINDOW OPEN and WINDOW OPEN PLAIN, are
// different statements, so a match on the shorter name alone is not enough. Forms go by argument
// count here too: CLOSE alone closes all files, CLOSE with a number uses another opcode.
constexpr Builtin kStatements[] = {
    {"CLS", "", O::CLEAR_WINDOW},
    {"END", "", O::END},
    {"RUN", "", O::RUN},
    {"NEW", "", O::NEW},
    {"CLEAR", "", O::CLEAR},
    {"LOAD", "s", O::LOAD},
    {"CHAIN", "s", O::CHAIN},
    {"CHAIN KEEP", "s", O::CHAIN_KEEPING},
    {"BREAK", "t", O::SET_BREAK_ENABLED},
    {"POPDOWN", "", O::POPDOWN},
    {"POPDOWN", "s", O::POPDOWN_KEYS},
    {"UNLOAD", "", O::UNLOAD},
    {"HOTKEY", "s", O::SET_HOT_KEY},
    {"HOTKEY LOCK", "t", O::SET_HOT_KEY_LOCK},
    {"FEED DELAY", "n", O::SET_KEY_FEED_DELAY},
    {"KEYS ON", "", O::KEY_TRAPPING_ON},
    {"KEYS OFF", "", O::KEY_TRAPPING_OFF},
    {"KEY OFF", "s", O::KEY_OFF},
    {"ANY KEY OFF", "", O::ANY_KEY_OFF},
    {"TIMER OFF", "", O::TIMER_OFF},
    {"INSERT", "t", O::SET_INSERT_MODE},
    // Screen and windows
    {"RAW ON", "", O::RAW_OUTPUT_ON},
    {"RAW OFF", "", O::RAW_OUTPUT_OFF},
    {"WINDOW OPEN", "nnnn", O::OPEN_WINDOW},
    {"WINDOW OPEN", "nnnnsss", O::OPEN_WINDOW_STYLED},
    {"WINDOW OPEN PLAIN", "nnnn", O::OPEN_WINDOW_PLAIN},
    {"WINDOW CLOSE", "n", O::CLOSE_WINDOW},
    {"WINDOW SELECT", "n", O::SELECT_WINDOW},
    {"WINDOW SHOW", "tn", O::SHOW_WINDOW},
    {"WINDOW MOVE", "nnn", O::MOVE_WINDOW},
    {"WINDOW SIZE", "nnnn", O::MOVE_CURRENT_WINDOW},
    {"BORDER", "sss", O::SET_BORDER_STYLE},
    {"BORDER FLAG", "n", O::SET_BORDER_FLAG},
    {"BORDER CURSOR", "nn", O::BORDER_CURSOR},
    {"CURSOR BACK", "", O::CURSOR_BACK},
    {"SCREEN KERNEL", "", O::SHOW_KERNEL_SCREEN},
    {"SCREEN USER", "", O::HIDE_KERNEL_SCREEN},
    {"SCREEN CURSOR", "nn", O::USER_SCREEN_CURSOR},
    {"SCREEN WRITE", "ssnn", O::WRITE_USER_SCREEN},
    {"SCREEN READ", "vvnnn", O::READ_USER_SCREEN},
    // Printer
    {"PRINTER ON", "", O::PRINTER_ON},
    {"PRINTER OFF", "", O::PRINTER_OFF},
    {"PRINTER WIDTH", "n", O::PRINTER_WIDTH},
    // Files and disks
    {"CLOSE", "", O::CLOSE_ALL},
    {"CLOSE", "n", O::CLOSE},
    {"GET", "vnnn", O::readBlock},
    {"PUT", "snn", O::writeBlock},
    {"LOADVARS", "nn", O::loadVariables},
    {"SAVEVARS", "nn", O::saveVariables},
    {"COPY", "ss", O::COPY},
    {"KILL", "s", O::DELETE},
    {"SETATTR", "sn", O::SETATTR},
    {"FILES", "sn", O::FINDFIRST},
    {"CHDIR", "s", O::CHDIR},
    {"MKDIR", "s", O::MKDIR},
    {"RMDIR", "s", O::RMDIR},
    {"DRIVE", "s", O::DRIVE},
    {"VERIFY", "t", O::VERIFY},
    // Strings in place
    {"UPPER", "v", O::upperCase},
    {"LOWER", "v", O::lowerCase},
    {"REPLACE", "ssv", O::replaceAll},
    // The pop-up interface
    {"APIARG", "v", O::getApiArgument},
    {"APIRESULT", "x", O::setApiResult},
    // Devices, memory and machine code
    {"SOUND", "nn", O::SOUND},
    {"SERIAL", "nnsnn", O::SERIAL},
    {"OUT", "nn", O::OUT},
    {"POKE", "nnn", O::POKE},
    {"RANDOMIZE FAST", "", O::seedRandomFromClock},
    {"RANDOMIZE FAST", "n", O::seedRandom},
    {"CALL CODE", "svvvv", O::CALL_CODE},
};

// These opcodes work on a variable, as the UPPER and LOWER statements show with their "v", instead
// of turning a pushed value into a result. So the two functions are listed apart from kFunctions.
constexpr InPlaceFunction kInPlace[] = {
    {"UCASE$", O::upperCase},
    {"LCASE$", O::lowerCase},
};

// Every opcode a call or a plain statement emits takes no in-line operand.
constexpr bool plain(Opcode op) {
  // An opcode with an operand, such as a jump with its label, would need more than a table entry
  // can give.
  return kOpcodes[opcodeByte(op)].operands == OperandKind::None;
}
constexpr bool plain(Layout layout) {
  // Only operation steps name an opcode; argument and integer steps have none to check.
  for (const Step& step : layout)
    if (step.kind == Step::Kind::Operation && !plain(step.op)) return false;
  return true;
}
// Taking the array by reference lets N be deduced for each table. An entry is judged by its layout
// when it has one, else by its opcode.
template <size_t N>
constexpr bool plain(const Builtin (&table)[N]) {
  for (const Builtin& b : table)
    if (b.layout.empty() ? !plain(b.op) : !plain(b.layout)) return false;
  return true;
}
// Adding an entry whose opcode needs an operand stops the build here. kStringOfText is checked
// through its entry in kFunctions; the other two STRING$ layouts are in no table, so they are
// named themselves.
static_assert(plain(kFunctions) && plain(kStatements) && plain(kStringOfCode) &&
              plain(kStringOfEither));

}  // namespace

// The span views a constant array that lasts for the whole run, so callers may keep pointers to
// its entries.
std::span<const Builtin> builtinFunctions() {
  return kFunctions;
}
std::span<const Builtin> builtinStatements() {
  return kStatements;
}
std::span<const InPlaceFunction> inPlaceFunctions() {
  return kInPlace;
}

// A kind known while compiling gets the short layout. Only Any, whose kind shows when the program
// runs, leaves the switch for the layout that tests the value itself.
Layout stringLayout(Type character) {
  switch (character) {
    case Type::Number: return kStringOfCode;
    case Type::String: return kStringOfText;
    case Type::Any: break;
  }
  return kStringOfEither;
}

// The whole symbol must match, so "<=" is not taken for "<". A symbol that is no comparison, such
// as "+", gives nullopt, which CASE IS turns into its own error.
std::optional<Opcode> comparisonOpcode(std::string_view symbol) {
  static constexpr std::pair<std::string_view, Opcode> kComparisons[] = {
      {"=", O::isEqual},   {"<>", O::isNotEqual},    {"<", O::isLess},
      {">", O::isGreater}, {"<=", O::isLessOrEqual}, {">=", O::isGreaterOrEqual}};
  for (const auto& [s, op] : kComparisons)
    if (s == symbol) return op;
  return std::nullopt;
}

// Lists the count of each form in the order given: MID$ with one argument gives "MID$ takes 2 or 3
// arguments, found 1".
std::string argumentCountError(std::string_view name, const std::vector<const Builtin*>& forms,
                               size_t found) {
  std::string counts;
  for (const Builtin* f : forms) {
    if (!counts.empty()) counts += " or ";
    counts += std::to_string(f->args.size());
  }
  // The singular is for a lone "1" only: LEN "takes 1 argument", while CSRLIN "takes 0 or 1
  // arguments".
  return std::string(name) + " takes " + counts + " argument" + (counts == "1" ? "" : "s") +
         ", found " + std::to_string(found);
}

}  // namespace qv::basic
