// Lines and statements: line numbers and labels, the statement loop with its
// recovery, and the statements that are not blocks.
#include <algorithm>
#include <cctype>
#include <map>

#include "compiler/assignment_check.h"
#include "compiler/parser.h"
#include "compiler/strings.h"
#include "compiler/suggestions.h"
#include "kernel/core/program_header.h"

namespace qv::basic {

Parser::Parser(std::string_view source, Diagnostics& diagnostics, ParseOptions options)
    : source_(source), lexer_(source, diagnostics), diagnostics_(diagnostics), options_(options) {
  code_.expect(source.size());
}

// ---- Tokens

// Tokens are read from the lexer as far as they are looked at; the last is End.
const Token& Parser::peek(int ahead) const {
  // Looking past the end gives the End token again, so callers may look ahead without a test of
  // their own.
  size_t i = pos_ + static_cast<size_t>(ahead);
  while (tokens_.size() <= i && (tokens_.empty() || tokens_.back().kind != TokenKind::End))
    pullToken();
  return tokens_[std::min(i, tokens_.size() - 1)];
}

// Returns the token it steps over. At End the position stays, so a loop that skips tokens must
// test for End itself or it would not finish.
const Token& Parser::advance() {
  const Token& t = peek();
  if (t.kind != TokenKind::End) ++pos_;
  return t;
}

// A colon has a token kind of its own but is matched here too, which lets statementList accept ":"
// like other symbols. A text literal with the same characters does not match.
bool Parser::isSymbol(std::string_view s, int ahead) const {
  const Token& t = peek(ahead);
  return (t.kind == TokenKind::Symbol || t.kind == TokenKind::Colon) && t.key == s;
}

// Compares the key, not the text as written, so `w` has to be given in lower case.
bool Parser::isWord(std::string_view w, int ahead) const {
  const Token& t = peek(ahead);
  return t.kind == TokenKind::Name && t.key == w;
}

// The accept methods consume the token only when it matches and report nothing otherwise, so
// alternatives can be tried one after another.
bool Parser::acceptSymbol(std::string_view s) {
  if (!isSymbol(s)) return false;
  advance();
  return true;
}

bool Parser::acceptWord(std::string_view w) {
  if (!isWord(w)) return false;
  advance();
  return true;
}

// The expect methods do not return when the token is missing: the error is reported and
// SyntaxError thrown.
void Parser::expectSymbol(std::string_view s) {
  if (!acceptSymbol(s)) failExpected("'" + std::string(s) + "'");
}

void Parser::expectWord(std::string_view w) {
  if (!acceptWord(w)) failExpected(upperCase(w));
}

// ELSE ends a statement as well, so that one inside a single-line IF stops before it. Nothing is
// consumed; the caller decides what to do with the token.
bool Parser::atStatementEnd() const {
  TokenKind k = peek().kind;
  return k == TokenKind::LineEnd || k == TokenKind::Colon || k == TokenKind::End || isWord("else");
}

std::string Parser::describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::End: return "the end of the file";
    case TokenKind::LineEnd: return "the end of the line";
    case TokenKind::Colon: return "':'";
    case TokenKind::Number: return t.text;
    case TokenKind::String: return "\"" + t.text + "\"";
    case TokenKind::Name: return t.text;
    case TokenKind::Symbol: return "'" + t.text + "'";
  }
  return t.text;
}

// Does not return: the exception unwinds to readStatement, which picks up again after the bad
// statement. Code that runs outside readStatement, such as line(), reports to diagnostics_
// directly instead.
void Parser::fail(const Token& at, std::string message) {
  diagnostics_.error(at.at, std::move(message));
  throw SyntaxError{};
}

// The error stands at the current token, so call this before stepping over the one that is wrong.
void Parser::failExpected(std::string_view what) {
  fail(peek(), "expected " + std::string(what) + ", found " + describe(peek()));
}

// "MAX is a built-in function and cannot be a variable".
void Parser::failReserved(const Token& t, std::string_view role) {
  fail(t, upperCase(t.text) + " is " + std::string(reservedWordIs(t.key)) + " and cannot be " +
              std::string(role));
}

