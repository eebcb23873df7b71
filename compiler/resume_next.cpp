// RESUME NEXT: the kernel resumes at a label, not after the statement that
// failed, so a program that uses it numbers its statements as they run (a
// variable of the compiler's own set before each) and resumes at a dispatch
// that jumps to the place after the statement of that number. The error
// handler is entered through a step that keeps the number of the statement
// that failed, as the handler's own statements are numbered too.
#include <algorithm>
#include <cctype>

#include "compiler/parser.h"

namespace qv::basic {

namespace {

constexpr const char* kStatementNumber = "%statement";
constexpr const char* kFailed = "%failed";  // the number of the statement that failed
constexpr size_t kTableSize = 255;          // the most targets of one ON ... GOTO

}  // namespace

// Whether the source has RESUME NEXT anywhere (so that the statements are numbered).
bool Parser::usesResumeNext() const {
  std::string text(source_);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (size_t at = text.find("resume"); at != std::string::npos; at = text.find("resume", at + 1)) {
    size_t p = at + 6;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (text.compare(p, 4, "next") == 0) return true;
  }
  return false;
}

// Before a statement: its number, for RESUME NEXT; the label after it comes
// from afterNumberedStatement.
void Parser::numberStatement() {
  if (!resumeNext_) return;
  code_.pushVariable(variable(kStatementNumber, peek()));
  code_.pushInteger(static_cast<long>(afterStatement_.size() + 1));
  code_.op(Opcode::assignStatement);
  afterStatement_.push_back(code_.newLabel());
  openStatements_.push_back(afterStatement_.size() - 1);
}

void Parser::afterNumberedStatement() {
  if (!resumeNext_ || openStatements_.empty()) return;
  code_.label(afterStatement_[openStatements_.back()]);
  openStatements_.pop_back();
}

std::string Parser::errorHandlerEntry(std::string handler) {
  if (!resumeNext_) return handler;
  handlerEntries_.emplace_back(code_.newLabel(), std::move(handler));
  return handlerEntries_.back().first;
}

void Parser::resumeNextStatement() {
  if (resumeDispatch_.empty()) resumeDispatch_ = code_.newLabel();
  code_.jump(Opcode::RESUME_TO, resumeDispatch_);
}

// The dispatch: ON number GOTO the places after the statements, 255 at a time.
void Parser::emitResumeDispatch() {
  if (!resumeNext_) return;
  int number = variable(kStatementNumber, peek()), failed = variable(kFailed, peek());
  for (const auto& [entry, handler] : handlerEntries_) {
    code_.label(entry);
    code_.pushVariable(failed);
    code_.pushVariable(number);
    code_.op(Opcode::assignStatement);
    code_.jump(Opcode::GOTO, handler);
  }
  if (resumeDispatch_.empty()) return;
  code_.label(resumeDispatch_);
  for (size_t first = 0; first < afterStatement_.size(); first += kTableSize) {
    size_t last = std::min(afterStatement_.size(), first + kTableSize);
    code_.pushVariable(failed);
    code_.pushInteger(static_cast<long>(first));
    code_.op(Opcode::subtract);
    code_.jumpTable(Opcode::ON_GOTO,
                    std::vector<std::string>(afterStatement_.begin() + static_cast<long>(first),
                                             afterStatement_.begin() + static_cast<long>(last)));
  }
  code_.op(Opcode::END);
}

}  // namespace qv::basic
