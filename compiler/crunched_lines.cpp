// Old listings typed without blanks ("FORI=1TO8", "IFX>5THEN20", "GOTO100"):
// a statement that does not read as it stands is read again with a name that
// begins with a keyword taken apart into the keyword and the rest, one name
// at a time from the left, until it reads. If it never does, the errors of
// its first reading stand. So a name such as TOTAL, FORM or TOP is only taken
// apart in a statement that fails without it.
#include "compiler/parser.h"
#include "compiler/strings.h"

namespace qv::basic {

// A name (not itself a keyword) that begins with one; its longest such keyword's length.
bool Parser::crunchedName(const Token& t, size_t* keywordLength) const {
  if (t.kind != TokenKind::Name || t.key.size() < 3 || isReserved(t.key)) return false;
  const auto& words = reservedWords();
  std::string upper = upperCase(t.key);
  for (size_t n = upper.size() - 1; n >= 2; --n) {
    if (!words.count(upper.substr(0, n))) continue;
    if (keywordLength) *keywordLength = n;
    return true;
  }
  return false;
}

// The keyword and the tokens of the rest, themselves taken apart where a
// reading before chose to.
std::vector<Token> Parser::splitName(const Token& t) const {
  size_t n = 0;
  crunchedName(t, &n);
  Token word = t;
  word.text = t.text.substr(0, n);
  word.key = t.key.substr(0, n);
  std::vector<Token> parts{word};
  std::string rest = t.text.substr(n);
  Diagnostics ignored;
  Lexer lexer(rest, ignored);
  for (Token r = lexer.next(); r.kind != TokenKind::End; r = lexer.next()) {
    if (r.kind == TokenKind::LineEnd) continue;
    r.at = {t.at.line, t.at.column + static_cast<int>(n) + r.at.column - 1};
    r.startsLine = false;
    if (splitAt_.count({r.at.line, r.at.column}) && crunchedName(r)) {
      for (Token& p : splitName(r)) parts.push_back(std::move(p));
    } else {
      parts.push_back(std::move(r));
    }
  }
  return parts;
}

void Parser::pullToken() const {
  Token t;
  if (!replay_.empty()) {
    t = std::move(replay_.front());
    replay_.pop_front();
  } else {
    t = lexer_.next();
    if (onTrial_) pulled_.push_back(t);
  }
  if (splitAt_.count({t.at.line, t.at.column}) && crunchedName(t)) {
    for (Token& p : splitName(t)) tokens_.push_back(std::move(p));
  } else {
    tokens_.push_back(std::move(t));
  }
}

void Parser::statement() {
  numberStatement();
  trialReading();
  afterNumberedStatement();
}

void Parser::trialReading() {
  if (onTrial_ || depth_ > 0) return readStatement();
  bool candidate = false;
  for (int i = 0;
       !candidate && peek(i).kind != TokenKind::LineEnd && peek(i).kind != TokenKind::End; ++i)
    candidate = crunchedName(peek(i));
  if (!candidate) return readStatement();

  // What a reading changes, to be taken back.
  const size_t start = pos_;
  const std::vector<Token> originals(tokens_.begin() + static_cast<long>(start), tokens_.end());
  const size_t codeMark = code_.mark(), diagnosticsSize = diagnostics_.all().size();
  const int errors = diagnostics_.errorCount();
  const auto blocks = blocks_;
  const Variables variables = variables_;
  const auto constants = constants_;
  const auto dimmed = dimmed_;
  const auto splits = splitAt_;
  const size_t labelsUsed = labelsUsed_.size(), assignedNames = assignedNames_.size(),
               arraysRead = arraysRead_.size(), reads = reads_.size();
  const std::string inputField = inputField_;
  const std::deque<Token> replay = replay_;
  const bool variablesFull = variablesFull_;
  const int selectDepth = selectDepth_;
  const size_t numbered = afterStatement_.size(), open = openStatements_.size();
  auto takeBack = [&] {
    code_.take(codeMark);
    diagnostics_.keepFirst(diagnosticsSize);
    blocks_ = blocks;
    variables_ = variables;
    constants_ = constants;
    dimmed_ = dimmed;
    labelsUsed_.resize(labelsUsed);
    assignedNames_.resize(assignedNames);
    arraysRead_.resize(arraysRead);
    reads_.resize(reads);
    inputField_ = inputField;
    variablesFull_ = variablesFull;
    selectDepth_ = selectDepth;
    afterStatement_.resize(numbered);
    openStatements_.resize(open);
    prelude_.clear();
    scratchInUse_ = 0;
    skipLine_ = false;
    // The tokens as the lexer made them: those there were, those it made since,
    // those that were still to be read again.
    replay_.assign(originals.begin(), originals.end());
    replay_.insert(replay_.end(), pulled_.begin(), pulled_.end());
    replay_.insert(replay_.end(), replay.begin(), replay.end());
    tokens_.resize(start);
    pos_ = start;
  };

  onTrial_ = true;
  for (;;) {
    readStatement();
    if (diagnostics_.errorCount() == errors) break;
    const Token* next = nullptr;
    for (size_t i = start; i < pos_ && !next; ++i)
      if (crunchedName(tokens_[i])) next = &tokens_[i];
    if (!next) {
      takeBack();
      splitAt_ = splits;
      onTrial_ = false;
      pulled_.clear();
      readStatement();
      return;
    }
    std::pair<int, int> place{next->at.line, next->at.column};
    takeBack();
    splitAt_.insert(place);
  }
  onTrial_ = false;
  pulled_.clear();
}

}  // namespace qv::basic
