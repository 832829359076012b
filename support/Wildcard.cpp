// The program's wildcard rule (file masks of the folder scan, selection by mask).
#include "support/Wildcard.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

struct Token {
  enum Kind { Literal, AnyOne, Digit, List, AnyRun } kind = Literal;
  char16_t ch = 0;
  bool negated = false;
  std::vector<std::pair<char16_t, char16_t>> ranges;  // inclusive, for List
};

// Reads a bracket list starting after "["; nullopt when it never closes.
std::optional<Token> ReadList(TextView pattern, std::size_t& pos) {
  Token token;
  token.kind = Token::List;
  std::size_t start = pos;
  if (pos < pattern.size() && pattern[pos] == u'!') {
    token.negated = true;
    ++pos;
    ++start;
  }
  while (pos < pattern.size() && pattern[pos] != u']') {
    char16_t low = pattern[pos];
    bool joins = pos + 2 < pattern.size() && pattern[pos + 1] == u'-' && pattern[pos + 2] != u']' &&
                 !(low == u'-' && pos == start);
    if (joins) {
      token.ranges.emplace_back(low, pattern[pos + 2]);  // a reversed range holds nothing
      pos += 3;
    } else {
      token.ranges.emplace_back(low, low);
      ++pos;
    }
  }
  if (pos >= pattern.size()) return std::nullopt;
  ++pos;  // the "]"
  return token;
}

bool TokenMatches(const Token& token, char16_t ch) {
  switch (token.kind) {
    case Token::Literal:
      return ch == token.ch;
    case Token::AnyOne:
      return true;
    case Token::Digit:
      return ch >= u'0' && ch <= u'9';
    case Token::List: {
      bool inList = false;
      for (const auto& [low, high] : token.ranges)
        if (ch >= low && ch <= high) {
          inList = true;
          break;
        }
      return inList != token.negated;
    }
    case Token::AnyRun:
      break;
  }
  return false;
}

}  // namespace

bool MatchesWildcard(TextView text, TextView pattern) {
  std::vector<Token> tokens;
  for (std::size_t pos = 0; pos < pattern.size();) {
    char16_t ch = pattern[pos++];
    Token token;
    switch (ch) {
      case u'*':
        if (!tokens.empty() && tokens.back().kind == Token::AnyRun) continue;
        token.kind = Token::AnyRun;
        break;
      case u'?':
        token.kind = Token::AnyOne;
        break;
      case u'#':
        token.kind = Token::Digit;
        break;
      case u'[': {
        auto list = ReadList(pattern, pos);
        if (!list) return false;
        token = std::move(*list);
        break;
      }
      default:
        token.ch = ch;
        break;
    }
    tokens.push_back(std::move(token));
  }

  // Greedy match with backtracking to the last "*": each "*" only ever needs to
  // grow, so the cost stays at text length times pattern length.
  std::size_t t = 0, p = 0;
  std::optional<std::size_t> starToken;
  std::size_t starText = 0;
  while (t < text.size()) {
    if (p < tokens.size() && tokens[p].kind == Token::AnyRun) {
      starToken = p++;
      starText = t;
    } else if (p < tokens.size() && TokenMatches(tokens[p], text[t])) {
      ++p;
      ++t;
    } else if (starToken) {
      p = *starToken + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < tokens.size() && tokens[p].kind == Token::AnyRun) ++p;
  return p == tokens.size();
}
