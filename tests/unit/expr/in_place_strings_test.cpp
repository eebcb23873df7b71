// append, splice, lowerCase, upperCase and replaceAll on a destination variable.
#include <string>
#include <vector>

#include "tests/unit/expr/opcode_fixture.h"

namespace qv::test {
namespace {

using O = Opcode;

// Lies below 100, where push starts placing operand strings, so storing an operand cannot
// overwrite the destination.
constexpr uint8_t kD = 10;  // the destination variable

// These statements leave their result in the destination variable, not on the stack, so run reads
// kD back afterwards.
class InPlaceStrings : public ExprLibTest {
 protected:
  // Stores `d` in the destination, pushes the operands before and after its
  // reference, runs the statement and returns the destination's value.
  Value run(O op, const Value& d, const std::vector<Value>& before,
            const std::vector<Value>& after = {}) {
    // A failed run leaves its error code and perhaps operands behind.
    k.errorCode = 0;
    k.stack.clear();
    store(kD, d);
    // replaceAll takes its operands below the reference, append and splice above it.
    for (const Value& v : before) push(v);
    pushVariable(k, kD);
    for (const Value& v : after) push(v);
    dispatchTable(k.edition)[static_cast<uint8_t>(op)](k);
    EXPECT_TRUE(k.stack.empty() || k.errorCode);
    EXPECT_EQ(checkVariableArea(k), "");
    freeTemporaries(k);  // the statement boundary
    return read(kD);
  }
  Value splice(const std::string& d, int32_t position, int32_t count, const std::string& r) {
    return run(O::splice, S(d), {}, {R(position), R(count), S(r)});
  }
  Value replaceAll(const Value& d, const std::string& search, const std::string& replacement) {
    return run(O::replaceAll, d, {S(search), S(replacement)});
  }
};

TEST_F(InPlaceStrings, AppendTurnsANumberIntoItsText) {
  EXPECT_EQ(run(O::append, I(12), {}, {S("3")}), S("123"));
  EXPECT_EQ(run(O::append, S("ab"), {}, {R(2.5)}), S("ab2.5"));
  EXPECT_EQ(run(O::append, S(""), {}, {S("")}), S(""));
  // The destination appended to itself.
  store(kD, S("xy"));
  // run would copy the text into another variable; pushing one reference twice makes source and
  // destination share it while it grows.
  pushVariable(k, kD);
  pushVariable(k, kD);
  dispatchTable(k.edition)[static_cast<uint8_t>(O::append)](k);
  EXPECT_EQ(read(kD), S("xyxy"));
}

// Element 3 turns from the integer 5 into a text, and element 4 must survive that. run reaches
// only plain variables, so the references are pushed by hand.
TEST_F(InPlaceStrings, AnArrayElementChangesInPlace) {
  ASSERT_TRUE(storeInteger(k, 30, 3, 5));
  ASSERT_TRUE(storeText(k, 30, 4, "next"));
  pushElement(k, 30, 3);
  push(S("x"));
  dispatchTable(k.edition)[static_cast<uint8_t>(O::append)](k);
  ASSERT_EQ(k.errorCode, 0);
  EXPECT_EQ(readBack(k, 30, 3), S("5x"));
  pushElement(k, 30, 4);
  dispatchTable(k.edition)[static_cast<uint8_t>(O::upperCase)](k);
  EXPECT_EQ(readBack(k, 30, 4), S("NEXT"));
  EXPECT_EQ(checkVariableArea(k), "");
}

// Negative positions count from the end, so -1 in ABCDEF is F. Zero and -10 mean the first
// character; 10 means just past the last, where nothing is removed. A negative count is an error
// and leaves the destination alone.
TEST_F(InPlaceStrings, SpliceNormalisesPositionAndCount) {
  EXPECT_EQ(splice("ABCDEF", 2, 3, "x"), S("AxEF"));
  EXPECT_EQ(splice("ABCDEF", -1, 1, "yz"), S("ABCDEyz"));
  EXPECT_EQ(splice("ABCDEF", 10, 5, "!"), S("ABCDEF!"));
  EXPECT_EQ(splice("ABCDEF", 6, 1, "x"), S("ABCDEx"));  // the last character
  EXPECT_EQ(splice("ABCDEF", 6, 9, ""), S("ABCDE"));
  EXPECT_EQ(splice("ABCDEF", 7, 1, "x"), S("ABCDEFx"));  // one past it
  EXPECT_EQ(splice("ABCDEF", 1, 0, ">"), S(">ABCDEF"));
  EXPECT_EQ(splice("ABCDEF", 0, 2, ""), S("CDEF"));
  EXPECT_EQ(splice("ABCDEF", -10, 1, "-"), S("-BCDEF"));
  EXPECT_EQ(splice("ABCDEF", 3, 1, "1234"), S("AB1234DEF"));
  EXPECT_EQ(splice("", 5, 3, "new"), S("new"));
  EXPECT_EQ(run(O::splice, I(1234), {}, {I(2), I(2), S("-")}), S("1-4"));
  EXPECT_EQ(run(O::splice, S("AB"), {}, {I(1), I(-1), S("-")}), S("AB"));
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
}

// The characters @ and [ border A to Z, ` and { border a to z, so a range off by one would change
// them.
TEST_F(InPlaceStrings, CaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(run(O::upperCase, S("ab\xE9z@[`{"), {}), S("AB\xE9Z@[`{"));
  EXPECT_EQ(run(O::lowerCase, S("AB\xC9Z@[`{"), {}), S("ab\xC9z@[`{"));
  EXPECT_EQ(run(O::lowerCase, I(42), {}), S("42"));
  EXPECT_EQ(run(O::upperCase, R(1.5E20), {}), S("1.5E+020"));
  EXPECT_EQ(run(O::upperCase, S(""), {}), S(""));
}

// In aaa the count from the front finds one aa, at position 1. Replacing from the back then takes
// the one at position 2, giving ab where a front replacement would give ba.
TEST_F(InPlaceStrings, ReplaceAllCountsFromTheFrontAndReplacesFromTheBack) {
  EXPECT_EQ(replaceAll(S("abcabc"), "bc", "X"), S("aXaX"));
  EXPECT_EQ(replaceAll(S("aaa"), "aa", "b"), S("ab"));
  EXPECT_EQ(replaceAll(S("aaaa"), "aa", "xyz"), S("xyzxyz"));
  EXPECT_EQ(replaceAll(S("abab"), "ab", ""), S(""));
  EXPECT_EQ(replaceAll(S("abc"), "", "x"), S("abc"));
  EXPECT_EQ(replaceAll(S("a.b.c"), ".", "--"), S("a--b--c"));
  EXPECT_EQ(replaceAll(I(1212), "2", "5"), S("1515"));
  EXPECT_EQ(replaceAll(I(12), "x", "y"), I(12));  // nothing found: the number stays
  EXPECT_EQ(run(O::replaceAll, S("a1a"), {I(1), R(2.5)}), S("a2.5a"));
}

TEST_F(InPlaceStrings, ReplaceAllRefusesTooLongTextsBeforeChangingAnything) {
  k.vars.areaSize = 0xBF00;  // room for texts of 32768 characters
  wipeVariables(k);
  EXPECT_EQ(replaceAll(S("ab"), std::string(32768, 'x'), "y"), S("ab"));
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
  // Wiping releases the 32768-character operand, which push left in its own variable; a second one
  // beside it would need 65536 bytes of an area of 48896.
  wipeVariables(k);
  EXPECT_EQ(replaceAll(S("ab"), "a", std::string(32768, 'y')), S("ab"));
  EXPECT_EQ(k.errorCode, err::kInvalidOperation);
  // 1000 occurrences grown by 100 characters each would pass 65535.
  wipeVariables(k);
  const std::string text(1000, 'a');
  // The result would take 1000 * 101 = 101000 characters. Cut to 16 bits that is 35464, below the
  // area size, so a wrapped length could pass as fitting.
  EXPECT_EQ(replaceAll(S(text), "a", std::string(101, 'b')), S(text));
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
}

// The operands themselves fit; it is the longer result that finds no room. The 7 must then still
// be an integer, not a text.
TEST_F(InPlaceStrings, GrowingBeyondTheStringSpaceLeavesTheDestination) {
  const std::string big(20000, 'q');
  EXPECT_EQ(run(O::append, I(7), {}, {S(big)}), I(7));
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
  wipeVariables(k);
  EXPECT_EQ(run(O::append, S(big), {}, {S(std::string(12000, 'r'))}), S(big));
  EXPECT_EQ(k.errorCode, err::kOutOfMemory);
}

// Every allocation compacts and shifts the whole heap.
TEST_F(InPlaceStrings, TextsAreFoundAgainAfterTheHeapMoves) {
  k.vars.stressCompaction = true;
  store(20, S("filler"));
  EXPECT_EQ(run(O::append, I(12), {}, {I(345)}), S("12345"));
  EXPECT_EQ(run(O::splice, R(0.5), {}, {I(1), I(1), I(99)}), S("99.5"));
  EXPECT_EQ(replaceAll(I(1212), "2", "xyz"), S("1xyz1xyz"));
  EXPECT_EQ(run(O::upperCase, I(-3), {}), S("-3"));
  EXPECT_EQ(read(20), S("filler"));
}

}  // namespace
}  // namespace qv::test
