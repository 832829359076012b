// Fuzz target for the two wildcard matchers: the find calls' masks (kernel) and the
// program's own rule of "*", "?", "#" and bracket lists (support). On short inputs
// each must agree with a plain recursive reference; on long ones (a mask piece
// repeated into up to 65,536 characters) it must end, without a deep stack.
//
// Input: byte 0 chooses the matcher (bit 0) and whether the mask piece is repeated
// (bits 1 to 3 all set: 2 to the power of byte 1 modulo 17 times); the rest is
// mask, a NUL, name. Bytes become characters of a small alphabet, so that
// wildcards, dots and letter case meet often.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kernel/internal.h"
#include "support/Wildcard.h"
#include "tests/fuzz/FuzzMachine.h"

using fuzzing::Require;

namespace {

constexpr char16_t kAlphabet[16] = {u'*', u'?', u'.', u'.', u'a', u'b', u'A', u'B',
                                    u'я', u'Я', u' ', u'#', u'[', u']', u'!', u'-'};

Text Decode(const uint8_t* data, std::size_t size) {
  Text text;
  for (std::size_t i = 0; i < size; ++i) text += kAlphabet[data[i] & 15];
  return text;
}

// The find mask rule as a memoised recursion over (mask position, name position).
class FindReference {
 public:
  FindReference(const Text& mask, const Text& name) : n_(vb::UCase(name)) {
    Text up = vb::UCase(mask);
    for (std::size_t i = 0; i < up.size(); ++i) {
      char16_t c = up[i];
      char16_t next = i + 1 < up.size() ? up[i + 1] : 0;
      if (c == u'*' && next == u'.') p_ += kernel::kMaskDosStar;
      else if (c == u'?') p_ += kernel::kMaskDosQm;
      else if (c == u'.' && (next == u'*' || next == u'?' || next == 0)) p_ += kernel::kMaskDosDot;
      else p_ += c;
    }
    std::size_t dot = n_.rfind(u'.');
    lastDot_ = dot == Text::npos ? n_.size() : dot;
    memo_.assign((p_.size() + 1) * (n_.size() + 1), 0);
  }
  bool Matches() { return Match(0, 0); }

 private:
  bool Match(std::size_t pi, std::size_t ni) {
    char& m = memo_[pi * (n_.size() + 1) + ni];
    if (m == 0) m = Compute(pi, ni) ? 1 : 2;
    return m == 1;
  }
  bool Compute(std::size_t pi, std::size_t ni) {
    if (pi == p_.size()) return ni == n_.size();
    const bool more = ni < n_.size();
    switch (p_[pi]) {
      case u'*': return Match(pi + 1, ni) || (more && Match(pi, ni + 1));
      case kernel::kMaskDosStar: return Match(pi + 1, ni) || (ni < lastDot_ && Match(pi, ni + 1));
      case kernel::kMaskDosQm:
        if (more && n_[ni] != u'.') return Match(pi + 1, ni + 1);
        return Match(pi + 1, ni);
      case kernel::kMaskDosDot:
        if (more) return n_[ni] == u'.' && Match(pi + 1, ni + 1);
        return Match(pi + 1, ni);
      default: return more && n_[ni] == p_[pi] && Match(pi + 1, ni + 1);
    }
  }
  Text p_;
  Text n_;
  std::size_t lastDot_ = 0;
  std::vector<char> memo_;
};

// The program's rule as a memoised recursion over the pattern text itself.
class RuleReference {
 public:
  RuleReference(const Text& text, const Text& pattern) : t_(text), p_(pattern) {
    memo_.assign((p_.size() + 1) * (t_.size() + 1), 0);
  }
  bool Matches() {
    // A "[" whose list never closes makes the whole pattern match nothing.
    for (std::size_t i = 0; i < p_.size(); ++i) {
      if (p_[i] != u'[') continue;
      std::size_t close = p_.find(u']', i + 1);
      if (close == Text::npos) return false;
      i = close;
    }
    return Match(0, 0);
  }

 private:
  bool InList(std::size_t open, std::size_t close, char16_t ch) const {
    std::size_t k = open + 1;
    bool negated = k < close && p_[k] == u'!';
    if (negated) ++k;
    const std::size_t start = k;
    bool in = false;
    while (k < close) {
      char16_t low = p_[k];
      if (k + 2 < close && p_[k + 1] == u'-' && !(low == u'-' && k == start)) {
        if (ch >= low && ch <= p_[k + 2]) in = true;
        k += 3;
      } else {
        if (ch == low) in = true;
        ++k;
      }
    }
    return in != negated;
  }
  bool Match(std::size_t pi, std::size_t ti) {
    char& m = memo_[pi * (t_.size() + 1) + ti];
    if (m == 0) m = Compute(pi, ti) ? 1 : 2;
    return m == 1;
  }
  bool Compute(std::size_t pi, std::size_t ti) {
    if (pi == p_.size()) return ti == t_.size();
    const bool more = ti < t_.size();
    switch (p_[pi]) {
      case u'*': return Match(pi + 1, ti) || (more && Match(pi, ti + 1));
      case u'?': return more && Match(pi + 1, ti + 1);
      case u'#': return more && t_[ti] >= u'0' && t_[ti] <= u'9' && Match(pi + 1, ti + 1);
      case u'[': {
        std::size_t close = p_.find(u']', pi + 1);
        return more && InList(pi, close, t_[ti]) && Match(close + 1, ti + 1);
      }
      default: return more && t_[ti] == p_[pi] && Match(pi + 1, ti + 1);
    }
  }
  Text t_;
  Text p_;
  std::vector<char> memo_;
};

constexpr std::size_t kCompared = 48;    // longest mask and name checked against a reference
constexpr std::size_t kLongest = 65536;  // longest repeated mask

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool rule = data[0] & 1;
  const bool repeated = (data[0] & 14) == 14;  // an eighth of the inputs: most stay quick
  const uint8_t* rest = data + 2;
  const std::size_t restSize = size - 2;
  std::size_t cut = 0;
  while (cut < restSize && rest[cut] != 0) ++cut;
  Text piece = Decode(rest, cut);
  Text name = cut < restSize ? Decode(rest + cut + 1, restSize - cut - 1) : Text();
  // No host name is longer; against a long mask a shorter one does (a second at most).
  const std::size_t longestName = repeated ? 64 : 255;
  if (name.size() > longestName) name.resize(longestName);
  Text mask = piece;
  if (repeated && !piece.empty()) {
    const std::size_t times = std::min<std::size_t>(std::size_t{1} << (data[1] % 17), kLongest / piece.size());
    mask.clear();
    for (std::size_t i = 0; i < times; ++i) mask += piece;
  }

  bool matched = rule ? MatchesWildcard(name, mask) : kernel::MaskMatches(kernel::PrepareMask(mask), vb::UCase(name));
  if (mask.size() <= kCompared && name.size() <= kCompared) {
    bool expected = rule ? RuleReference(name, mask).Matches() : FindReference(mask, name).Matches();
    Require(matched == expected);
  }
  // However long, a mask of "*" alone matches every name.
  if (!mask.empty() && mask.find_first_not_of(u'*') == Text::npos) Require(matched);
  return 0;
}
