// PRINT USING "picture"; values: the picture, a text literal, is read here
// into its fields and the text between them; each value is formatted by code
// made for its field (FMT for the digits, then the sign, the dollar, the fill
// and "%" when the number does not fit). The picture is used again from its
// start while values remain. Fields: # . , + - ** $$ **$ for numbers; !,
// \ \ (backslashes round blanks) and & for texts; _ makes the next
// character plain text; ^^^^ after a number's digits gives it an exponent.
#include <algorithm>

#include "compiler/parser.h"

namespace qv::basic {

namespace {

// What readPicture learned about one field. The width is what printUsing fills up to, so it counts
// the whole field but the trailing sign: "$$###.##" has width 8, before 4 (one from "$$", three
// from "###") and decimals 2.
struct Field {
  char kind = '#';  // '#' a number, '!' one character, '\' n characters, '&' the text
  int width = 0;    // the characters of the field (a number's without a trailing sign)
  int before = 0;   // digits before the point
  int decimals = 0;
  bool point = false, thousands = false, leadingPlus = false, star = false, dollar = false;
  bool exponent = false;  // ^^^^: digits and E+nn
  char trailing = 0;      // '+' or '-'
};

// There is one text more than fields, empty where two fields touch, so texts[k + 1] exists after
// any field k.
struct Picture {
  std::vector<std::string> texts;  // texts[i] stands before fields[i]; one more at the end
  std::vector<Field> fields;
};

// A '.', '+', '*' or '$' begins a number only with a fitting character after it; otherwise it is
// plain text, as the '.' in "Total. #". `at` gives '\0' past the end, so looking ahead needs no
// length test.
bool startsNumber(std::string_view p, size_t i) {
  auto at = [&](size_t j) { return j < p.size() ? p[j] : '\0'; };
  char c = at(i);
  return c == '#' || (c == '.' && at(i + 1) == '#') ||
         (c == '+' &&
          (at(i + 1) == '#' || at(i + 1) == '.' || at(i + 1) == '*' || at(i + 1) == '$')) ||
         (c == '*' && at(i + 1) == '*') || (c == '$' && at(i + 1) == '$');
}

// Plain characters gather in `text` until a field is read; then both are stored, and the last text
// is added after the loop. "A# B" gives the texts "A" and " B" round one field.
Picture readPicture(std::string_view p) {
  Picture out;
  std::string text;
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    // A '_' at the very end has nothing after it and falls through to be plain text itself.
    if (c == '_' && i + 1 < p.size()) {
      text += p[i + 1];
      i += 2;
      continue;
    }
    Field f;
    if (c == '!' || c == '&') {
      f.kind = c;
      f.width = 1;
      ++i;
    } else if (c == '\\' && p.find('\\', i + 1) != std::string_view::npos &&
               p.find_first_not_of(' ', i + 1) == p.find('\\', i + 1)) {
      // Both backslashes count: with two blanks between them the width is 4. One without a
      // partner, or with more than blanks before it, does not get here and stays text.
      size_t end = p.find('\\', i + 1);
      f.kind = '\\';
      f.width = static_cast<int>(end - i + 1);
      i = end + 1;
    } else if (startsNumber(p, i)) {
      if (p[i] == '+') {
        f.leadingPlus = true;
        ++f.width;
        ++i;
      }
      // "**$" is tried before "**", which would match too and leave the '$' out of the field.
      if (p.substr(i, 3) == "**$") {
        f.star = f.dollar = true;
        f.width += 3;
        f.before += 2;
        i += 3;
      } else if (p.substr(i, 2) == "**") {
        f.star = true;
        f.width += 2;
        f.before += 2;
        i += 2;
      } else if (p.substr(i, 2) == "$$") {
        f.dollar = true;
        f.width += 2;
        f.before += 1;
        i += 2;
      }
      // A comma takes a digit place as '#' does, so "##,###" has before 6 and width 6.
      for (; i < p.size() && (p[i] == '#' || p[i] == ','); ++i, ++f.width) {
        if (p[i] == ',') f.thousands = true;
        ++f.before;
      }
      if (i < p.size() && p[i] == '.') {
        f.point = true;
        ++f.width;
        for (++i; i < p.size() && p[i] == '#'; ++i, ++f.width) ++f.decimals;
      }
      if (p.substr(i, 4) == "^^^^") {
        f.exponent = true;
        f.width += 4;
        i += 4;
      }
      // After a leading '+' the sign has its place already, so a sign here is left for what
      // follows the field. The width stays as it is, because printUsing adds this sign after the
      // filling.
      if (i < p.size() && (p[i] == '+' || p[i] == '-') && !f.leadingPlus) f.trailing = p[i++];
    } else {
      text += c;
      ++i;
      continue;
    }
    // A moved-from string has an unspecified value, so it is cleared before the next text gathers.
    out.texts.push_back(std::move(text));
    text.clear();
    out.fields.push_back(f);
  }
  out.texts.push_back(std::move(text));
  return out;
}

}  // namespace

