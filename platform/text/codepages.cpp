// The two code pages of the machine: Windows-1251 (ANSI, in Windows' own form with
// its best-fit bytes) and 866 (OEM), plus UTF-8 for host names and traces.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace {

// Upper halves of the pages, 0x80..0xFF.
constexpr std::array<char16_t, 128> kAnsiHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

constexpr std::array<char16_t, 128> kOemHigh = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};


struct Fit {
  char16_t ch;
  unsigned char byte;
};

// Base letters of U+00C0..U+017F for pages without them ('?' where there is none).
constexpr char kLatinBase[] =
    "AAAAAAAC" "EEEEIIII" "DNOOOOOx" "OUUUUY??" "aaaaaaac" "eeeeiiii" "dnooooo?" "ouuuuy?y"
    "AaAaAaCc" "CcCcCcDd" "DdEeEeEe" "EeEeGgGg" "GgGgHhHh" "IiIiIiIi" "Ii??JjKk" "?LlLlLlL"
    "lLlNnNnN" "n???OoOo" "OoOoRrRr" "RrSsSsSs" "SsTtTtTt" "UuUuUuUu" "UuUuWwYy" "YZzZzZz?";

// Look-alikes shared by both pages for characters neither page holds.
constexpr Fit kCommonFits[] = {
    {0x00A1, '!'}, {0x00A2, 'c'}, {0x00A3, 'L'}, {0x00A5, 'Y'}, {0x00AA, 'a'},
    {0x00B2, '2'}, {0x00B3, '3'}, {0x00B9, '1'}, {0x00BA, 'o'},
    {0x0180, 'b'}, {0x0191, 'F'}, {0x0192, 'f'}, {0x01CD, 'A'}, {0x01CE, 'a'},
    {0x01CF, 'I'}, {0x01D0, 'i'}, {0x01D1, 'O'}, {0x01D2, 'o'}, {0x01D3, 'U'},
    {0x01D4, 'u'},
    {0x02B9, '\''}, {0x02BA, '"'}, {0x02BC, '\''}, {0x02C4, '^'}, {0x02C6, '^'},
    {0x02C8, '\''}, {0x02CB, '`'}, {0x02CD, '_'}, {0x02DC, '~'},
    {0x2000, ' '}, {0x2001, ' '}, {0x2002, ' '}, {0x2003, ' '}, {0x2004, ' '},
    {0x2005, ' '}, {0x2006, ' '}, {0x2010, '-'}, {0x2011, '-'}, {0x2012, '-'},
    {0x2015, '-'}, {0x2017, '_'}, {0x201B, '\''}, {0x201F, '"'}, {0x2024, '.'},
    {0x2032, '\''}, {0x2033, '"'}, {0x2035, '`'}, {0x2044, '/'},
    {0x2102, 'C'}, {0x2107, 'E'}, {0x210A, 'g'}, {0x210B, 'H'}, {0x210C, 'H'},
    {0x210D, 'H'}, {0x210E, 'h'}, {0x2110, 'I'}, {0x2111, 'I'}, {0x2112, 'L'},
    {0x2113, 'l'}, {0x2115, 'N'}, {0x2118, 'P'}, {0x2119, 'P'}, {0x211A, 'Q'},
    {0x211B, 'R'}, {0x211C, 'R'}, {0x211D, 'R'}, {0x2124, 'Z'}, {0x2128, 'Z'},
    {0x212A, 'K'}, {0x212B, 'A'}, {0x212C, 'B'}, {0x212D, 'C'}, {0x212E, 'e'},
    {0x212F, 'e'}, {0x2130, 'E'}, {0x2131, 'F'}, {0x2133, 'M'}, {0x2134, 'o'},
    {0x2212, '-'}, {0x2215, '/'}, {0x2216, '\\'}, {0x2217, '*'}, {0x2223, '|'},
    {0x2236, ':'}, {0x223C, '~'}, {0x2261, '='}, {0x2264, '='}, {0x2265, '='},
    {0x2329, '<'}, {0x232A, '>'}, {0x3000, ' '}, {0x3008, '<'}, {0x3009, '>'},
};

// Cyrillic letters with a grave accent, which neither page holds: the plain letter.
struct Alias {
  char16_t ch;
  char16_t base;
};
constexpr Alias kLetterAliases[] = {
    {0x0400, 0x0415}, {0x040D, 0x0418}, {0x0450, 0x0435}, {0x045D, 0x0438},
};

