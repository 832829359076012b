// Find masks as Windows' find calls match them: "*" and "?" without regard to case,
// with the DOS meaning of "*" before a dot, of "?" and of a dot before a wildcard or
// at the end. The match runs over the mask's positions as a set of live states, so
// it needs no recursion and room of one mask's length whatever the input.
#include <algorithm>
#include <vector>

#include "platform/kernel/internal.h"

namespace kernel {

Text PrepareMask(const Text& mask) {
  Text up = vb::UCase(mask);
  Text out;
  out.reserve(up.size());
  for (std::size_t i = 0; i < up.size(); ++i) {
    char16_t c = up[i];
    char16_t next = i + 1 < up.size() ? up[i + 1] : 0;
    char16_t prepared = c;
    if (c == u'*' && next == u'.') prepared = kMaskDosStar;
    else if (c == u'?') prepared = kMaskDosQm;
    else if (c == u'.' && (next == u'*' || next == u'?' || next == 0)) prepared = kMaskDosDot;
    // After a "*", another "*" (or a "*" that stops at the last dot, which may match
    // nothing) adds no name the first does not match.
    if ((prepared == u'*' || prepared == kMaskDosStar) && !out.empty() && out.back() == u'*') continue;
    out += prepared;
  }
  return out;
}

bool MaskMatches(const Text& prepared, const Text& upperName) {
  const std::size_t p = prepared.size();
  const std::size_t n = upperName.size();
  const std::size_t lastDot = std::min(upperName.rfind(u'.'), n);
  // live[i]: the name's first characters taken so far can be matched by the mask's
  // first i positions. Moves go only forward, so one pass in order closes a set.
  std::vector<char> live(p + 1, 0), next(p + 1, 0);
  live[0] = 1;
  std::size_t high = 0;  // no state above it is live
  for (std::size_t at = 0;; ++at) {
    const bool more = at < n;
    const char16_t c = more ? upperName[at] : 0;
    // Positions that may match nothing here.
    for (std::size_t i = 0; i <= high && i < p; ++i) {
      if (!live[i]) continue;
      bool empty = false;
      switch (prepared[i]) {
        case u'*':
        case kMaskDosStar: empty = true; break;
        case kMaskDosQm: empty = !more || c == u'.'; break;  // "?" gives way at a dot and at the end
        case kMaskDosDot: empty = !more; break;
        default: break;
      }
      if (empty) {
        live[i + 1] = 1;
        high = std::max(high, i + 1);
      }
    }
    if (!more) return live[p] != 0;
    // Positions that take the character.
    std::size_t nextHigh = 0;
    bool any = false;
    for (std::size_t i = 0; i <= high && i < p; ++i) {
      if (!live[i]) continue;
      live[i] = 0;
      std::size_t to = p + 1;  // none
      switch (prepared[i]) {
        case u'*': to = i; break;
        case kMaskDosStar:
          if (at < lastDot) to = i;
          break;
        case kMaskDosQm:
          if (c != u'.') to = i + 1;
          break;
        case kMaskDosDot:
          if (c == u'.') to = i + 1;
          break;
        default:
          if (c == prepared[i]) to = i + 1;
          break;
      }
      if (to <= p) {
        next[to] = 1;
        nextHigh = std::max(nextHigh, to);
        any = true;
      }
    }
    live[p] = 0;
    if (!any) return false;
    std::swap(live, next);
    high = nextHigh;
  }
}

}  // namespace kernel
