// Texts and code pages: the program's UTF-16 texts, the ANSI page (Windows-1251 in
// Windows' own form), the OEM page (866), case rules and the number forms of the
// forms toolkit's runtime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

using Text = std::u16string;
using TextView = std::u16string_view;

namespace cp {

// Windows-1251 as Windows converts it: every byte decodes to one character
// (0x98, unassigned in the published table, is U+0098).
char16_t AnsiToChar(unsigned char byte);
// The byte Windows writes for a character: its own byte, else Windows' best-fit
// byte where it has one, else '?' (0x3F).
unsigned char CharToAnsi(char16_t ch);
std::string ToAnsi(TextView text);
Text FromAnsi(std::string_view bytes);
// The same into text, whose room is reused (a reader converting chunk by chunk).
void FromAnsi(std::string_view bytes, Text& text);
// What a text looks like after crossing an ANSI call and coming back.
Text ThroughAnsi(TextView text);
// True when every character of the text survives the ANSI page unchanged.
bool FitsAnsi(TextView text);

// Code page 866, the OEM page.
char16_t OemToChar(unsigned char byte);
unsigned char CharToOem(char16_t ch);
std::string ToOem(TextView text);
Text FromOem(std::string_view bytes);

// Host names and trace output: UTF-8. Invalid bytes decode to U+FFFD; characters
// outside the basic plane travel as surrogate pairs.
std::string ToUtf8(TextView text);
// The same appended to out.
void AppendUtf8(std::string& out, TextView text);
Text FromUtf8(std::string_view bytes);

// Plain ASCII literal to a text, for platform code that builds names.
Text Ascii(std::string_view ascii);

}  // namespace cp

namespace win {

// CharToOemA / OemToCharA: ANSI bytes to OEM bytes and back, same length.
bool CharToOemA(std::string_view source, std::string& destination);
bool OemToCharA(std::string_view source, std::string& destination);

}  // namespace win

namespace vb {

// Case change and comparison without regard to case, as the Windows locale does
// them (Latin, Cyrillic and the rest of the basic plane's simple mappings).
char16_t UCaseChar(char16_t ch);
char16_t LCaseChar(char16_t ch);
Text UCase(TextView text);
Text LCase(TextView text);
// Negative, 0 or positive, comparing the upper-cased texts code unit by code unit.
int CompareText(TextView a, TextView b);
bool EqualsText(TextView a, TextView b);

// InStr: 1-based position of needle in haystack searching from position start
// (1-based), 0 when absent. textCompare compares without regard to case.
// An empty needle is found at start when start <= length of haystack + 1
// (and haystack is not empty), as the runtime does it.
std::size_t InStr(std::size_t start, TextView haystack, TextView needle, bool textCompare = false);
// InStrRev-free helpers are left to the callers.

// Str: the plain number-to-text conversion, a leading blank for a number that is
// not negative (" 12", "-5", " 1.5").
Text Str(std::int64_t number);
Text Str(double number);
// Any other whole number (int, unsigned, ...) as a 64-bit one, so Str(count) with
// an int is not ambiguous between the two above.
template <typename Whole>
  requires(std::is_integral_v<Whole> && !std::is_same_v<Whole, bool> && !std::is_same_v<Whole, std::int64_t>)
Text Str(Whole number) {
  return Str(static_cast<std::int64_t>(number));
}
// Format with the digit patterns the windows use: "0", "00", "000", "000000"
// (at least that many digits, zero-filled; a negative number keeps its sign).
Text Format(std::int64_t number, TextView pattern);
// Val: the number at the start of a text (leading blanks skipped; a text that does
// not start with a number reads as 0).
double Val(TextView text);
// Rounding to a whole number, a half going to the even neighbour (CLng, CInt).
std::int64_t RoundHalfEven(double number);

}  // namespace vb