// Characters of the ANSI page that 866 lacks, and the 866 byte Windows writes.
constexpr Fit kOemFits[] = {
    {0x201A, 0x27}, {0x201E, 0x22}, {0x2026, 0x3A}, {0x2020, 0xC5}, {0x2021, 0xD8},
    {0x2030, 0x25}, {0x2039, 0x3C}, {0x2018, 0x27}, {0x2019, 0x27}, {0x201C, 0x22},
    {0x201D, 0x22}, {0x2022, 0x07}, {0x2013, 0x2D}, {0x2014, 0x2D}, {0x2122, 0x54},
    {0x203A, 0x3E}, {0x00A6, 0xB3}, {0x00A7, 0x15}, {0x00A9, 0x63}, {0x00AB, 0x3C},
    {0x00AC, 0xBF}, {0x00AD, 0x2D}, {0x00AE, 0x52}, {0x00B1, 0x2B}, {0x00B5, 0xE7},
    {0x00B6, 0x14}, {0x00BB, 0x3E},
};

// Characters of 866 that the ANSI page lacks (box drawing and the like).
constexpr Fit kAnsiFits[] = {
    {0x2500, '-'}, {0x2502, '|'}, {0x250C, '+'}, {0x2510, '+'}, {0x2514, '+'},
    {0x2518, '+'}, {0x251C, '+'}, {0x2524, '+'}, {0x252C, '+'}, {0x2534, '+'},
    {0x253C, '+'}, {0x2550, '='}, {0x2551, '|'}, {0x2219, 0xB7}, {0x221A, 'v'},
    {0x221E, '8'},
};
// The double-line corners, tees and crosses U+2552..U+256C read as '+'.
constexpr char16_t kDoubleBoxFirst = 0x2552, kDoubleBoxLast = 0x256C;

// Character -> byte for one page: its own byte first, best-fit bytes after.
class ReverseTable {
 public:
  template <std::size_t N>
  ReverseTable(const std::array<char16_t, 128>& high, const Fit (&pageFits)[N]) {
    bytes_.fill(0);
    for (unsigned ch = 0xC0; ch < 0x180; ++ch) {
      char base = kLatinBase[ch - 0xC0];
      if (base != '?') bytes_[ch] = static_cast<unsigned char>(base);
    }
    for (const Fit& f : kCommonFits) bytes_[f.ch] = f.byte;
    for (unsigned ch = 0xFF01; ch <= 0xFF5E; ++ch) bytes_[ch] = static_cast<unsigned char>(ch - 0xFEE0);
    for (const Fit& f : pageFits) bytes_[f.ch] = f.byte;
    for (unsigned i = 0; i < 0x80; ++i) bytes_[high[i]] = static_cast<unsigned char>(0x80 + i);
    // Look-alikes that are letters of the page itself.
    for (const Alias& a : kLetterAliases)
      if (bytes_[a.ch] == 0) bytes_[a.ch] = bytes_[a.base];
    for (unsigned ch = kDoubleBoxFirst; ch <= kDoubleBoxLast; ++ch)
      if (bytes_[ch] == 0) bytes_[ch] = '+';
    for (unsigned b = 0; b < 0x80; ++b) bytes_[b] = static_cast<unsigned char>(b);
  }
  unsigned char Lookup(char16_t ch) const {
    if (ch == 0) return 0;
    unsigned char b = bytes_[ch];
    return b != 0 ? b : static_cast<unsigned char>('?');
  }

 private:
  std::array<unsigned char, 0x10000> bytes_;
};

const ReverseTable& AnsiReverse() {
  static const ReverseTable table(kAnsiHigh, kAnsiFits);
  return table;
}
const ReverseTable& OemReverse() {
  static const ReverseTable table(kOemHigh, kOemFits);
  return table;
}

}  // namespace

