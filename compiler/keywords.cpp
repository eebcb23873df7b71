// The keyword table, and the lookups the lexer, the parser and the reserved
// names are made from.
#include "compiler/keywords.h"

#include <map>

#include "compiler/builtins.h"
#include "compiler/strings.h"

namespace qv::basic {

namespace {

using enum KeywordKind;
// Keyword's block field is a plain int, -1 for no block, so the enumerators are cast once here and
// the rows below can use them directly.
constexpr int kIf = static_cast<int>(BlockKind::If), kFor = static_cast<int>(BlockKind::For),
              kWhile = static_cast<int>(BlockKind::While), kDo = static_cast<int>(BlockKind::Do),
              kSelect = static_cast<int>(BlockKind::Select);

// The order of rows carries meaning, because the lookups below keep the first match. END IF stands
// before ENDIF, so blockCloser(BlockKind::If) gives "END IF" although both spellings close the
// block. A new spelling of an existing word belongs after the one that messages should show. Rows
// that end in "-1, false" (FIELD, OFF) have no block and stay usable as names.
constexpr Keyword kKeywords[] = {
    // Statements
    {"PRINT", Statement, "[item {[; | ,] item}] [; | ,]", "writes values to the current window"},
    {"LPRINT", Statement, "[item {; | , item}] [; | ,]", "writes values to the printer"},
    {"INPUT", Statement, "[;] [\"prompt\" (; | ,)] variable {, variable} | variable FIELD settings",
     "reads a line into variables"},
    {"INPUT$", Function, "(count)", "waits for count keys and gives them as a text"},
    {"LINE INPUT", Statement, "[;] [\"prompt\" (; | ,)] variable$", "reads a line into a variable"},
    {"LET", Statement, "variable = value", "assigns a value"},
    {"GOTO", Statement, "label", "jumps to a label or line number"},
    {"GOSUB", Statement, "label", "calls a subroutine"},
    {"RETURN", Statement, "[label | POPDOWN]", "returns from a subroutine"},
    {"ON", Statement,
     "value GOTO|GOSUB labels | ERROR GOTO label | KEY n GOSUB label | TIMER n GOSUB label | ANY "
     "KEY GOSUB label",
     "jumps by a value or sets a trap"},
    {"RESUME", Statement, "[0 | label]", "ends an error handler"},
    {"DIM", Statement, "array([low TO] high {, [low TO] high}) {, array(...)}", "makes arrays"},
    {"OPTION BASE", Statement, "0 | 1", "sets the lowest index of the arrays after it"},
    {"DATA", Statement, "item {, item}", "items for READ: numbers, quoted or plain texts"},
    {"READ", Statement, "variable {, variable}", "takes the next DATA items"},
    {"RESTORE", Statement, "[line]", "makes READ start again, at a line's DATA"},
    {"DEF", Statement, "FNname[(parameter {, parameter})] = expression", "defines a function"},
    {"TRON", Statement, "", "prints each line's number in brackets as it runs"},
    {"TROFF", Statement, "", "stops TRON's trace"},
    {"WIDTH", Statement, "columns", "accepted: the console is 80 columns wide"},
    {"COLOR", Statement, "foreground [, background]", "accepted: the colours are left as they are"},
    {"BEEP", Statement, "", "sounds a short tone"},
    {"LOCATE", Statement, "[row] [, [column] [, cursor]]", "moves the cursor, from 1"},
    {"ERASE", Statement, "array {, array}", "frees arrays"},
    {"CONST", Statement, "name = value {, name = value}", "names a constant"},
    {"COMMON", Statement, "name {, name}", "keeps variables across CHAIN"},
    {"NAME", Statement, "old AS new", "renames a file"},
    {"DEFINT", Statement, "letter[-letter] {, letter[-letter]}",
     "names by these letters are integers"},
    {"DEFLNG", Statement, "letter[-letter] {, letter[-letter]}",
     "names by these letters are longs"},
    {"DEFSNG", Statement, "letter[-letter] {, letter[-letter]}",
     "names by these letters are singles"},
    {"DEFDBL", Statement, "letter[-letter] {, letter[-letter]}",
     "names by these letters are doubles"},
    {"DEFSTR", Statement, "letter[-letter] {, letter[-letter]}",
     "names by these letters are strings"},
    {"LOCATION", Statement, "number", "sets the location that error reports name"},
    {"END", Statement, "", "ends the program"},
    {"STOP", Statement, "", "ends the program with \"Break in\" its line"},
    {"SWAP", Statement, "variable, variable", "exchanges two values"},
    {"EXIT", Statement, "FOR | DO | WHILE", "leaves the innermost loop of that kind"},
    {"MID$", Statement, "(variable$, position [, count]) = text", "replaces characters in place"},
    {"REM", Comment, "text", "a comment to the end of the line"},
    // Blocks
    {"IF", BlockOpener, "condition THEN [statements [ELSE statements]] | condition GOTO label",
     "runs statements when a condition holds", kIf},
    {"ELSEIF", BlockMiddle, "condition THEN", "tests again when no branch before ran", kIf},
    {"ELSE", BlockMiddle, "[statement]", "runs when no branch before ran", kIf},
    {"END IF", BlockCloser, "", "ends an IF block", kIf},
    {"ENDIF", BlockCloser, "", "ends an IF block", kIf},
    {"FOR", BlockOpener, "variable = first TO last [STEP step]",
     "counts a variable through a range", kFor},
    {"NEXT", BlockCloser, "[variable {, variable}]", "ends a FOR loop", kFor},
    {"WHILE", BlockOpener, "condition", "repeats while a condition holds", kWhile},
    {"WEND", BlockCloser, "", "ends a WHILE loop", kWhile},
    {"DO", BlockOpener, "[WHILE | UNTIL condition]", "repeats a block", kDo},
    {"LOOP", BlockCloser, "[WHILE | UNTIL condition]", "ends a DO loop", kDo},
    {"SELECT CASE", BlockOpener, "value", "chooses a branch by a value", kSelect},
    {"CASE", BlockMiddle, "ELSE | test {, test}", "a branch of SELECT CASE", kSelect},
    {"END SELECT", BlockCloser, "", "ends a SELECT CASE block", kSelect},
    // Words inside statements
    {"THEN", SecondWord, "", "after IF's condition"},
    {"TO", SecondWord, "", "FOR's last value; a CASE range"},
    {"STEP", SecondWord, "", "FOR's step"},
    {"UNTIL", SecondWord, "", "DO and LOOP's condition to stop"},
    {"IS", SecondWord, "", "CASE IS comparison"},
    {"AS", SecondWord, "", "NAME's new name"},
    {"ERROR", SecondWord, "", "ON ERROR GOTO"},
    {"ANY", SecondWord, "", "ON ANY KEY GOSUB"},
    {"KEY", SecondWord, "", "ON KEY GOSUB"},
    {"TIMER", SecondWord, "", "ON TIMER GOSUB"},
    {"FIELD", SecondWord, "", "INPUT's field settings", -1, false},
    {"USING", SecondWord, "\"picture\"; values", "PRINT's picture of fields"},
    {"OFF", SecondWord, "", "a truth value: 0", -1, false},
    // Operators
    {"AND", Operator, "", "both hold"},
    {"OR", Operator, "", "either holds"},
    {"NOT", Operator, "", "does not hold"},
    {"MOD", Operator, "", "the remainder of a division"},
    {"XOR", Operator, "", "one holds, not both"},
    {"EQV", Operator, "", "both hold or neither"},
    {"IMP", Operator, "", "the first holds only if the second does"},
};

// Without a space, find() gives npos and substr() then takes the whole text: "LINE INPUT" gives
// "LINE", "GOTO" gives "GOTO". The result is a view into the argument and lives no longer than
// that text.
std::string_view firstWord(std::string_view words) {
  return words.substr(0, words.find(' '));
}

}  // namespace

// The span points at the constexpr table itself, so it and the views in its rows stay valid for
// the whole run.
std::span<const Keyword> keywords() {
  return kKeywords;
}

// The words must match in full and in lower case, with one space between two: "line input" is
// found, "line" alone gives null. A caller that reads word by word has to join the words itself
// before asking.
const Keyword* findKeyword(std::string_view lowerWords) {
  // Built at the first call and kept. std::less<> lets find() compare a string_view with the
  // string keys without making a temporary string. The mapped pointers lead into kKeywords, which
  // never moves, so callers may keep them.
  static const std::map<std::string, const Keyword*, std::less<>> kByWords = [] {
    std::map<std::string, const Keyword*, std::less<>> m;
    for (const Keyword& k : kKeywords) m.emplace(lowerCase(k.words), &k);
    return m;
  }();
  auto it = kByWords.find(lowerWords);
  return it == kByWords.end() ? nullptr : it->second;
}

namespace {

// Takes the first row with both this kind and this block, walking the table at each call. A pair
// without a row gives an empty view. Comparing the block as well matters, since five blocks share
// the kinds BlockOpener and BlockCloser.
std::string_view blockWord(BlockKind kind, KeywordKind which) {
  for (const Keyword& k : kKeywords)
    if (k.kind == which && k.block == static_cast<int>(kind)) return k.words;
  return {};
}

// Each reserved word with what it is, the first meaning kept.
const std::map<std::string, std::string_view>& reservedMeanings() {
  // emplace() leaves an existing entry alone, so the order of these four loops decides what a word
  // with several uses is called: built-in functions first, then this file's keywords, then the
  // plain statements. Moving a loop changes the wording of messages, though not the set of
  // reserved words.
  static const std::map<std::string, std::string_view> kMeanings = [] {
    std::map<std::string, std::string_view> m;
    for (const Builtin& f : builtinFunctions())
      m.emplace(std::string(firstWord(f.name)), "a built-in function");
    for (const InPlaceFunction& f : inPlaceFunctions())
      m.emplace(std::string(f.name), "a built-in function");
    // A two-word keyword reserves its first word: SELECT CASE reserves SELECT, and OPTION BASE
    // reserves OPTION but not BASE. END is entered by its own row, so END IF and END SELECT add
    // nothing later.
    for (const Keyword& k : kKeywords) {
      if (!k.reserved) continue;
      // Words that begin or shape a statement, block words and REM included, are called
      // statements. What remains, such as THEN, MOD or INPUT$, becomes "a keyword" here unless an
      // earlier loop has already named it.
      bool statement = k.kind == Statement || k.kind == BlockOpener || k.kind == BlockMiddle ||
                       k.kind == BlockCloser || k.kind == Comment;
      m.emplace(std::string(firstWord(k.words)), statement ? "a statement" : "a keyword");
    }
    for (const Builtin& s : builtinStatements())
      m.emplace(std::string(firstWord(s.name)), "a statement");
    return m;
  }();
  return kMeanings;
}

}  // namespace

// The returned text is the table's own upper-case spelling, so a message built from it follows any
// change made to the row.
std::string_view blockOpener(BlockKind kind) {
  return blockWord(kind, BlockOpener);
}
std::string_view blockCloser(BlockKind kind) {
  return blockWord(kind, BlockCloser);
}

// Made from the keys of reservedMeanings(), so a word is in this set exactly when reservedWordIs()
// has a meaning for it. Adding words here alone would break that agreement.
const std::set<std::string>& reservedWords() {
  static const std::set<std::string> kWords = [] {
    std::set<std::string> s;
    for (const auto& [word, what] : reservedMeanings()) s.insert(word);
    return s;
  }();
  return kWords;
}

// The keys are upper case as in the tables, while the lexer's keys are lower case, hence the
// conversion: "then" is looked up as "THEN". This is the opposite of findKeyword(), whose map has
// lower-case keys. The view returned refers to a string literal, so it outlives the call.
std::string_view reservedWordIs(std::string_view lowerWord) {
  const auto& m = reservedMeanings();
  auto it = m.find(upperCase(lowerWord));
  return it == m.end() ? std::string_view() : it->second;
}

}  // namespace qv::basic
