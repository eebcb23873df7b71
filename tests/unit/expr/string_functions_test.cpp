// The string operators and functions through the dispatch table of each edition.
#include <string>

#include "tests/unit/expr/opcode_fixture.h"

namespace qv::test {
namespace {

using O = Opcode;

// Each test runs once per edition. One table serves both, because call reports the expected
// outcome itself when the small edition correctly refuses an opcode it lacks.
class StringFunctions : public BothEditions<ExprLibTest> {
 protected:
  // field's result and its two auxiliary results.
  void expectField(const std::string& text, const std::string& delimiter, int16_t n,
                   const std::string& piece, uint16_t first, uint16_t last) {
    SCOPED_TRACE(text + " / " + delimiter + " / " + std::to_string(n));
    // field has to run first: the auxiliary results are the positions it leaves in the kernel,
    // which survive the stack being cleared between calls. No full outcome is passed, so field
    // must exist in both editions.
    EXPECT_EQ(call(O::field, {S(text), S(delimiter), I(n)}), Ok(S(piece)));
    EXPECT_EQ(call(O::auxResult1, {}), Ok(R(first)));
    EXPECT_EQ(call(O::auxResult2, {}), Ok(R(last)));
  }
};

// Operands are read as text, so 1 and 2.5 join as 12.5. A character code must fit a byte: 67 adds
// C, 256 gives error 10. The expected text with a zero byte needs its explicit length, or it would
// stop at -5.
TEST_P(StringFunctions, ConcatenationReadsNumbersAsText) {
  expectCases({
      {O::concatenate, {I(1), R(2.5)}, Ok(S("12.5"))},
      {O::concatenate, {S(""), S("")}, Ok(S(""))},
      {O::concatenate, {S("ab"), S("cd")}, Ok(S("abcd"))},
      {O::appendCharacter, {S("ab"), I(67)}, Ok(S("abC"))},
      {O::appendCharacter, {S("ab"), I(256)}, Err(10)},
      {O::appendCharacter, {I(-5), I(0)}, Ok(S(std::string("-5\0", 3)))},
  });
}

// A negative start counts from the end: -3 in hello is 5 - 3 + 1 = 3, giving ll. Zero and -9
// become 1 with the count unchanged. A start past the end gives an empty text, but a negative
// count is error 10.
TEST_P(StringFunctions, SubstringNormalisesItsStart) {
  expectCases({
      {O::substring, {S("hello"), I(2), I(3)}, Ok(S("ell"))},
      {O::substring, {S("hello"), I(-3), I(2)}, Ok(S("ll"))},
      {O::substring, {S("hello"), I(-9), I(2)}, Ok(S("he"))},
      {O::substring, {S("hello"), I(0), I(1)}, Ok(S("h"))},
      {O::substring, {S("hello"), I(6), I(1)}, Ok(S(""))},
      {O::substring, {S("hello"), I(4), I(100)}, Ok(S("lo"))},
      {O::substring, {S("hello"), R(-2147483648.0), I(1)}, Err(10)},
      {O::substring, {S("hello"), I(1), I(-1)}, Err(10)},
      {O::substring, {I(12345), I(2), I(2)}, Ok(S("23"))},
      // The last character, from either end, and the empty text.
      {O::substring, {S("hello"), I(5), I(1)}, Ok(S("o"))},
      {O::substring, {S("hello"), I(5), I(100)}, Ok(S("o"))},
      {O::substring, {S("hello"), I(-1), I(1)}, Ok(S("o"))},
      {O::substring, {S("hello"), I(-5), I(5)}, Ok(S("hello"))},
      {O::substring, {S("hello"), I(6), I(100)}, Ok(S(""))},
      {O::substring, {S(""), I(1), I(1)}, Ok(S(""))},
      {O::substring, {S(""), I(-1), I(1)}, Ok(S(""))},
  });
}

// Codes are unsigned bytes: \xE9 gives 233, not -23. An empty text has no first character, hence
// error 10. The length of a number is that of its text, 3 for 1.5.
TEST_P(StringFunctions, CharactersAndCodes) {
  expectCases({
      {O::characterFromCode, {I(65)}, Ok(S("A"))},
      {O::characterFromCode, {I(0)}, Ok(S(std::string(1, '\0')))},
      {O::characterFromCode, {I(256)}, Err(10)},
      {O::characterCode, {S("A")}, Ok(I(65))},
      {O::characterCode, {S("\xE9x")}, Ok(I(233))},
      {O::characterCode, {S("")}, Err(10)},
      {O::length, {R(1.5)}, Ok(I(3))},
      {O::length, {S("")}, Ok(I(0))},
  });
}

// findOccurrence returns a position from 1, or 0 when there is none. Its matches may overlap, so
// aa in aaaa starts at 1, 2 and 3, while countOccurrences gives 2. An empty search text matches
// nothing in either.
TEST_P(StringFunctions, FindCountsOverlapsAndCountDoesNot) {
  expectCases({
      {O::findOccurrence, {S("aaaa"), S("aa"), I(2)}, Ok(I(2))},
      {O::findOccurrence, {S("aaaa"), S("aa"), I(3)}, Ok(I(3))},
      {O::findOccurrence, {S("aaaa"), S("aa"), I(4)}, Ok(I(0))},
      {O::findOccurrence, {S("abcabc"), S("bc"), I(2)}, Ok(I(5))},
      {O::findOccurrence, {S("abc"), S(""), I(1)}, Ok(I(0))},
      {O::findOccurrence, {S("abc"), S("abcd"), I(1)}, Ok(I(0))},
      {O::findOccurrence, {S("abc"), S("b"), I(0)}, Ok(I(0))},
      {O::findOccurrence, {S("abc"), S("c"), I(1)}, Ok(I(3))},
      {O::findOccurrence, {S("abcc"), S("c"), I(2)}, Ok(I(4))},
      {O::findOccurrence, {S("abc"), S("bc"), I(1)}, Ok(I(2))},
      {O::findOccurrence, {S("abc"), S("abc"), I(1)}, Ok(I(1))},
      {O::findOccurrence, {S(""), S("a"), I(1)}, Ok(I(0))},
      {O::countOccurrences, {S("aaaa"), S("aa")}, Ok(I(2))},
      {O::countOccurrences, {S("aaa"), S("aa")}, Ok(I(1))},
      {O::countOccurrences, {S("abcabc"), S("abc")}, Ok(I(2))},
      {O::countOccurrences, {S(""), S("a")}, Ok(I(0))},
      {O::countOccurrences, {S("abc"), S("")}, Ok(I(0))},
      {O::countOccurrences, {S("abcc"), S("c")}, Ok(I(2))},
      {O::countOccurrences, {S("abc"), S("abc")}, Ok(I(1))},
  });
}

// Builds the expected text without the kernel, so replicate is not checked against itself.
std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A count above 65535 is error 10, but the length has its own limit: 32767 copies of ab make 65534
// bytes and 32768 make 65536, which is 0 in 16 bits; both must give error 3. quote does not double
// a quote inside the text.
TEST_P(StringFunctions, SpacesReplicateAndQuote) {
  expectCases({
      {O::spaces, {I(-5)}, Ok(S(""))},
      {O::spaces, {I(3)}, Ok(S("   "))},
      {O::spaces, {R(65536)}, Err(10)},
      {O::replicate, {S("ab"), I(3)}, Ok(S("ababab"))},
      {O::replicate, {S("ab"), I(-1)}, Ok(S(""))},
      {O::replicate, {S("ab"), I(5000)}, Ok(S(repeated("ab", 5000)))},
      {O::replicate, {S("ab"), I(32767)}, Err(3)},  // more than the variable area holds
      {O::replicate, {S("ab"), R(32768)}, Err(3)},
      {O::replicate, {S(""), R(65535)}, Ok(S(""))},
      {O::replicate, {S("ab"), R(65536)}, Err(10)},
      {O::replicate, {I(7), I(2)}, Ok(S("77"))},
      {O::quote, {S("a\"b")}, Ok(S("\"a\"b\""))},
      {O::quote, {S("")}, Ok(S("\"\""))},
  });
}

// squeeze drops the spaces at both ends and shrinks each inner run to one; tabs count as ordinary
// characters.
TEST_P(StringFunctions, OnlyTheSpaceCharacterIsTrimmed) {
  expectCases({
      {O::squeeze, {S("  a   b  ")}, Ok(S("a b"))},
      {O::squeeze, {S("    ")}, Ok(S(""))},
      {O::squeeze, {S("a\t\tb")}, Ok(S("a\t\tb"))},
      {O::trimLeft, {S("  a ")}, Ok(S("a "))},
      {O::trimLeft, {S("\ta")}, Ok(S("\ta"))},
      {O::trimLeft, {S("   ")}, Ok(S(""))},
      {O::trimRight, {S("  a ")}, Ok(S("  a"))},
      {O::trimRight, {I(-3)}, Ok(S("-3"))},
      {O::trimRight, {S("ab ")}, Ok(S("ab"))},
      {O::trimRight, {S("")}, Ok(S(""))},
      {O::squeeze, {S("ab ")}, Ok(S("ab"))},
      {O::squeeze, {S("")}, Ok(S(""))},
  });
}

// An empty piece ends one before it starts: in ab,,cd the second begins at 4, where the next
// delimiter stands, giving 4 and 3. A piece that does not exist gives 2 and 1, which tells it from
// an empty one.
TEST_P(StringFunctions, FieldSetsThePositionsOfItsPiece) {
  expectField("ab,,cd", ",", 1, "ab", 1, 2);
  expectField("ab,,cd", ",", 2, "", 4, 3);
  expectField("ab,,cd", ",", 3, "cd", 5, 6);
  expectField("ab,,cd", ",", 4, "", 2, 1);
  expectField("ab,", ",", 2, "", 4, 3);  // after a delimiter that is the last character
  expectField("ab,c", ",", 2, "c", 4, 4);
  expectField("ab,,cd", ",", 0, "", 2, 1);
  expectField("ab,,cd", ",;", 3, "cd", 5, 6);  // only the first delimiter character counts
  expectField("", ",", 1, "", 1, 0);
  expectField("a,b", "", 1, "a,b", 1, 3);  // no delimiter character: one piece
  expectField("a,b", "", 2, "", 2, 1);
  // Piece 0 is merely absent, but a negative number is an error.
  EXPECT_EQ(call(O::field, {S("a"), S(","), I(-1)}), Err(10));
}

// A value from 0 up gives \x0F and its low byte: 300 is 0x12C, hence \x2C. The second byte goes
// from 1 at -20 to 6 at -25, and the neighbours -19 and -26 give an empty text.
TEST_P(StringFunctions, ControlSequences) {
  expectCases({
      {O::screenControl, {I(-12)}, Ok(S(""))},
      {O::screenControl, {I(300)}, Ok(S("\x0F\x2C"))},
      {O::screenControl, {I(0)}, Ok(S(std::string("\x0F\0", 2)))},
      {O::screenControl, {I(-1)}, Ok(S("\x0C"))},
      {O::screenControl, {I(-2)}, Ok(S("\x01"))},
      {O::screenControl, {I(-3)}, Ok(S("\x02"))},
      {O::screenControl, {I(-4)}, Ok(S("\x03\x07"))},
      {O::screenControl, {I(-8)}, Ok(S("\x03\x87"))},
      {O::screenControl, {I(-11)}, Ok(S("\x03\xFF"))},
      {O::screenControl, {I(-19)}, Ok(S(""))},
      {O::screenControl, {I(-20)}, Ok(S("\x03\x01"))},
      {O::screenControl, {I(-25)}, Ok(S("\x03\x06"))},
      {O::screenControl, {I(-26)}, Ok(S(""))},
      {O::screenControl, {R(40000)}, Err(10)},
      {O::cursorControl, {I(300), I(5)}, Ok(S("\x0E\x2C\x05"))},
      {O::cursorControl, {I(1), I(-1)}, Err(10)},
  });
}

// Every allocation compacts and shifts the whole heap: an argument read from a
// stale address would show the wrong bytes.
TEST_P(StringFunctions, ArgumentsAreFoundAgainAfterTheHeapMoves) {
  k.vars.stressCompaction = true;
  // Number operands have to be turned into text while the other arguments wait on the stack. In
  // 10203 the delimiter 0 separates 1, 2 and 3, so piece 2 is 2.
  expectCases({
      {O::concatenate, {S("abc"), I(12)}, Ok(S("abc12"))},
      {O::concatenate, {R(0.5), S("xyz")}, Ok(S("0.5xyz"))},
      {O::substring, {S("hello"), I(-3), I(2)}, Ok(S("ll"))},
      {O::replicate, {S("ab"), I(3)}, Ok(S("ababab"))},
      {O::findOccurrence, {I(1212), S("12"), I(2)}, Ok(I(3))},
      {O::field, {S("ab,,cd"), I(3), I(1)}, Ok(S("ab,,cd"))},
      {O::field, {I(10203), I(0), I(2)}, Ok(S("2"))},
      {O::squeeze, {S("  a   b  ")}, Ok(S("a b"))},
      {O::quote, {I(5)}, Ok(S("\"5\""))},
  });
  EXPECT_EQ(checkVariableArea(k), "");
}

// Parameterised tests run only once instantiated; this supplies the editions.
QV_BOTH_EDITIONS(StringFunctions);

}  // namespace
}  // namespace qv::test