// Counts one level of nesting. A constructor that throws gets no destructor call, so the failing
// path takes its own count back. skipLine_ makes readStatement drop the whole line, as the rest of
// a deeply nested one would bring more errors.
Parser::Nested::Nested(Parser& parser) : parser_(parser) {
  if (++parser_.depth_ <= kMaxNesting) return;
  --parser_.depth_;
  parser_.skipLine_ = true;
  parser_.fail(parser_.peek(),
               "nested too deeply: at most " + std::to_string(kMaxNesting) + " levels");
}

// ---- Program and lines

void Parser::program() {
  // COMMON names must get the first variable numbers, so this comes before startPrinterState,
  // which may create a variable. usesResumeNext must also be answered before the first statement,
  // since it decides whether statements are numbered.
  prescanCommon();
  resumeNext_ = usesResumeNext();
  startPrinterState();
  prescanTrace();
  while (peek().kind != TokenKind::End) {
    line();
    // With the diagnostics full, compiling stops here and the closing steps below are left out.
    if (diagnostics_.full()) return;
    if (pastTheBodyLimit()) {
      diagnostics_.error({tokens_[pos_ - 1].at.line, 1},
                         "the program is too large: its code passes the " +
                             std::to_string(kMaxBodySize) + " bytes of the body here");
      return;
    }
  }
  // Labels and arrays are checked after the last line because a jump or an array may come before
  // the line that defines it.
  closeOpenBlocks();
  checkLabels();
  checkArrays();
  // Keeps the program from running on into the routines emitted next, which are placed after its
  // last statement.
  code_.op(Opcode::END);
  emitInputField();
  emitResumeDispatch();
  emitNumberTextRoutine();
  emitValRoutine();
  zeroNumericVariables();
  // Comes after the whole source is read, because what the start code needs, such as whether RND
  // was used, is known only then. The warning pass then sees the finished code.
  startCode();
  warnReadsBeforeAssignment(code_.items(), commonCount_, reads_, assignedNames_, diagnostics_);
}

// Each instruction takes at least one byte: once there are more than the body
// holds, the rest of the source cannot fit, so compiling it is left out.
bool Parser::pastTheBodyLimit() {
  // itemsMeasured_ lasts from call to call, so an item is counted once and the check after each
  // line stays cheap. The count is a lower bound: staying below the limit does not prove that the
  // program fits.
  const Code& items = code_.items();
  for (; itemsMeasured_ < items.size(); ++itemsMeasured_)
    instructions_ += isInstruction(items[itemsMeasured_]);
  return instructions_ > kMaxBodySize;
}

// Reads one line: an optional line number, an optional label, then the statements. Errors in the
// number or label are reported without throwing, so the statements after them are still compiled.
void Parser::line() {
  while (peek().kind == TokenKind::LineEnd) advance();
  if (peek().kind == TokenKind::End) return;
  const Token& first = peek();
  // The line in the source serves as the number until a line number of the program's own replaces
  // it.
  int number = first.at.line;
  if (first.kind == TokenKind::Number && first.startsLine) {
    advance();
    if (!first.isInteger || first.number > kLastLineNumber) {
      diagnostics_.error(first.at, "a line number is 0 to 65529, not " + first.text);
    } else {
      number = static_cast<int>(first.number);
      // The prefixes N_ and U_ keep line numbers and named labels apart, and targetLabel builds
      // the same strings. The number is used by value, so 010 and 10 collide here as one line used
      // twice.
      std::string label = "N_" + std::to_string(number);
      if (!labelsDefined_.emplace(label, first.at).second)
        diagnostics_.error(first.at, "line number " + first.text + " is used twice");
      code_.label(label);
    }
  }
  // After a line number, ONXGOSUB100: is a crunched statement, not a label.
  bool numbered = first.kind == TokenKind::Number && first.startsLine;
  // A reserved word before a colon is a statement, so "BEEP:" defines no label.
  if (peek().kind == TokenKind::Name && peek(1).kind == TokenKind::Colon &&
      !isReserved(peek().key) && !(numbered && crunchedName(peek()))) {
    const Token& name = advance();
    advance();
    std::string label = "U_" + name.key;
    if (!labelsDefined_.emplace(label, name.at).second)
      diagnostics_.error(name.at, "label " + name.text + " is defined twice");
    else
      labelNames_.push_back(name.text);
    code_.label(label);
  }
  if (peek().kind != TokenKind::LineEnd && peek().kind != TokenKind::End) {
    currentLine_ = number;
    if (options_.lineNumbers) code_.setLine(number);
    // Lines without a number of their own are not traced.
    if (first.kind == TokenKind::Number && first.startsLine) traceLine(number);
    statementList();
  }
  if (peek().kind == TokenKind::LineEnd) advance();
}

