// The fast engine's decode cache: for a byte offset where a statement starts,
// the numeric statement the bytes there make (`X = X + Y MOD 7`,
// `A(I) = I * 2`, `S += A(I)`, an expression and a conditional jump), decoded
// once into typed steps: the constants decoded, each variable read as the
// kind of number it held when the statement was decoded, each operator
// chosen for its operands' kinds. A step that finds another kind, or an
// operation that could fail or change kind (an integer overflow), gives the
// statement back to the opcodes, which run it as always; such a statement is
// decoded again for its new kinds a few times, then left to the opcodes.
//
// An entry remembers the bytes it was decoded from and is used only while
// the program area still holds them, so whatever writes there (a POKE,
// machine code, a file read, a new program) needs no notice: a changed
// statement is decoded again.
//
// Its steps also keep what they found in the variable area when the entry
// was last run: the host address of a variable's number, of an array's
// elements, the newest FOR frame's counter, step and limit. They hold while
// the cache's generation is the one they were found in. The engine's steps
// and fast paths store numbers only in place (a block of the same size, an
// entry keeping its kind), which moves and retypes nothing; everything else
// that can touch the variable area or the FOR frames (every handler, the
// statement boundary's work, the error path, anything between two runs of
// the engine) bumps the generation first, so nothing kept is stale. Jumps, returns and RESUME land
// on byte offsets as always; one landing inside a statement finds the entry decoded from there, or
// none.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>

namespace qv {

struct ControlState;

inline constexpr int kMaxFusedSteps = 16;
inline constexpr int kMaxFusedBytes = 48;

// A step works on a stack of numbers whose kinds the decoder knows: I an
// integer, R a real. "Below" is the number under the top one.
struct FusedStep {
  enum Kind : uint8_t {
    ConstantI,       // push constants[arg]
    ConstantR,       //
    VariableI,       // push scalar variable arg, which must hold an integer
    VariableR,       // ... a real
    ElementI,        // top (an index) -> element of array arg, an integer
    ElementR,        // ... a real
    TargetVariable,  // the assignment's target: scalar variable arg
    TargetElement,   // the assignment's target: element (index on top, popped) of array arg
    ToRealTop,       // the integer on top becomes a real
    ToRealBelow,     // the integer below the top becomes a real
    AddI,            // below + top, integers, no overflow
    SubtractI,       //
    MultiplyI,       //
    DivideI,         // integers that divide exactly
    ModuloI,         // integers whose result is an integer
    AddR,            // reals
    SubtractR,       //
    MultiplyR,       //
    DivideR,         //
    ModuloR,         // below MOD top: a real MOD a real
    ModuloRI,        // a real MOD an integer (the product of the floor is then exact)
    CompareI,        // comparison opcode arg on integers -> integer 0/1
    CompareR,        // ... on reals
    SquareRoot,      // of the real on top
    // The last step, which ends the statement:
    StoreI,   // the assignment of the integer on top, over a block of its size
    StoreR,   // ... of the real
    UpdateI,  // the compound assignment (arg: 0 add, 1 subtract, 2 multiply) of
              // the integer on top to a target holding an integer
    UpdateR,  // ... (arg: add, subtract, multiply, divide) of the real on top to a real
    JumpI,    // the conditional jump on the integer on top
    JumpR,    // ... on the real
    // Between the statements of a block, and after its last:
    Boundary,  // the statement boundary before the statement at byte arg of the block
    Finish,    // the block's end, at its last byte
    SetLine,   // the current line becomes integers[arg]
    // Statements of one step:
    Next,    // NEXT for the loop whose body is at jumpTarget
    Goto,    // to jumpTarget
    Gosub,   // to jumpTarget, returning after it
    Return,  // to the newest GOSUB's return address
    End,     // any other end: FusedStatement::end with the number on top
  };
  Kind kind;
  uint8_t arg;
  uint16_t bound = 0;          // resolved: an array's upper bound
  int16_t constant = 0;        // resolved: an operator's right operand
  const void* code = nullptr;  // where the engine runs this step (its label)
  uint8_t* at = nullptr;       // resolved: a variable's number, an array's first entry
};

// The newest FOR frame as a block's NEXT found it when the entry was resolved.
struct ResolvedLoop {
  enum Kind : uint8_t { None, Integers, Reals };
  Kind kind = None;            // Integers: counter, step and limit; Reals: a real counter
  bool down = false;           // a negative step: the loop ends below the limit
  uint16_t depth = 0;          // the FOR stack's depth with the frame newest
  uint8_t* counter = nullptr;  // the counter's number
  int32_t stepI = 0, limitI = 0;
  double stepR = 0.0, limitR = 0.0;
};

// The labels of the resolved forms: one per kind (null for none), then the
// compound assignments' by operator (add, subtract, multiply and, for reals,
// divide).
inline constexpr int kUpdateRByOperator = FusedStep::End + 1;
inline constexpr int kUpdateIByOperator = kUpdateRByOperator + 4;
// Then the operators on an integer constant, taken in by the operator: add,
// subtract, multiply, MOD of integers, MOD of a real, comparison.
inline constexpr int kWithConstant = kUpdateIByOperator + 3;
inline constexpr int kResolvedLabels = kWithConstant + 6;

struct FusedStatement {
  // The bytes it was decoded from, a word at a time, with the bits that count.
  std::array<uint64_t, kMaxFusedBytes / 8> bytes{};
  std::array<uint64_t, kMaxFusedBytes / 8> masks{};
  uint8_t words = 0;         // of bytes and masks that count
  uint8_t length = 0;        // program bytes it covers
  uint8_t stackBytes = 0;    // the most its cells could take on the value stack
  uint8_t end = 0;           // the opcode that ends it
  bool valueIsReal = false;  // the kind of the number it assigns or tests
  uint8_t misses = 0;        // how often that happened
  uint16_t jumpTarget = 0;   // a jump's target, NEXT's loop body
  uint64_t resolved = 0;     // the cache's generation its steps were resolved in
  uint64_t seen = 0;         // the generation it last ran in with its plain steps
  // The blocks found after it, by the byte offset they start at: valid in
  // their generation, for blocks whose bytes no step can store into.
  struct Link {
    uint64_t generation = 0;
    FusedStatement* to = nullptr;
    uint16_t pc = 0;
  };
  std::array<Link, 2> links{};
  ResolvedLoop loop;                                  // its NEXT's frame, resolved
  std::array<FusedStep, kMaxFusedSteps + 1> steps{};  // ending with End
  // The steps as resolve fitted them, without those that do nothing then.
  std::array<FusedStep, kMaxFusedSteps + 1> run{};
  bool loopsInPlace = false;  // resolved: nothing it stores can reach its own bytes
  // Constants: integers in `integers`, reals in `reals`, by the step's arg.
  std::array<int16_t, kMaxFusedSteps> integers{};
  std::array<double, kMaxFusedSteps> reals{};