// ^^^^: the value as digits with `digits` of them before the point and an
// exponent E+nn (or E-nn); `format` gives the decimals.
void Parser::printExponentField(int value, int text, int digits, const std::string& format,
                                bool unsigned_) {
  // The emitted code reads the power several times: to scale the value, to correct for rounding
  // and to write the exponent. `value` and `text` are variables of the caller, and the result is
  // left in `text`.
  int power = variable(scratch(), peek());
  auto store = [&](int to, auto make) {
    code_.pushVariable(to);
    make();
    code_.op(Opcode::assign);
  };
  auto scaled = [&] {  // value / 10 ^ power
    code_.pushVariable(value);
    if (unsigned_) code_.op(Opcode::absoluteValue);
    code_.pushInteger(10);
    code_.pushVariable(power);
    code_.op(Opcode::power);
    code_.op(Opcode::divide);
  };
  // power = INT(LOG10(ABS(value))) + 1 - digits; 0 for 0
  std::string zero = code_.newLabel(), fits = code_.newLabel();
  // Set first, because a value of 0 jumps past the logarithm, which it does not have, and still
  // needs a power: it ends in E+00.
  store(power, [&] { code_.pushInteger(0); });
  code_.pushVariable(value);
  code_.jump(Opcode::JUMP_IF_FALSE, zero);
  // For 1234 and 2 digits the logarithm is about 3.09, so the power is 3 + 1 - 2 = 2 and 12.34 is
  // formatted. The 1e-9 helps where the quotient lands just under a whole number, as it can for
  // 1000, and the floor would be one too low.
  store(power, [&] {
    code_.pushVariable(value);
    code_.op(Opcode::absoluteValue);
    code_.op(Opcode::naturalLog);
    code_.pushInteger(10);
    code_.op(Opcode::naturalLog);
    code_.op(Opcode::divide);
    code_.pushReal(1e-9);
    code_.op(Opcode::add);
    code_.op(Opcode::floor);
    code_.pushInteger(1 - digits);
    code_.op(Opcode::add);
  });
  // Rounded up to one digit more: one power more.
  store(text, [&] {
    scaled();
    code_.pushText(format);
    code_.op(Opcode::FMT);
  });
  // The trial format shows what rounding does: with 2 digits and 1 decimal, 99.96 turns into
  // 100.0, which is not below 10 ^ 2, so the power rises by one and the value comes out as 10.0.
  code_.pushVariable(text);
  code_.op(Opcode::absoluteValue);
  code_.pushInteger(10);
  code_.pushInteger(digits);
  code_.op(Opcode::power);
  code_.op(Opcode::isLess);
  code_.jump(Opcode::JUMP_IF_TRUE, fits);
  store(power, [&] {
    code_.pushVariable(power);
    code_.pushInteger(1);
    code_.op(Opcode::add);
  });
  code_.label(zero);
  code_.label(fits);
  // Formats again with the final power. The exponent gets at least two digits: 5 gives E+05, -12
  // gives E-12.
  store(text, [&] {
    scaled();
    code_.pushText(format);
    code_.op(Opcode::FMT);
    code_.pushText("E");
    code_.op(Opcode::concatenate);
    code_.pushVariable(power);
    code_.pushInteger(0);
    code_.op(Opcode::isLess);
    code_.pushText("-");
    code_.pushText("+");
    code_.op(Opcode::choose);
    code_.op(Opcode::concatenate);
    code_.pushVariable(power);
    code_.op(Opcode::absoluteValue);
    code_.pushInteger(10);
    code_.op(Opcode::isLess);
    code_.pushText("0");
    code_.pushText("");
    code_.op(Opcode::choose);
    code_.op(Opcode::concatenate);
    code_.pushVariable(power);
    code_.op(Opcode::absoluteValue);
    code_.pushText("N0");
    code_.op(Opcode::FMT);
    code_.op(Opcode::concatenate);
  });
}