// Reads statements up to the end of the line and leaves the LineEnd token for line() to consume.
void Parser::statementList() {
  while (!diagnostics_.full()) {
    if (peek().kind == TokenKind::LineEnd || peek().kind == TokenKind::End) return;
    statement();
    if (acceptSymbol(":")) continue;
    if (peek().kind == TokenKind::LineEnd || peek().kind == TokenKind::End) return;
    // A statement may stop at an ELSE that belongs to no IF here, or leave something else unread.
    // The rest of the line is skipped, so the next turn of the loop finds the line's end and
    // returns.
    diagnostics_.error(peek().at, "expected ':' or the end of the line, found " + describe(peek()));
    while (peek().kind != TokenKind::LineEnd && peek().kind != TokenKind::End) advance();
  }
}

// Reads one statement and is where syntax errors end. A word is tried as a type definition, then
// as a keyword with a handler, then as a plain statement, and at last as the target of an
// assignment.
void Parser::readStatement() {
  size_t m = code_.mark();
  try {
    // Stands inside the try so that its own failure is caught below like other syntax errors.
    Nested nested(*this);
    const Token& t = peek();
    if (t.kind == TokenKind::Symbol && t.key == "?") {
      advance();
      printStatement();
    } else if (t.kind != TokenKind::Name) {
      failExpected("a statement");
    } else {
      // The keyword table says which words start a statement of their own;
      // each has its handler here, which reads the words after the first.
      using Handler = void (Parser::*)();
      // Built once, on first use. The keys are in lower case to match Token::key, and each handler
      // starts with the token after its word.
      static const std::map<std::string_view, Handler> kHandlers = {
          {"print", &Parser::printStatement},   {"input", &Parser::inputStatement},
          {"line", &Parser::lineStatement},     {"let", &Parser::letStatement},
          {"goto", &Parser::gotoStatement},     {"gosub", &Parser::gosubStatement},
          {"return", &Parser::returnStatement}, {"on", &Parser::onStatement},
          {"resume", &Parser::resumeStatement}, {"dim", &Parser::dimStatement},
          {"option", &Parser::optionStatement}, {"data", &Parser::dataStatement},
          {"read", &Parser::readDataStatement}, {"restore", &Parser::restoreStatement},
          {"def", &Parser::defStatement},       {"randomize", &Parser::randomizeStatement},
          {"tron", &Parser::tronStatement},     {"troff", &Parser::troffStatement},
          {"width", &Parser::widthStatement},   {"color", &Parser::colorStatement},
          {"locate", &Parser::locateStatement}, {"key", &Parser::keyStatement},
          {"beep", &Parser::beepStatement},     {"erase", &Parser::eraseStatement},
          {"const", &Parser::constStatement},   {"common", &Parser::commonStatement},
          {"name", &Parser::nameStatement},     {"location", &Parser::locationStatement},
          {"end", &Parser::endStatement},       {"exit", &Parser::exitStatement},
          {"mid$", &Parser::midOrAssignment},   {"if", &Parser::ifStatement},
          {"elseif", &Parser::elseIfStatement}, {"else", &Parser::elseStatement},
          {"endif", &Parser::endIfStatement},   {"for", &Parser::forStatement},
          {"next", &Parser::nextStatement},     {"while", &Parser::whileStatement},
          {"wend", &Parser::wendStatement},     {"do", &Parser::doStatement},
          {"loop", &Parser::loopStatement},     {"select", &Parser::selectStatement},
          {"case", &Parser::caseStatement}};
      // Microsoft's statements that the pop-up dialect lacked.
      static const std::map<std::string_view, Handler> kClassicHandlers = {
          {"lprint", &Parser::lprintStatement},
          {"swap", &Parser::swapStatement},
          {"stop", &Parser::stopStatement}};
      const std::string& k = t.key;
      std::string_view is = reservedWordIs(k);
      const Token& after = peek(1);
      // "PRINT = 5" is caught before PRINT's handler could read the '=' as part of an item, so the
      // message names the real trouble. "<=" and ">=" also end in '=' but assign nothing.
      if (!is.empty() && after.kind == TokenKind::Symbol && after.key.back() == '=' &&
          after.key.size() <= 2 && after.key != "<=" && after.key != ">=")
        failReserved(t, "a variable");
      Handler handler = nullptr;
      for (const auto* table : {&kHandlers, &kClassicHandlers})
        if (auto found = table->find(k); found != table->end()) handler = found->second;
      // The body is empty because the call has already read the statement when it returns true.
      if (defTypeStatement()) {
      } else if (handler) {
        advance();
        (this->*handler)();
      } else if (!plainStatement()) {
        // A reserved word that starts no statement must not become a variable by way of an
        // assignment.
        if (!is.empty()) fail(t, "expected a statement, found " + describe(t));
        assignment(false);
      }
    }
    // Handlers stop where their syntax ends; this catches what is left, such as the 20 in "GOTO 10
    // 20".
    if (!atStatementEnd()) failExpected("the end of the statement");
    flushPrelude(m);
  } catch (const SyntaxError&) {
    // What the broken statement had set aside must not reach the next one, so the prelude and the
    // scratch count are reset before reading goes on.
    prelude_.clear();
    scratchInUse_ = 0;
    if (skipLine_) {
      while (peek().kind != TokenKind::LineEnd && peek().kind != TokenKind::End) advance();
      skipLine_ = false;
    } else {
      // Goes on at the next ':' or ELSE, so later statements of the same line are still checked.
      skipStatement();
    }
  }
}

