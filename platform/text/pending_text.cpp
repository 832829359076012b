// Text calls not written yet (plain ASCII behaviour). An implementation replaces
// its entry here.
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/text.h"

namespace cp {
char16_t AnsiToChar(unsigned char b) { return b; }
unsigned char CharToAnsi(char16_t c) { return c < 0x80 ? static_cast<unsigned char>(c) : '?'; }
std::string ToAnsi(TextView t) { std::string s; for (char16_t c : t) s += static_cast<char>(CharToAnsi(c)); return s; }
Text FromAnsi(std::string_view b) { Text t; for (char c : b) t += AnsiToChar(static_cast<unsigned char>(c)); return t; }
Text ThroughAnsi(TextView t) { return FromAnsi(ToAnsi(t)); }
bool FitsAnsi(TextView t) { return ThroughAnsi(t) == t; }
char16_t OemToChar(unsigned char b) { return b; }
unsigned char CharToOem(char16_t c) { return CharToAnsi(c); }
std::string ToOem(TextView t) { return ToAnsi(t); }
Text FromOem(std::string_view b) { return FromAnsi(b); }
std::string ToUtf8(TextView t) { return ToAnsi(t); }
Text FromUtf8(std::string_view b) { return FromAnsi(b); }
Text Ascii(std::string_view a) { return FromAnsi(a); }
}  // namespace cp

namespace win {
bool CharToOemA(std::string_view s, std::string& d) { d = std::string(s); return true; }
bool OemToCharA(std::string_view s, std::string& d) { d = std::string(s); return true; }
}  // namespace win

namespace vb {
char16_t UCaseChar(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
char16_t LCaseChar(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
Text UCase(TextView t) { Text r(t); for (auto& c : r) c = UCaseChar(c); return r; }
Text LCase(TextView t) { Text r(t); for (auto& c : r) c = LCaseChar(c); return r; }
int CompareText(TextView a, TextView b) { return UCase(a).compare(UCase(b)); }
bool EqualsText(TextView a, TextView b) { return CompareText(a, b) == 0; }
std::size_t InStr(std::size_t start, TextView h, TextView n, bool tc) {
  if (start < 1 || start > h.size() + 1) return 0;
  Text hh = tc ? UCase(h) : Text(h), nn = tc ? UCase(n) : Text(n);
  auto p = hh.find(nn, start - 1);
  return p == Text::npos ? 0 : p + 1;
}
Text Str(std::int64_t n) { return cp::Ascii((n >= 0 ? " " : "") + std::to_string(n)); }
Text Str(double d) { return Str(static_cast<std::int64_t>(d)); }
Text Format(std::int64_t n, TextView p) { std::string s = std::to_string(n); while (s.size() < p.size()) s = "0" + s; return cp::Ascii(s); }
double Val(TextView t) { return std::atof(cp::ToAnsi(t).c_str()); }
std::int64_t RoundHalfEven(double d) { return static_cast<std::int64_t>(std::nearbyint(d)); }
}  // namespace vb