namespace cp {

char16_t AnsiToChar(unsigned char byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kAnsiHigh[byte - 0x80];
}
unsigned char CharToAnsi(char16_t ch) { return AnsiReverse().Lookup(ch); }

std::string ToAnsi(TextView text) {
  const ReverseTable& table = AnsiReverse();
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    bytes[i] = static_cast<char>(ch < 0x80 ? static_cast<unsigned char>(ch) : table.Lookup(ch));
  }
  return bytes;
}
Text FromAnsi(std::string_view bytes) {
  Text text;
  FromAnsi(bytes, text);
  return text;
}
void FromAnsi(std::string_view bytes, Text& text) {
  text.resize(bytes.size());
  const char* in = bytes.data();
  char16_t* out = text.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  // Eight bytes of ASCII (most text is) at a time, each widened as it stands.
  static_assert(std::endian::native == std::endian::little, "the widening writes little-endian code units");
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, in + i, 8);
    if (word & 0x8080808080808080ull) {
      for (std::size_t j = i; j < i + 8; ++j) out[j] = AnsiToChar(static_cast<unsigned char>(in[j]));
      continue;
    }
    for (std::size_t half = 0; half < 2; ++half) {
      std::uint64_t four = (word >> (32 * half)) & 0xFFFFFFFFull;
      std::uint64_t wide = (four & 0xFF) | (four & 0xFF00) << 8 | (four & 0xFF0000) << 16 | (four & 0xFF000000) << 24;
      std::memcpy(out + i + 4 * half, &wide, 8);
    }
  }
  for (; i < n; ++i) out[i] = AnsiToChar(static_cast<unsigned char>(in[i]));
}
Text ThroughAnsi(TextView text) {
  // ASCII comes back as it went; most texts are nothing else.
  Text out(text);
  const ReverseTable* table = nullptr;
  for (char16_t& ch : out) {
    if (ch < 0x80) continue;
    if (!table) table = &AnsiReverse();
    ch = AnsiToChar(table->Lookup(ch));
  }
  return out;
}
bool FitsAnsi(TextView text) {
  for (char16_t ch : text)
    if (AnsiToChar(CharToAnsi(ch)) != ch) return false;
  return true;
}

char16_t OemToChar(unsigned char byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kOemHigh[byte - 0x80];
}
unsigned char CharToOem(char16_t ch) { return OemReverse().Lookup(ch); }
std::string ToOem(TextView text) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(CharToOem(text[i]));
  return bytes;
}
Text FromOem(std::string_view bytes) {
  Text text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = OemToChar(static_cast<unsigned char>(bytes[i]));
  return text;
}

void AppendUtf8(std::string& out, TextView text) {
  std::size_t i = 0;
  // ASCII as it stands, in one step.
  while (i < text.size() && text[i] < 0x80) ++i;
  const std::size_t start = out.size();
  out.resize(start + i);
  for (std::size_t k = 0; k < i; ++k) out[start + k] = static_cast<char>(text[k]);
  if (i == text.size()) return;
  out.reserve(out.size() + 3 * (text.size() - i));
  for (; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
}

std::string ToUtf8(TextView text) {
  std::string out;
  AppendUtf8(out, text);
  return out;
}

Text FromUtf8(std::string_view bytes) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  // ASCII as it stands, in one step.
  Text out(i, u'\0');
  for (std::size_t k = 0; k < i; ++k) out[k] = static_cast<unsigned char>(bytes[k]);
  if (i == n) return out;
  out.reserve(n);
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    unsigned char b = at(i);
    std::uint32_t cp = 0;
    std::size_t len = 0;
    std::uint32_t min = 0;
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      cp = b & 0x1F, len = 2, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      cp = b & 0x0F, len = 3, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      cp = b & 0x07, len = 4, min = 0x10000;
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < len && i + k < n && (at(i + k) & 0xC0) == 0x80; ++k) cp = (cp << 6) | (at(i + k) & 0x3F);
    if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // A broken sequence yields one replacement and reading resumes at the byte
      // that broke it.
      out += u'\uFFFD';
      i += k;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

Text Ascii(std::string_view ascii) {
  Text text(ascii.size(), u'\0');
  for (std::size_t i = 0; i < ascii.size(); ++i) text[i] = static_cast<unsigned char>(ascii[i]);
  return text;
}

}  // namespace cp

namespace win {

bool CharToOemA(std::string_view source, std::string& destination) {
  std::string out(source.size(), '\0');
  for (std::size_t i = 0; i < source.size(); ++i)
    out[i] = static_cast<char>(cp::CharToOem(cp::AnsiToChar(static_cast<unsigned char>(source[i]))));
  destination = std::move(out);
  return true;
}

bool OemToCharA(std::string_view source, std::string& destination) {
  std::string out(source.size(), '\0');
  for (std::size_t i = 0; i < source.size(); ++i)
    out[i] = static_cast<char>(cp::CharToAnsi(cp::OemToChar(static_cast<unsigned char>(source[i]))));
  destination = std::move(out);
  return true;
}

}  // namespace win