void Parser::skipStatement() {
  while (!atStatementEnd()) advance();
}

// ---- Plain statements: words, then arguments pushed in order, then the opcode.

bool Parser::plainStatement() {
  // Finds the longest statement name that matches the words here, reads the arguments, then picks
  // the form by their number. False means that nothing was consumed, and the caller may try an
  // assignment.
  const Builtin* best = nullptr;
  size_t bestWords = 0;
  std::vector<std::string> secondWords;  // of the statements that start with this word
  for (const auto& s : builtinStatements()) {
    auto w = split(s.name, ' ');
    if (w.size() > 1 && isWord(lowerCase(w[0])) &&
        std::find(secondWords.begin(), secondWords.end(), w[1]) == secondWords.end())
      secondWords.emplace_back(w[1]);
    if (w.size() < bestWords) continue;
    bool match = true;
    for (size_t i = 0; i < w.size() && match; ++i)
      match = isWord(lowerCase(w[i]), static_cast<int>(i));
    // Strictly longer, so among forms of one name the first is kept; the others are gathered
    // below.
    if (match && w.size() > bestWords) {
      best = &s;
      bestWords = w.size();
    }
  }
  // The first word fits but no second word does. This is reported here because an assignment would
  // give a less helpful message.
  if (!best && !secondWords.empty()) failSecondWord(upperCase(peek().text), secondWords);
  if (!best) return false;
  const Token& at = peek();
  for (size_t i = 0; i < bestWords; ++i) advance();
  std::vector<const Builtin*> forms;
  size_t most = 0;
  for (const auto& s : builtinStatements())
    if (s.name == best->name) {
      forms.push_back(&s);
      most = std::max(most, s.args.size());
    }
  size_t count = 0;
  if (!atStatementEnd()) {
    do {
      // Tested before the argument is read, so the error stands at the first one too many. A
      // statement without arguments has `most` 0 and fails at whatever follows it.
      if (count >= most) fail(peek(), std::string(best->name) + " has too many arguments");
      char kind = 'x';
      // The form is not known yet, so the kind comes from the last form that has this position.
      // Forms of one name therefore have to agree on the kinds of the arguments they share.
      for (const Builtin* f : forms)
        if (count < f->args.size()) kind = f->args[count];
      Expr e = argument(kind);
      if (kind == 'n') warnIfNotNumber(e, best->name);
      ++count;
    } while (acceptSymbol(","));
  }
  // The arguments are already pushed, so only the opcode remains. With forms of 1 and 3 arguments,
  // 2 given arguments match neither and reach the error below.
  for (const Builtin* f : forms) {
    if (f->args.size() != count) continue;
    code_.op(f->op);
    notePrinter(f->op);
    return true;
  }
  fail(at, argumentCountError(best->name, forms, count));
}

