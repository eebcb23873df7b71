// The parser: recursive descent over the tokens, one statement at a time,
// emitting the instruction list through the code generator as it goes. Block
// statements keep their open blocks on a stack; an error skips to the next
// statement, so one run reports every error of the file.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compiler/builtins.h"
#include "compiler/codegen.h"
#include "compiler/diagnostics.h"
#include "compiler/keywords.h"
#include "compiler/lexer.h"

namespace qv::basic {

inline constexpr int kLastLineNumber = 65529;

struct ParseOptions {
  bool lineNumbers = true;  // a setLine per source line
};

class Parser {
 public:
  Parser(std::string_view source, Diagnostics& diagnostics, ParseOptions options);

  void program();
  const CodeGen& code() const { return code_; }
  int commonCount() const { return commonCount_; }

 private:
  // A syntax error unwinds to the statement loop, which skips to the next statement.
  struct SyntaxError {};

  // One level of nesting (parentheses, arguments, unary operators, statements
  // inside statements), each taking the parser's stack: past kMaxNesting
  // levels it is an error, and the rest of the line is skipped.
  static constexpr int kMaxNesting = 500;
  class Nested {
   public:
    explicit Nested(Parser& parser);
    ~Nested() { --parser_.depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

   private:
    Parser& parser_;
  };

  // The result of an expression: what it is known to be, and whether it is
  // exactly one CHR$ call (so that concatenation can append the character).
  // `text` is the string literal the expression is made of, if it is one.
  struct Expr {
    Type type = Type::Any;
    bool chrCall = false;
    const Token* text = nullptr;
    bool isDouble = false;  // a number of double precision: printed to 16 digits
    bool isTruth = false;   // -1 or 0: a comparison, or logic on comparisons
  };
  struct Block {
    BlockKind kind;
    SourcePlace at;
    std::string top;                        // loop start (WHILE, DO), FOR body
    std::string next;                       // IF: the next ELSEIF/ELSE test; SELECT: the next CASE
    std::string end;                        // after the block; FOR: after its NEXT
    std::string variableKey, variableName;  // FOR control variable; SELECT's value variable
    bool sawElse = false;
    bool sawCase = false;
    bool headerRead = false;  // false: its line had an error, already reported
  };

  struct Constant {
    bool isText = false;
    double number = 0;
    bool isInteger = false;
    std::string text;
  };

  // Tokens
  const Token& peek(int ahead = 0) const;
  const Token& advance();
  bool isSymbol(std::string_view s, int ahead = 0) const;
  bool isWord(std::string_view lowerWord, int ahead = 0) const;
  bool acceptSymbol(std::string_view s);
  bool acceptWord(std::string_view lowerWord);
  void expectSymbol(std::string_view s);
  void expectWord(std::string_view lowerWord);
  bool atStatementEnd() const;
  [[noreturn]] void fail(const Token& at, std::string message);
  [[noreturn]] void failExpected(std::string_view what);
  [[noreturn]] void failReserved(const Token& t, std::string_view role);
  void warnIfNotNumber(const Expr& e, std::string_view needer);
  static std::string describe(const Token& t);

  // Program and lines
  void line();
  bool pastTheBodyLimit();
  void statementList();
  void statement();        // one statement, numbered for RESUME NEXT where it is used
  void trialReading();     // one statement, read again as a crunched line if it must
  void readStatement();    // one statement, as it stands
  void pullToken() const;  // the next token from the lexer (or the crunched reading) into tokens_
  bool crunchedName(const Token& t, size_t* keywordLength = nullptr) const;
  std::vector<Token> splitName(const Token& t) const;
  void skipStatement();
  void closeOpenBlocks();
  void checkLabels();
  void checkArrays();
  void prescanCommon();
  void commonNames(const std::vector<Token>& statement);

  // Arrays (arrays.cpp): each dimension's bounds, a constant or a variable of the compiler's own
  struct ArrayBound {
    long value = 0;
    int variable = -1;
  };
  struct ArrayDimension {
    ArrayBound low, high;
  };
  struct ArrayShape {
    std::vector<ArrayDimension> dimensions;
    bool automatic = false;  // used without DIM
    bool plain() const;      // one dimension from 0, as the kernel's arrays
  };
  void pushBound(const ArrayBound& b);
  void pushExtent(const ArrayDimension& d);
  void pushLastPlace(const ArrayShape& shape);
  ArrayBound dimBound(const Token& name, const std::string& which);
  void optionStatement();
  void elementIndex(const Token& name);
  void dimensionAutomaticArrays(Code& start);
  void startCode();  // what runs before the first line: arrays, DATA, the random numbers

