// Path and text helpers and the environment record.
#include "support/PathText.h"

#include <cstddef>

#include "platform/kernel.h"

namespace {

constexpr char16_t kBackslash = u'\\';
constexpr char16_t kQuote = u'"';

// 0-based start of the last occurrence of find (without regard to case), found by
// forward searches each starting one character after the previous match, so
// overlapping occurrences count; npos when absent.
std::size_t LastOccurrence(const Text& text, const Text& find) {
  if (find.empty()) return Text::npos;
  std::size_t last = Text::npos;
  std::size_t position = vb::InStr(1, text, find, true);
  while (position != 0) {
    last = position - 1;
    position = vb::InStr(position + 1, text, find, true);
  }
  return last;
}

}  // namespace

Text ShortenPath(const Text& path) {
  std::size_t afterLast = path.rfind(kBackslash);
  afterLast = afterLast == Text::npos ? 0 : afterLast + 1;
  std::size_t from = path.size() >= 2 && path[0] == kBackslash && path[1] == kBackslash ? 2 : 0;
  std::size_t first = path.find(kBackslash, from);
  std::size_t keep = first == Text::npos ? 0 : first + 1;
  return path.substr(0, keep) + u"...\\" + path.substr(afterLast);
}

Text FileNameOf(const Text& path) { return Text(FileNamePart(path)); }

TextView FileNamePart(TextView path) {
  // After the last separator that does not stand at the final position.
  if (path.size() < 2) return path;
  std::size_t separator = path.rfind(kBackslash, path.size() - 2);
  return separator == TextView::npos ? path : path.substr(separator + 1);
}

Text FolderOf(const Text& path) {
  std::size_t last = path.rfind(kBackslash);
  return last == Text::npos ? Text() : path.substr(0, last + 1);
}

Text AddBackslash(const Text& path) {
  Text result = path;
  AddBackslashInPlace(result);
  return result;
}

void AddBackslashInPlace(Text& path) {
  if (path.empty() || path.back() != kBackslash) path.push_back(kBackslash);
}

Text QuotePath(const Text& text) {
  Text result = text;
  if (result.empty() || result.front() != kQuote) result.insert(result.begin(), kQuote);
  if (result.back() != kQuote) result.push_back(kQuote);
  return result;
}

Text StripQuotes(const Text& text) {
  Text result = text;
  if (!result.empty() && result.front() == kQuote) result.erase(0, 1);
  if (!result.empty() && result.back() == kQuote) result.pop_back();
  return result;
}

void CutAfterLast(Text& text, const Text& find) {
  std::size_t last = LastOccurrence(text, find);
  if (last != Text::npos) text.resize(last + find.size());
}

Text TextAfterLast(const Text& text, const Text& find) {
  std::size_t last = LastOccurrence(text, find);
  return last == Text::npos ? Text() : text.substr(last + find.size());
}

Text ReplaceAll(const Text& text, const Text& find, const Text& replacement) {
  if (find.empty()) return text;
  Text result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find(find); at != Text::npos; at = text.find(find, from)) {
    result.append(text, from, at - from);
    result += replacement;
    from = at + find.size();
  }
  result.append(text, from, Text::npos);
  return result;
}

EnvironmentInfo GetEnvironmentInfo(const std::vector<Text>& entries) {
  EnvironmentInfo info;
  constexpr std::size_t kEntriesLooked = 100;
  for (std::size_t n = 0; n < entries.size() && n < kEntriesLooked; ++n) {
    const Text& entry = entries[n];
    std::size_t equals = entry.find(u'=');
    // Exactly two parts: one "=", not first (the hidden per-drive entries).
    if (equals == Text::npos || equals == 0 || entry.find(u'=', equals + 1) != Text::npos) continue;
    Text name = entry.substr(0, equals);
    Text value = entry.substr(equals + 1);
    if (name == u"CommonProgramFiles") info.CommonProgramFiles = value;
    else if (name == u"USERNAME") info.UserName = value;
    else if (name == u"COMPUTERNAME") info.ComputerName = value;
    else if (name == u"HOMEDRIVE" || name == u"SystemDrive") info.SystemDrive = value;
    else if (name == u"OS") info.OS = value;
    else if (name == u"ProgramFiles") info.ProgramFiles = value;
    else if (name == u"windir") info.WinDir = value;
    else if (name == u"TEMP") info.Temp = value;
  }
  return info;
}

EnvironmentInfo GetEnvironmentInfo() { return GetEnvironmentInfo(win::GetEnvironmentStrings()); }
