// The runtime's number forms: Str with its leading blank, the zero-digit formats,
// Val (the number at the start of a text) and rounding a half to the even neighbour.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "platform/text.h"

namespace vb {

Text Str(std::int64_t number) {
  return cp::Ascii((number >= 0 ? " " : "") + std::to_string(number));
}

Text Str(double number) {
  if (std::isnan(number)) return cp::Ascii(" NaN");
  if (std::isinf(number)) return cp::Ascii(number > 0 ? " Inf" : "-Inf");
  if (number == 0) return cp::Ascii(" 0");  // also for a negative zero
  // Fifteen significant digits; fixed form unless the exponent is -5 or below, or 15
  // and above, trailing zeros dropped, and no zero before the decimal point.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 15);
  std::string digits(buffer, result.ptr);
  for (char& c : digits)
    if (c == 'e') c = 'E';
  bool negative = digits[0] == '-';
  if (negative) digits.erase(0, 1);
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  return cp::Ascii((negative ? "-" : " ") + digits);
}

Text Format(std::int64_t number, TextView pattern) {
  std::size_t width = 0;
  for (char16_t ch : pattern)
    if (ch == u'0') ++width;
  // The magnitude as unsigned, so the most negative number keeps all its digits.
  std::uint64_t magnitude = number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return cp::Ascii((number < 0 ? "-" : "") + digits);
}

namespace {

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\n'; }
bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

// &H and &O prefixes: a whole number in hexadecimal or octal.
double RadixNumber(TextView text, std::size_t pos, unsigned radix) {
  std::uint64_t value = 0;
  bool any = false;
  for (; pos < text.size(); ++pos) {
    char16_t ch = text[pos];
    unsigned digit;
    if (IsDigit(ch)) digit = ch - u'0';
    else if (ch >= u'a' && ch <= u'f') digit = ch - u'a' + 10;
    else if (ch >= u'A' && ch <= u'F') digit = ch - u'A' + 10;
    else break;
    if (digit >= radix) break;
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) break;
    value = value * radix + digit;
    any = true;
  }
  return any ? static_cast<double>(value) : 0.0;
}

// The decimal exponent just above the first significant digit of a collected
// number: 3 for "-123.4", -2 for "0.001", 1 - 999 for "1e-999".
long long LeadingExponent(const std::string& number) {
  constexpr long long kCap = 1000000000;  // far beyond any double, far below overflow
  std::size_t e = number.find('e');
  long long exponent = 0;
  if (e != std::string::npos) {
    std::size_t pos = e + 1;
    bool minus = pos < number.size() && number[pos] == '-';
    if (pos < number.size() && (number[pos] == '-' || number[pos] == '+')) ++pos;
    for (; pos < number.size(); ++pos)
      if (exponent < kCap) exponent = exponent * 10 + (number[pos] - '0');
    if (minus) exponent = -exponent;
  }
  long long wholeDigits = 0, firstSignificant = -1, digits = 0;
  bool afterPoint = false;
  for (std::size_t pos = 0; pos < number.size() && pos != e; ++pos) {
    char c = number[pos];
    if (c == '.') afterPoint = true;
    if (c < '0' || c > '9') continue;
    if (c != '0' && firstSignificant < 0) firstSignificant = digits;
    ++digits;
    if (!afterPoint && wholeDigits < kCap) ++wholeDigits;
  }
  if (firstSignificant < 0) return -kCap;  // all zeros
  return wholeDigits - std::min(firstSignificant, kCap) + exponent;
}

}  // namespace

double Val(TextView text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  if (pos + 1 < text.size() && text[pos] == u'&') {
    char16_t kind = UCaseChar(text[pos + 1]);
    if (kind == u'H') return RadixNumber(text, pos + 2, 16);
    if (kind == u'O') return RadixNumber(text, pos + 2, 8);
  }
  // Collect the longest prefix of the form [sign] digits [. digits] [E|D [sign] digits].
  std::string number;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    if (text[pos] == u'-') number += '-';
    ++pos;
  }
  std::size_t mantissaDigits = 0;
  while (pos < text.size() && IsDigit(text[pos])) number += static_cast<char>(text[pos++]), ++mantissaDigits;
  if (pos < text.size() && text[pos] == u'.') {
    number += '.';
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) number += static_cast<char>(text[pos++]), ++mantissaDigits;
  }
  if (mantissaDigits == 0) return 0.0;
  if (pos < text.size() && (UCaseChar(text[pos]) == u'E' || UCaseChar(text[pos]) == u'D')) {
    std::size_t look = pos + 1;
    std::string exponent = "e";
    if (look < text.size() && (text[look] == u'+' || text[look] == u'-')) exponent += static_cast<char>(text[look++]);
    std::size_t exponentDigits = 0;
    while (look < text.size() && IsDigit(text[look])) exponent += static_cast<char>(text[look++]), ++exponentDigits;
    if (exponentDigits > 0) number += exponent;
  }
  if (number[0] == '-' && number.size() == 1) return 0.0;
  double value = 0.0;
  const char* first = number.data();
  if (*first == '.') {
    number.insert(0, "0");
    first = number.data();
  } else if (number.size() > 1 && number[0] == '-' && number[1] == '.') {
    number.insert(1, "0");
    first = number.data();
  }
  auto result = std::from_chars(first, number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double: the largest magnitude of the right sign; too small: 0.
    // Which of the two it is follows from the place of the first significant digit,
    // not from the sign of the exponent (".000...1" and "999...9e-1" both exist).
    bool negative = number[0] == '-';
    if (LeadingExponent(number) <= 0) return 0.0;
    return negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  }
  return value;
}

std::int64_t RoundHalfEven(double number) {
  if (std::isnan(number)) return 0;
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  if (number >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (number <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  double floor = std::floor(number);
  double fraction = number - floor;
  auto whole = static_cast<std::int64_t>(floor);
  if (fraction > 0.5) return whole + 1;
  if (fraction < 0.5) return whole;
  return (whole % 2 == 0) ? whole : whole + 1;
}

}  // namespace vb
