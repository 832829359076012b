// Case change, comparison without regard to case and InStr: the simple one-to-one
// mappings of the basic plane, independent of the host's locale.
#include <array>
#include <cstdint>

#include "platform/text.h"

namespace {

// A run of alternating pairs: upper at `first`, lower at `first + 1`, and so on.
struct PairRun {
  char16_t first;
  char16_t last;
};

constexpr PairRun kPairRuns[] = {
    {0x0100, 0x012F}, {0x0132, 0x0137}, {0x0139, 0x0148}, {0x014A, 0x0177},
    {0x0179, 0x017E}, {0x0182, 0x0185}, {0x0187, 0x0188}, {0x018B, 0x018C},
    {0x0191, 0x0192}, {0x0198, 0x0199}, {0x01A0, 0x01A5}, {0x01A7, 0x01A8},
    {0x01AC, 0x01AD}, {0x01AF, 0x01B0}, {0x01B3, 0x01B6}, {0x01B8, 0x01B9},
    {0x01BC, 0x01BD}, {0x01CD, 0x01DC}, {0x01DE, 0x01EF}, {0x01F4, 0x01F5},
    {0x01F8, 0x021F}, {0x0222, 0x0233}, {0x03D8, 0x03EF}, {0x0460, 0x0481},
    {0x048A, 0x04BF}, {0x04C1, 0x04CE}, {0x04D0, 0x052F}, {0x1E00, 0x1E95},
    {0x1EA0, 0x1EFF},
};

// A run of uppers whose lowers lie at a fixed distance.
struct ShiftRun {
  char16_t first;
  char16_t last;
  int delta;  // lower - upper
};

constexpr ShiftRun kShiftRuns[] = {
    {0x0041, 0x005A, 32},  {0x00C0, 0x00D6, 32},  {0x00D8, 0x00DE, 32},
    {0x0386, 0x0386, 38},  {0x0388, 0x038A, 37},  {0x038C, 0x038C, 64},
    {0x038E, 0x038F, 63},  {0x0391, 0x03A1, 32},  {0x03A3, 0x03AB, 32},
    {0x0400, 0x040F, 80},  {0x0410, 0x042F, 32},  {0x04C0, 0x04C0, 15},
    {0x0531, 0x0556, 48},  {0x10A0, 0x10C5, 7264}, {0x1F08, 0x1F0F, -8},
    {0x1F18, 0x1F1D, -8},  {0x1F28, 0x1F2F, -8},  {0x1F38, 0x1F3F, -8},
    {0x1F48, 0x1F4D, -8},  {0x1F68, 0x1F6F, -8},  {0x2160, 0x216F, 16},
    {0x24B6, 0x24CF, 26},  {0x2C00, 0x2C2E, 48},  {0xFF21, 0xFF3A, 32},
};

// Single pairs outside the regular runs: upper, lower.
constexpr char16_t kSinglePairs[][2] = {
    {0x0181, 0x0253}, {0x0186, 0x0254}, {0x0189, 0x0256}, {0x018A, 0x0257}, {0x018E, 0x01DD},
    {0x018F, 0x0259}, {0x0190, 0x025B}, {0x0193, 0x0260}, {0x0194, 0x0263}, {0x0196, 0x0269},
    {0x0197, 0x0268}, {0x019C, 0x026F}, {0x019D, 0x0272}, {0x019F, 0x0275}, {0x01A6, 0x0280},
    {0x01A9, 0x0283}, {0x01AE, 0x0288}, {0x01B1, 0x028A}, {0x01B2, 0x028B}, {0x01B7, 0x0292},
    {0x01C4, 0x01C6}, {0x01C7, 0x01C9}, {0x01CA, 0x01CC}, {0x01F1, 0x01F3}, {0x01F6, 0x0195},
    {0x01F7, 0x01BF}, {0x0220, 0x019E}, {0x023B, 0x023C}, {0x023D, 0x019A}, {0x0241, 0x0242},
    {0x0243, 0x0180}, {0x0244, 0x0289}, {0x0245, 0x028C}, {0x0246, 0x0247}, {0x0248, 0x0249},
    {0x024A, 0x024B}, {0x024C, 0x024D}, {0x024E, 0x024F}, {0x0370, 0x0371}, {0x0372, 0x0373},
    {0x0376, 0x0377}, {0x037F, 0x03F3}, {0x03CF, 0x03D7}, {0x03F7, 0x03F8}, {0x03F9, 0x03F2},
    {0x03FA, 0x03FB}, {0x03FD, 0x037B}, {0x03FE, 0x037C}, {0x03FF, 0x037D},
};

// Lower forms that upper-case to a letter whose own lower form is another one.
constexpr char16_t kOneWayUpper[][2] = {
    {0x0131, u'I'},   {0x017F, u'S'},   {0x03C2, 0x03A3}, {0x03D0, 0x0392}, {0x03D1, 0x0398},
    {0x03D5, 0x03A6}, {0x03D6, 0x03A0}, {0x03F0, 0x039A}, {0x03F1, 0x03A1}, {0x03F5, 0x0395},
    {0x1E9B, 0x1E60}, {0x01C5, 0x01C4}, {0x01C8, 0x01C7}, {0x01CB, 0x01CA}, {0x01F2, 0x01F1},
};
constexpr char16_t kOneWayLower[][2] = {
    {0x0130, u'i'},   {0x03F4, 0x03B8}, {0x01C5, 0x01C6}, {0x01C8, 0x01C9}, {0x01CB, 0x01CC},
    {0x01F2, 0x01F3},
};

struct Tables {
  std::array<char16_t, 0x10000> upper;
  std::array<char16_t, 0x10000> lower;
  Tables() {
    for (unsigned c = 0; c < 0x10000; ++c) upper[c] = lower[c] = static_cast<char16_t>(c);
    auto pair = [&](unsigned up, unsigned low) {
      lower[up] = static_cast<char16_t>(low);
      upper[low] = static_cast<char16_t>(up);
    };
    for (const PairRun& r : kPairRuns)
      for (unsigned c = r.first; c < r.last; c += 2) pair(c, c + 1);
    for (const ShiftRun& r : kShiftRuns)
      for (unsigned c = r.first; c <= r.last; ++c) pair(c, static_cast<unsigned>(static_cast<int>(c) + r.delta));
    pair(0x0178, 0x00FF);  // Ÿ ÿ
    for (const auto& p : kSinglePairs) pair(p[0], p[1]);
    for (const auto& p : kOneWayUpper) upper[p[0]] = p[1];
    for (const auto& p : kOneWayLower) lower[p[0]] = p[1];
  }
};

const Tables& CaseTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

namespace vb {

char16_t UCaseChar(char16_t ch) { return CaseTables().upper[ch]; }
char16_t LCaseChar(char16_t ch) { return CaseTables().lower[ch]; }

Text UCase(TextView text) {
  Text out(text);
  for (char16_t& ch : out) ch = UCaseChar(ch);
  return out;
}
Text LCase(TextView text) {
  Text out(text);
  for (char16_t& ch : out) ch = LCaseChar(ch);
  return out;
}

int CompareText(TextView a, TextView b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = UCaseChar(a[i]), y = UCaseChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}
bool EqualsText(TextView a, TextView b) { return a.size() == b.size() && CompareText(a, b) == 0; }

std::size_t InStr(std::size_t start, TextView haystack, TextView needle, bool textCompare) {
  if (start < 1 || haystack.empty() || start > haystack.size() + 1) return 0;
  if (needle.empty()) return start;
  if (needle.size() > haystack.size()) return 0;
  const std::size_t lastFrom = haystack.size() - needle.size();
  for (std::size_t from = start - 1; from <= lastFrom; ++from) {
    std::size_t k = 0;
    if (textCompare) {
      while (k < needle.size() && UCaseChar(haystack[from + k]) == UCaseChar(needle[k])) ++k;
    } else {
      while (k < needle.size() && haystack[from + k] == needle[k]) ++k;
    }
    if (k == needle.size()) return from + 1;
  }
  return 0;
}

}  // namespace vb
