// Reading batch lines into the interpreter's few commands.
#include "programs/batch/batch.h"

namespace batch {

namespace {

bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

void SkipBlanks(const Text& s, std::size_t& i) {
  while (i < s.size() && Blank(s[i])) ++i;
}

// A word: a quoted run (quotes removed) or up to the next blank.
Text Word(const Text& s, std::size_t& i, bool* quoted = nullptr) {
  SkipBlanks(s, i);
  Text w;
  if (i < s.size() && s[i] == u'"') {
    std::size_t close = s.find(u'"', i + 1);
    w = s.substr(i + 1, (close == Text::npos ? s.size() : close) - i - 1);
    i = close == Text::npos ? s.size() : close + 1;
    if (quoted) *quoted = true;
    return w;
  }
  while (i < s.size() && !Blank(s[i])) w += s[i++];
  if (quoted) *quoted = false;
  return w;
}

Text Trimmed(const Text& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && Blank(s[b])) ++b;
  while (e > b && Blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

Text Unquoted(const Text& s) {
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') return s.substr(1, s.size() - 2);
  if (!s.empty() && s.front() == u'"') return s.substr(1);
  return s;
}

bool Is(const Text& word, TextView name) { return vb::EqualsText(word, name); }

}  // namespace

std::vector<Text> SplitLines(std::string_view oemBytes) {
  std::vector<Text> lines;
  Text text = cp::FromOem(oemBytes);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\r' && text[i] != u'\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

Command ParseLine(const Text& rawLine) {
  Command c;
  Text line = Trimmed(rawLine);
  if (!line.empty() && line[0] == u'@') line = Trimmed(line.substr(1));
  if (line.empty()) return c;

  // A drive change: a letter and a colon alone.
  if (line.size() == 2 && line[1] == u':' && vb::UCaseChar(line[0]) >= u'A' && vb::UCaseChar(line[0]) <= u'Z') {
    c.kind = Command::Kind::Drive;
    c.drive = vb::UCaseChar(line[0]);
    return c;
  }

  // The command word ends at a blank; "cd.." and "cd\" need none.
  std::size_t i = 0;
  Text word;
  while (i < line.size() && !Blank(line[i]) && line[i] != u'"') {
    if ((Is(word, u"cd") || Is(word, u"chdir")) && (line[i] == u'.' || line[i] == u'\\')) break;
    word += line[i++];
  }

  if (Is(word, u"taskkill")) {
    bool force = false;
    Text image;
    while (i < line.size()) {
      Text option = Word(line, i);
      if (option.empty()) break;
      if (Is(option, u"/F")) {
        force = true;
      } else if (Is(option, u"/IM")) {
        image = Word(line, i);
      } else {
        return c;  // an option this interpreter does not carry out
      }
    }
    if (!force || image.empty()) return c;
    c.kind = Command::Kind::TaskKill;
    c.image = image;
    return c;
  }

  if (Is(word, u"cd") || Is(word, u"chdir")) {
    Text rest = Trimmed(line.substr(i));
    if (rest.size() >= 2 && Is(rest.substr(0, 2), u"/d") && (rest.size() == 2 || Blank(rest[2]))) {
      c.changeDrive = true;
      rest = Trimmed(rest.substr(2));
    }
    rest = Unquoted(rest);
    if (rest.empty()) return Command();  // "cd" alone only shows the folder
    c.kind = Command::Kind::ChangeDir;
    c.path = rest;
    return c;
  }

  if (Is(word, u"start")) {
    c.kind = Command::Kind::Start;
    bool titleSeen = false;
    for (;;) {
      SkipBlanks(line, i);
      if (i >= line.size()) return c;  // a bare start: nothing to run here
      bool quoted = false;
      Text token = Word(line, i, &quoted);
      if (quoted && !titleSeen) {
        // The first quoted word is the window's title.
        titleSeen = true;
        continue;
      }
      if (!quoted && !token.empty() && token[0] == u'/') {
        if (Is(token, u"/wait")) c.wait = true;
        else if (Is(token, u"/min")) c.showCommand = 2;
        else if (Is(token, u"/max")) c.showCommand = 3;
        else if (Is(token, u"/d")) c.startFolder = Word(line, i);
        else if (token.size() > 2 && Is(token.substr(0, 2), u"/d")) c.startFolder = Unquoted(token.substr(2));
        continue;  // /b, /i, /normal and the priorities change nothing here
      }
      c.program = token;
      SkipBlanks(line, i);
      c.arguments = line.substr(i);
      return c;
    }
  }
  return c;
}

}  // namespace batch
