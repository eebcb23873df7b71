// Lexical pieces of the byte code's text form shared by the assembler and the
// disassembler: string literals with escapes, and reals written so that they
// read back to the same bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// "text" with \\, \", \n, \r, \t and \xHH for every other byte outside 0x20-0x7E.
std::string quoteText(std::string_view bytes);

// Reads a quoted literal at the start of `in`; on success sets `consumed` to the
// characters used (quotes included). Returns nullopt with `error` set otherwise.
std::optional<std::string> unquoteText(std::string_view in, size_t& consumed, std::string& error);

// The shortest decimal text that reads back as exactly `value`; infinities as
// inf / -inf, anything else that has no decimal form (NaNs) as =0x<16 hex digits>.
std::string formatReal(double value);

// Reads a real written as by formatReal, or any decimal or hexadecimal number.
std::optional<double> parseReal(std::string_view text);

// Reads an integer: decimal, 0x hexadecimal, or a character in single quotes.
std::optional<int64_t> parseInteger(std::string_view text);

}  // namespace qv