  // DATA, READ, RESTORE (data_statements.cpp)
  struct DataItem {
    std::string text;              // as written, a quoted one without its quotes
    std::optional<double> number;  // when it reads as a number
    int line = 0;
  };
  void dataStatement();
  void readDataStatement();
  void restoreStatement();
  void fillDataTables(Code& start);

  // RND and RANDOMIZE (random_numbers.cpp)
  int randomState(const Token& at);
  void reduceRandomState(int state);
  void pushNextRandomState(int state);
  void stepRandomState(int state);
  Expr randomCall(const Token& name);
  void randomizeStatement();
  void seedRandomNumbers(Code& start);

  // DEF FN (def_fn.cpp)
  struct UserFunction {
    const Token* at = nullptr;
    std::vector<std::string> parameters;  // keys
    size_t body = 0;                      // the token its expression starts at
  };
  void defStatement();
  bool isUserFunction(const std::string& key) const;
  Expr userFunctionCall(const Token& name);
  std::optional<int> parameterVariable(const std::string& key) const;

  // INSTR, TRON and TROFF, WIDTH (classic_functions.cpp)
  Expr instrCall(const Token& name);
  Expr hexCall(const Token& name);
  void prescanTrace();
  void traceLine(int number);
  void traceStatement(bool on);
  void tronStatement();
  void troffStatement();
  void widthStatement();
  void colorStatement();
  void locateStatement();
  void keyStatement();
  void beepStatement();  // what runs before the first line: arrays, DATA, the random numbers

  // Statements
  bool plainStatement();
  void assignment(bool explicitLet);
  void printStatement();
  void lprintStatement();
  void printItems(bool printer);
  void printUsing();
  void printExponentField(int value, int text, int digits, const std::string& format,
                          bool unsigned_);
  void pushColumn();
  void printZone();
  void startPrinterState();
  void notePrinter(Opcode op);
  void printTab();
  void printSpaces();
  void inputStatement();
  void readInput(bool wholeLine);
  void emitInputField();
  void dimStatement();
  void eraseStatement();
  void constStatement();
  void commonStatement();
  void letStatement();
  void gotoStatement();
  void gosubStatement();
  void lineStatement();
  void midOrAssignment();
  [[noreturn]] void failSecondWord(std::string_view first, const std::vector<std::string>& words);
  void returnStatement();
  void onStatement();
  void resumeStatement();
  bool usesResumeNext() const;
  void numberStatement();
  void afterNumberedStatement();
  void resumeNextStatement();
  void emitResumeDispatch();
  std::string errorHandlerEntry(std::string handler);
  void nameStatement();
  void midStatement();
  void locationStatement();
  void endStatement();
  void swapStatement();
  void stopStatement();

  // Blocks
  void ifStatement();
  void elseIfStatement();
  void elseStatement();
  void endIfStatement();
  void forStatement();
  void nextStatement();
  void exitStatement();
  void whileStatement();
  void wendStatement();
  void doStatement();
  void loopStatement();
  void selectStatement();
  void caseStatement();
  void endSelectStatement();
  Block* innermost(BlockKind kind);
  bool closeBlock(BlockKind kind, std::string_view closer, const Token& at);
  void reportUnclosed(const Block& b, const Token* closedBy, std::string_view closer);
  bool ifOpensBlock() const;

  // Expressions
  Expr expression();
  static Expr numberOf(const Expr& left, const Expr& right);
  Expr bitLevel(int level);
  Expr notExpr();
  static Expr truth();
  Expr moduloExpr();
  Expr integerLevel(bool modulo);
  void roundToInteger();
  void integerStore(Code value, bool sixteenBits, const Token& at);
  void bitOperand();
  void signedResult();
  void bitNot();
  template <typename Operand>
  void integerOperands(Code dividend, const Token& at, int& a, int& b, Operand operand);
  void remainder(int a, int b);
  Expr comparison();
  Expr additive();
  Expr term();
  Expr factor();
  Expr power();
  Expr primary();
  Expr callBuiltin(const Token& name);
  void layOut(Layout layout, const std::vector<Code>& args, const Token& at);
  static bool isPlainPush(const Code& code);
  int keepValue(const Code& code, const Token& at);
  Expr inPlaceCall(const Token& name, Opcode op);
  Expr inputCharacters(const Token& name);  // INPUT$(n)
  Expr nameValue(const Token& name);
  void truthValue();
  int reference(bool assigning);  // a variable or element reference: the scalar's number or -1
  void condition();               // an expression whose hoisted code goes before it
  Expr argument(char kind);
  void flushPrelude(size_t mark);
  void textLiteralFits(const Token& t);