// ---- Assignment

void Parser::assignment(bool explicitLet) {
  // The target is pushed before the value, as the assigning opcodes expect. `explicitLet` changes
  // just the error message, for after LET the word cannot be a misspelt statement.
  const Token& target = peek();
  if (target.kind != TokenKind::Name) failExpected("a variable");
  int n = reference(false);
  static constexpr std::pair<std::string_view, Opcode> kOps[] = {
      {"=", Opcode::assignStatement},  {"+=", Opcode::ADD_ASSIGN},
      {"-=", Opcode::SUBTRACT_ASSIGN}, {"*=", Opcode::MULTIPLY_ASSIGN},
      {"/=", Opcode::DIVIDE_ASSIGN},   {"^=", Opcode::POWER_ASSIGN},
      {"&=", Opcode::append}};
  // Symbols are compared whole, so "=" does not match the start of "+=" and the order of the table
  // does not matter.
  for (const auto& [symbol, op] : kOps) {
    if (!acceptSymbol(symbol)) continue;
    size_t m = code_.mark();
    expression();
    char type = typedKey(target.key).back();
    // For a plain '=' to a '%' or '&' variable the value's code is taken back out and handed to
    // integerStore before the assignment.
    if (op == Opcode::assignStatement && (type == '%' || type == '&'))
      integerStore(code_.take(m), type == '%', target);
    // A negative n is no variable number, so the two notes after the opcode are skipped for it.
    code_.op(op);
    if (n >= 0) code_.noteAssigned(n);
    if (n >= 0) assigned(target);
    return;
  }
  // A name with no symbol after it, such as "PRNT X", is more likely a misspelt statement than
  // half an assignment, so the first words of the statements are offered as suggestions.
  if (!explicitLet && peek().kind != TokenKind::Symbol) {
    std::vector<std::string> statements;
    for (const Keyword& k : keywords())
      if (k.kind != KeywordKind::SecondWord && k.kind != KeywordKind::Operator)
        statements.emplace_back(k.words.substr(0, k.words.find(' ')));
    for (const Builtin& b : builtinStatements())
      statements.emplace_back(b.name.substr(0, b.name.find(' ')));
    fail(target, "unknown statement " + target.text + didYouMean(target.text, statements));
  }
  failExpected("'=' after " + target.text);
}

// ---- Variables and constants

void Parser::eraseStatement() {
  do {
    // Arrays are kept under the name with "()" added, so A and A() are two variables.
    const Token& name = nameToken("an array name");
    code_.withVariable(Opcode::ERASE, variable(name.key + "()", name));
  } while (acceptSymbol(","));
}

// Emits no code: the value is worked out here and kept in constants_ for later use.
void Parser::constStatement() {
  do {
    const Token& name = nameToken("a constant's name");
    if (variables_.known(name.key)) fail(name, name.text + " is already a variable");
    expectSymbol("=");
    Constant c;
    bool negative = acceptSymbol("-");
    const Token& v = peek();
    if (v.kind == TokenKind::Number) {
      c.number = negative ? -v.number : v.number;
      c.isInteger = v.isInteger && v.number <= 32768;
    } else if (v.kind == TokenKind::String && !negative) {
      textLiteralFits(v);
      c.isText = true;
      c.text = v.text;
    } else if (v.kind == TokenKind::Name && constants_.count(v.key) &&
               (!negative || !constants_[v.key].isText)) {
      c = constants_[v.key];
      if (negative) c.number = -c.number;
    } else {
      failExpected("a number, a text or a constant");
    }
    advance();
    // The '$' at the end of the name and the kind of the value must agree, both ways.
    if ((name.key.back() == '$') != c.isText)
      fail(name,
           name.key.back() == '$' ? name.text + " needs a text" : name.text + " needs a number");
    if (!constants_.emplace(name.key, c).second) fail(name, name.text + " is defined twice");
  } while (acceptSymbol(","));
}