// The picture is walked while compiling, so the emitted code has no loop: each value in the source
// gets code for its own field.
void Parser::printUsing() {
  const Token& pictureToken = peek();
  if (pictureToken.kind != TokenKind::String)
    fail(pictureToken, "PRINT USING takes its picture as a text literal");
  advance();
  Picture picture = readPicture(pictureToken.text);
  // The loop below indexes fields[k] untested, so one must exist.
  if (picture.fields.empty()) fail(pictureToken, "the picture of PRINT USING has no field");
  if (!acceptSymbol(";")) expectSymbol(",");
  // The value is kept apart from its text because the sign tests need it after the digits are
  // made.
  int value = variable(scratch(), pictureToken), text = variable(scratch(), pictureToken);
  auto printText = [&](const std::string& s) {
    if (s.empty()) return;
    code_.pushText(s);
    code_.op(Opcode::PRINT_ITEM);
  };
  // The target is pushed below the value, so `make` must leave exactly one value on the stack.
  auto store = [&](int to, auto make) {
    code_.pushVariable(to);
    make();
    code_.op(Opcode::assign);
  };
  auto negative = [&] {
    code_.pushVariable(value);
    code_.pushInteger(0);
    code_.op(Opcode::isLess);
  };
  auto choice = [&](auto condition, std::string_view yes, std::string_view no) {
    condition();
    code_.pushText(yes);
    code_.pushText(no);
    code_.op(Opcode::choose);
  };
  auto prefix = [&](auto head) {  // text = head + text
    store(text, [&] {
      head();
      code_.pushVariable(text);
      code_.op(Opcode::concatenate);
    });
  };

  size_t k = 0;
  bool open = false;
  printText(picture.texts[0]);
  while (!atStatementEnd()) {
    const Field& f = picture.fields[k];
    store(value, [&] { expression(); });
    if (f.kind == '!' || f.kind == '\\') {
      // Blanks are added before the cut so that a short or empty text still fills the field: "HI"
      // in a width of 4 becomes "HI" and two blanks.
      store(text, [&] {
        code_.pushVariable(value);
        code_.pushInteger(f.width);
        code_.op(Opcode::spaces);
        code_.op(Opcode::concatenate);
        code_.pushInteger(1);
        code_.pushInteger(f.width);
        code_.op(Opcode::substring);
      });
      code_.pushVariable(text);
    } else if (f.kind == '&') {
      code_.pushVariable(value);
    } else {
      // With a sign or dollar in the field the digits come from the absolute value and the sign is
      // added below; otherwise FMT writes the minus, which takes up a digit place.
      bool ownSign = f.leadingPlus || f.trailing || f.dollar;
      std::string format = "N" + std::to_string(std::min(f.decimals, 7));
      if (f.thousands) format += ",";
      if (f.exponent) {
        // Without a sign of its own the field gives one digit place to the minus: "##.##^^^^"
        // shows 1234 as 1.23E+03 with a blank before it.
        printExponentField(value, text, std::max(0, f.before - (ownSign ? 0 : 1)), format, ownSign);
      } else {
        store(text, [&] {
          code_.pushVariable(value);
          if (ownSign) code_.op(Opcode::absoluteValue);
          code_.pushText(format);
          code_.op(Opcode::FMT);
        });
      }
      if (f.before == 0 ||
          (f.exponent && f.before - (ownSign ? 0 : 1) <= 0)) {  // no 0 before the point
        // ".##" has no place for a leading 0, so 0.50 loses it and becomes .50; a text that does
        // not start with "0." is kept.
        store(text, [&] {
          code_.pushVariable(text);
          code_.pushInteger(1);
          code_.pushInteger(2);
          code_.op(Opcode::substring);
          code_.pushText("0.");
          code_.op(Opcode::isEqual);
          code_.pushVariable(text);
          code_.pushInteger(2);
          code_.pushInteger(65535);
          code_.op(Opcode::substring);
          code_.pushVariable(text);
          code_.op(Opcode::choose);
        });
      }
      if (f.point && f.decimals == 0) {
        store(text, [&] {
          code_.pushVariable(text);
          code_.pushText(".");
          code_.op(Opcode::concatenate);
        });
      }
      // Each prefix goes before the last, so the dollar must come first: 5.00, $5.00, then -$5.00.
      if (f.dollar) prefix([&] { code_.pushText("$"); });
      if (f.leadingPlus) prefix([&] { choice(negative, "-", "+"); });
      if (f.dollar && !f.leadingPlus && !f.trailing) prefix([&] { choice(negative, "-", ""); });
      // Filled on the left to the field's width, or "%" before it when it is wider.
      int width = f.width;
      // In "###" 12 becomes " 12" and 1234 becomes "%1234". `choose` has both results computed
      // before it picks, so the fill count is held at 0 or more even when the number is too wide.
      store(text, [&] {
        code_.pushVariable(text);
        code_.op(Opcode::length);
        code_.pushInteger(width);
        code_.op(Opcode::isGreater);
        code_.pushText("%");
        code_.pushVariable(text);
        code_.op(Opcode::concatenate);
        code_.pushText(f.star ? "*" : " ");
        code_.pushInteger(width);
        code_.pushVariable(text);
        code_.op(Opcode::length);
        code_.op(Opcode::subtract);
        code_.pushInteger(0);
        code_.op(Opcode::maximum);
        code_.op(Opcode::replicate);
        code_.pushVariable(text);
        code_.op(Opcode::concatenate);
        code_.op(Opcode::choose);
      });
      if (f.trailing)
        store(text, [&] {
          code_.pushVariable(text);
          choice(negative, "-", f.trailing == '+' ? "+" : " ");
          code_.op(Opcode::concatenate);
        });
      code_.pushVariable(text);
    }
    code_.op(Opcode::PRINT_ITEM);
    printText(picture.texts[k + 1]);
    open = acceptSymbol(";") || acceptSymbol(",");
    if (!open && !atStatementEnd()) failExpected("';' or ',' between PRINT USING values");
    // The opening text is printed again only when another value follows: "A# B" with 1; 2 prints
    // "A1 BA2 B".
    if (++k == picture.fields.size()) {
      k = 0;
      if (!atStatementEnd()) printText(picture.texts[0]);
    }
  }
  if (!open) code_.op(Opcode::PRINT_END_OF_LINE);
}

}  // namespace qv::basic