  // Numbers as text (number_format.cpp): `value`'s code stored as the
  // routine's argument, then the call; the text is in the variable returned.
  int numberTextStatement(Code value, bool isDouble);
  int numberTextInExpression(Code value, bool isDouble, const Token& at);
  void callNumberText(Code value, bool isDouble, Code& into);
  int numberTextVariable(char which);
  void emitNumberTextRoutine();
  Expr strCall(const Token& name);
  // VAL (number_reading.cpp)
  Expr valCall(const Token& name);
  int valVariable(char which);
  void emitValRoutine();

  // Types of variables (variable_types.cpp)
  std::string typedKey(const std::string& key) const;
  static Expr typeOfKey(const std::string& key);
  bool defTypeStatement();  // DEFINT, DEFLNG, DEFSNG, DEFDBL, DEFSTR: false when it is none
  void zeroNumericVariables();

  // Names
  bool isReserved(const std::string& key) const;
  const Token& nameToken(std::string_view what);  // a name that is not a keyword
  int variable(const std::string& key, const Token& at);
  std::string labelOf(const Token& t);  // a GOTO target
  std::string targetLabel();
  void assigned(const Token& name);  // names assigned, for suggestions
  std::string scratch();             // a variable of the compiler's own, for this statement

  std::string_view source_;
  mutable Lexer lexer_;
  // The tokens read so far; a deque, so that references to them stay valid.
  mutable std::deque<Token> tokens_;
  size_t pos_ = 0;
  Diagnostics& diagnostics_;
  ParseOptions options_;
  CodeGen code_;
  Variables variables_;
  std::vector<Block> blocks_;
  std::map<std::string, Constant> constants_;
  std::map<std::string, SourcePlace> labelsDefined_;
  std::vector<std::pair<std::string, Token>> labelsUsed_;
  std::vector<std::string> labelNames_;     // as written
  std::vector<std::string> assignedNames_;  // scalars, as first written
  std::set<std::string> dimmed_;            // arrays given a DIM or COMMON
  std::vector<const Token*> arraysRead_;    // a(...) in expressions
  std::vector<const Token*> reads_;  // the reads of numeric scalars, for the assignment check
  Code prelude_;
  // Crunched lines: names read as a keyword and the rest, by their place; the
  // tokens to read again before the lexer's; whether a reading is on trial.
  std::set<std::pair<int, int>> splitAt_;
  mutable std::deque<Token> replay_;
  // RESUME NEXT: whether statements are numbered, the label after each, the
  // statements being read, the dispatch's label once a RESUME NEXT needs it.
  bool resumeNext_ = false;
  bool printerState_ = false;  // the program uses PRINTER ON: its commas ask where PRINT goes
  std::vector<std::string> afterStatement_;
  std::vector<size_t> openStatements_;
  std::string resumeDispatch_;
  std::vector<std::pair<std::string, std::string>> handlerEntries_;  // entry, handler
  mutable std::vector<Token> pulled_;
  bool onTrial_ = false;
  std::string inputField_;  // the label of the input routine, once a statement needs it
  std::map<std::string, ArrayShape> shapes_;  // by the array's key, name()
  long optionBase_ = 0;
  std::vector<DataItem> data_;
  std::vector<long> restores_;  // the lines RESTORE goes to
  bool readsData_ = false;
  bool randomUsed_ = false;
  bool traced_ = false;  // the source has TRON
  std::map<std::string, UserFunction> userFunctions_;
  std::map<std::string, int> parameters_;  // of the DEF FN being compiled at a call
  std::set<std::string> expanding_;
  int scratchInUse_ = 0;
  int selectDepth_ = 0;
  int currentLine_ = 0;
  int commonCount_ = 0;
  bool variablesFull_ = false;
  bool numberTextUsed_ = false;
  bool valUsed_ = false;
  std::array<char, 26> defaultTypes_ = filledTypes();  // the suffix of each first letter
  static constexpr std::array<char, 26> filledTypes() {
    std::array<char, 26> types{};
    types.fill('!');
    return types;
  }
  int depth_ = 0;
  bool skipLine_ = false;     // a nesting error skips the rest of its line
  size_t itemsMeasured_ = 0;  // code items counted into instructions_
  long instructions_ = 0;     // instructions emitted, each at least one byte
};

}  // namespace qv::basic