// COMMON names were numbered first, before the program was read (prescanCommon).
void Parser::commonStatement() {
  // Checks the syntax and emits nothing.
  do {
    nameToken("a variable");
    if (acceptSymbol("(")) expectSymbol(")");
  } while (acceptSymbol(","));
}

// COMMON statements may stand anywhere; their names are numbered first, in
// order, from a reading of their own (a source without the word has none).
void Parser::prescanCommon() {
  constexpr std::string_view kWord = "common";
  auto sameLetter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  };
  // Saves a second reading of most sources. A match inside a text or a longer word costs just
  // time, because the tokens decide below.
  if (std::search(source_.begin(), source_.end(), kWord.begin(), kWord.end(), sameLetter) ==
      source_.end())
    return;
  Diagnostics ignored;  // the real reading reports them
  Lexer lexer(source_, ignored);
  std::vector<Token> statement;
  // True at the start of the source, after a line end or colon and after a line number, so COMMON
  // elsewhere in a statement does not count.
  bool statementStart = true;
  for (Token t = lexer.next(); t.kind != TokenKind::End; t = lexer.next()) {
    bool ends = t.kind == TokenKind::LineEnd || t.kind == TokenKind::Colon;
    if (!ends && (!statement.empty() ||
                  (statementStart && t.kind == TokenKind::Name && t.key == "common"))) {
      statement.push_back(t);
      continue;
    }
    // `statement` holds the tokens from COMMON to the end of its statement and is empty outside
    // one.
    if (!statement.empty()) commonNames(statement);
    statement.clear();
    statementStart = ends || (t.kind == TokenKind::Number && t.startsLine);
  }
  // The last statement may run up to End with no line end before it.
  if (!statement.empty()) commonNames(statement);
  // Right only while no other variable exists yet.
  commonCount_ = variables_.count();
}

// COMMON a, b$, c(): the names of one COMMON statement, numbered in order.
void Parser::commonNames(const std::vector<Token>& t) {
  // Stops quietly at anything unexpected, which commonStatement reports later. `key` gives an
  // empty string past the end. In "COMMON a, c()" j goes from 1 (a) to 3 (c), then to 5 past the
  // brackets, where no comma follows and the loop ends.
  auto key = [&](size_t i) { return i < t.size() ? t[i].key : std::string(); };
  size_t j = 1;
  while (j < t.size() && t[j].kind == TokenKind::Name) {
    std::string name = t[j].key;
    if (isReserved(name)) break;
    const Token& at = t[j];
    if (key(j + 1) == "(" && key(j + 2) == ")") {
      // Counts as dimensioned, so checkArrays does not warn about it.
      dimmed_.insert(name);
      name += "()";
      j += 2;
    }
    variable(name, at);
    if (key(j + 1) != ",") break;
    j += 2;
  }
}

// ---- Jumps

void Parser::letStatement() {
  assignment(true);
}

void Parser::gotoStatement() {
  // The label may be defined further down; checkLabels looks for it at the end.
  code_.jump(Opcode::GOTO, targetLabel());
}

void Parser::gosubStatement() {
  code_.jump(Opcode::GOSUB, targetLabel());
}

void Parser::lineStatement() {
  if (!acceptWord("input")) failSecondWord("LINE", {"INPUT"});
  readInput(true);
}

// MID$(v$, ...) = text as a statement; anything else starting with MID$ is
// read as an assignment, which reports it.
void Parser::midOrAssignment() {
  if (isSymbol("(")) return midStatement();
  // readStatement has stepped over MID$, so the position goes back for assignment to see it as its
  // target.
  --pos_;
  assignment(false);
}