  // Matches no bytes from now on, so that it is decoded again.
  void forget() {
    masks[0] = 0;
    bytes[0] = 1;
  }

  // Whether the program bytes at `at` are still those it was decoded from;
  // `at` has kMaxFusedBytes readable bytes.
  [[gnu::always_inline]] bool matches(const uint8_t* at) const {
    uint64_t w = 0;
    std::memcpy(&w, at, 8);
    if ((w & masks[0]) != bytes[0]) return false;
    for (int i = 1; i < words; ++i) {
      std::memcpy(&w, at + 8 * i, 8);
      if ((w & masks[i]) != bytes[i]) return false;
    }
    return true;
  }
};

class DecodeCache {
 public:
  DecodeCache() = default;
  DecodeCache(const DecodeCache&) = delete;
  DecodeCache& operator=(const DecodeCache&) = delete;

  // Forgets everything when the program area moved to another segment.
  void prepare(uint16_t segment, bool small) {
    if (segment == segment_ && small == small_ && index_ != nullptr) return;
    segment_ = segment;
    small_ = small;
    // Zero pages from the system: a program touches the few it runs.
    index_.reset(static_cast<FusedStatement**>(std::calloc(0x10000, sizeof(FusedStatement*))));
    if (index_ == nullptr) throw std::bad_alloc();
    entries_.clear();
  }

  FusedStatement* const* index() const { return index_.get(); }

  // What entries found in the variable area and the FOR frames holds until
  // the next bump, which whatever may change them does first.
  uint64_t generation() const { return generation_; }
  void bump() { ++generation_; }

  // False when pc is known to start no statement to run as one.
  [[gnu::always_inline]] bool mayHold(uint16_t pc) const { return index_[pc] != none(); }

  // The statement at pc, or null when it runs opcode by opcode. `program`
  // is the segment prepared, with kMaxFusedBytes readable bytes past pc.
  // `code`: the engine's label of each step kind, by kind. `index` is
  // index(), which a caller storing into memory keeps in a local.
  [[gnu::always_inline]] FusedStatement* at(FusedStatement* const* index, const uint8_t* program,
                                            const uint8_t* data, uint16_t pc,
                                            const void* const* code) {
    FusedStatement* f = index[pc];
    if (f == none()) return nullptr;
    if (f != nullptr && f->matches(program + pc)) return f;
    return decode(program, data, pc, code);
  }

  // Fits the steps of f to the variable area at `data` and the FOR frames
  // as they are now, into f.run: each step that can be given what it reads
  // or writes (a variable's number of the kind it expects, a dimensioned
  // array, the frame of its NEXT) runs at its label in `resolved`
  // (kResolvedLabels of them), the others at theirs in `plain`.
  // `program` and `pc` say where f's bytes are.
  void resolve(FusedStatement& f, const uint8_t* program, uint16_t pc, uint8_t* data,
               const ControlState& control, const void* const* plain,
               const void* const* resolved) const;

  // A step of the statement at pc found a number of another kind.
  void miss(FusedStatement& f, uint16_t pc) {
    bump();  // links to it go
    if (++f.misses >= kMaxMisses) {
      index_[pc] = none();
    } else {
      f.forget();
    }
  }

 private:
  static constexpr uint8_t kMaxMisses = 8;
  struct Free {
    void operator()(FusedStatement** p) const { std::free(p); }
  };

  // The mark of a pc that starts no statement to run as one.
  static FusedStatement* none() { return reinterpret_cast<FusedStatement*>(uintptr_t{1}); }

  FusedStatement* decode(const uint8_t* program, const uint8_t* data, uint16_t pc,
                         const void* const* code);

  uint16_t segment_ = 0;
  bool small_ = false;
  uint64_t generation_ = 1;                         // entries start resolved in none
  std::unique_ptr<FusedStatement*[], Free> index_;  // per byte offset: null not looked at
  std::deque<FusedStatement> entries_;              // where the index points
};

}  // namespace qv