// The first word of two-word statements followed by none of their second
// words: the error stands at the word that is wrong.
void Parser::failSecondWord(std::string_view first, const std::vector<std::string>& words) {
  std::string list;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) list += i + 1 == words.size() ? " or " : ", ";
    list += words[i];
  }
  // plainStatement calls this with the first word still current, the handlers after stepping over
  // it; the test finds the wrong word in both cases.
  const Token& found = peek(isWord(lowerCase(first)) ? 1 : 0);
  std::string hint = found.kind == TokenKind::Name ? didYouMean(found.text, words) : "";
  fail(found,
       "expected " + list + " after " + std::string(first) + ", found " + describe(found) + hint);
}

std::string Parser::targetLabel() {
  const Token& t = peek();
  if (t.kind == TokenKind::Number && t.isInteger) {
    if (t.number > kLastLineNumber) fail(t, "a line number is 0 to 65529, not " + t.text);
    advance();
    // By value, so that 010 and 10 are one line; &H numbers are values too.
    std::string label = "N_" + std::to_string(static_cast<long long>(t.number));
    // The token is kept with the label so that checkLabels can report an undefined one at the
    // place that uses it.
    labelsUsed_.push_back({label, t});
    return label;
  }
  if (t.kind == TokenKind::Name && !isReserved(t.key)) {
    advance();
    labelsUsed_.push_back({"U_" + t.key, t});
    return "U_" + t.key;
  }
  failExpected("a label or a line number");
}

void Parser::returnStatement() {
  // POPDOWN is tested first, or it would be read as a target.
  if (acceptWord("popdown"))
    code_.op(Opcode::RETURN_POPDOWN);
  else if (!atStatementEnd())
    code_.jump(Opcode::RETURN_TO, targetLabel());
  else
    code_.op(Opcode::RETURN);
}

void Parser::onStatement() {
  if (acceptWord("error")) {
    expectWord("goto");
    // A literal 0 switches the handler off, so a line numbered 0 cannot be named as one this way.
    if (peek().kind == TokenKind::Number && peek().number == 0) {
      advance();
      code_.op(Opcode::ON_ERROR_OFF);
    } else {
      // When the program uses RESUME NEXT, the jump goes to an entry step that saves the failed
      // statement's number before the handler runs.
      code_.jump(Opcode::ON_ERROR_GOTO, errorHandlerEntry(targetLabel()));
    }
    return;
  }
  if (isWord("key") || isWord("timer")) {
    bool key = advance().key == "key";
    expression();
    expectWord("gosub");
    code_.jump(key ? Opcode::ON_KEY : Opcode::ON_TIMER, targetLabel());
    return;
  }
  // Both words are tested before either is consumed; otherwise the general form below reads the
  // statement.
  if (isWord("any") && isWord("key", 1)) {
    advance();
    advance();
    expectWord("gosub");
    code_.jump(Opcode::ON_ANY_KEY, targetLabel());
    return;
  }
  expression();
  bool gosub = acceptWord("gosub");
  if (!gosub) expectWord("goto");
  std::vector<std::string> table;
  // At least one target is needed, and the order in the source is the order of the table.
  do table.push_back(targetLabel());
  while (acceptSymbol(","));
  if (table.size() > 255) fail(peek(), "ON ... GOTO takes at most 255 targets");
  code_.jumpTable(gosub ? Opcode::ON_GOSUB : Opcode::ON_GOTO, table);
}

void Parser::resumeStatement() {
  if (acceptWord("next")) return resumeNextStatement();
  if (atStatementEnd() || (peek().kind == TokenKind::Number && peek().number == 0)) {
    if (!atStatementEnd()) advance();
    code_.op(Opcode::RESUME);
  } else {
    code_.jump(Opcode::RESUME_TO, targetLabel());
  }
}

// ---- Other statements

void Parser::nameStatement() {
  expression();
  expectWord("as");
  expression();
  code_.op(Opcode::RENAME);
}

// MID$(v$, position[, count]) = text replaces characters of v$ in place; without
// a count as many as the text has.
void Parser::midStatement() {
  // `splice` takes the variable, position, count and text in that order. Without a count, the
  // text's length has to be pushed before the text: for MID$(a$, 2) = "XY" the stack gets a$, 2,
  // the length 2 and "XY".
  const Token& at = peek();
  expectSymbol("(");
  reference(true);
  expectSymbol(",");
  expression();
  bool hasCount = acceptSymbol(",");
  if (hasCount) expression();
  expectSymbol(")");
  expectSymbol("=");
  size_t m = code_.mark();
  expression();
  if (hasCount) {
    code_.op(Opcode::splice);
    return;
  }
  // The text's length is the count: the text runs once, kept for both uses.
  Code text = code_.take(m);
  // A plain push can be repeated as it is. Anything else is stored in a variable first, since
  // running it twice could give two different texts.
  if (!isPlainPush(text)) text = {withNumber(Opcode::pushVariable, keepValue(text, at))};
  code_.put(text);
  code_.op(Opcode::length);
  code_.put(std::move(text));
  code_.op(Opcode::splice);
}

void Parser::locationStatement() {
  // Must be a literal because its value is used while compiling.
  const Token& t = peek();
  if (t.kind != TokenKind::Number || !t.isInteger || t.number > 32767)
    failExpected("a location number 0 to 32767");
  advance();
  code_.setLocation(static_cast<int>(t.number));
}

void Parser::endStatement() {
  if (acceptWord("if"))
    endIfStatement();
  else if (acceptWord("select"))
    endSelectStatement();
  else if (atStatementEnd())
    code_.op(Opcode::END);
  else
    failSecondWord("END", {"IF", "SELECT"});
}

// ---- Names

const Token& Parser::nameToken(std::string_view what) {
  // The reserved test comes first to give the more exact message. Returns the name after stepping
  // over it.
  const Token& t = peek();
  if (t.kind == TokenKind::Name && isReserved(t.key)) failReserved(t, what);
  if (t.kind != TokenKind::Name) failExpected(what);
  return advance();
}

bool Parser::isReserved(const std::string& key) const {
  return !reservedWordIs(key).empty();
}

void Parser::assigned(const Token& name) {
  // Names are compared as written, so one name in two spellings is listed twice; the order is that
  // of first assignment.
  if (std::find(assignedNames_.begin(), assignedNames_.end(), name.text) == assignedNames_.end())
    assignedNames_.push_back(name.text);
}

// Gives the variable's number, making a new one for an unknown key. When none is left the error is
// reported once, and 0 lets the reading go on to find other errors.
int Parser::variable(const std::string& key, const Token& at) {
  auto n = variables_.number(key);
  if (n) return *n;
  if (!variablesFull_) {
    variablesFull_ = true;
    diagnostics_.error(
        at.at, "too many variables: " + std::to_string(kProgramVariables) + " are available");
  }
  return 0;
}

void Parser::checkLabels() {
  std::vector<std::string> lineNumbers;
  // Taken without the prefix, to be compared with the wrong number for a suggestion.
  for (const auto& [label, at] : labelsDefined_)
    if (label.starts_with("N_")) lineNumbers.push_back(label.substr(2));
  for (const auto& [label, t] : labelsUsed_) {
    // An undefined label is reported at each place that uses it, not once.
    if (labelsDefined_.count(label)) continue;
    if (t.kind == TokenKind::Number)
      diagnostics_.error(
          t.at, "undefined line number " + t.text + didYouMean(label.substr(2), lineNumbers));
    else
      diagnostics_.error(t.at, "undefined label " + t.text + didYouMean(t.text, labelNames_));
  }
}

// A(...) read but never given a DIM, with nearly the name of a function: a
// misspelt call, most likely.
void Parser::checkArrays() {
  std::vector<std::string> functions;
  for (const Builtin& f : builtinFunctions()) functions.emplace_back(f.name);
  for (const Token* t : arraysRead_) {
    // By now the whole source has been read, so a DIM further down counts too.
    if (dimmed_.count(t->key)) continue;
    std::string f = closestName(t->text, functions);
    if (!f.empty())
      diagnostics_.warning(t->at, t->text + " is an array without a DIM; did you mean " + f + "?");
    dimmed_.insert(t->key);  // once per name
  }
}

}  // namespace qv::basic
