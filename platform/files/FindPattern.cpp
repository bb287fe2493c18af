/*
 * Prepares a pattern once and then tests many names against it. The constructor folds the pattern
 * and derives a second one without its dot tail; matches() tries the full pattern first and the
 * second only for names without a dot.
 */
#include "platform/files/FindPattern.h"

#include <algorithm>

#include "platform/files/UpperCase.h"

namespace {

bool hasDot(const wchar_t* name, size_t length) { return std::find(name, name + length, L'.') != name + length; }

}  // namespace

FindPattern::FindPattern(std::wstring_view pattern, bool caseSensitive)
    : pattern_(pattern), caseSensitive_(caseSensitive) {
  if (!caseSensitive_) std::transform(pattern_.begin(), pattern_.end(), pattern_.begin(),
                                    [](wchar_t c) { return upperCase(c); });
  all_ = pattern_ == L"*" || pattern_ == L"*.*";
  // "read.*" leaves "READ" when case is ignored, and "*." leaves "*". The size tests keep ".*" and
  // "." from leaving an empty pattern.
  if (pattern_.size() > 2 && pattern_.compare(pattern_.size() - 2, 2, L".*") == 0)
    withoutDotTail_ = pattern_.substr(0, pattern_.size() - 2);
  else if (pattern_.size() > 1 && pattern_.back() == L'.')
    withoutDotTail_ = pattern_.substr(0, pattern_.size() - 1);
}

bool FindPattern::matches(const wchar_t* name, size_t length) const {
  if (all_) return true;
  const bool fold = !caseSensitive_;
  if (glob(pattern_, name, length, fold)) return true;
  // Without the dot test "*." would match "a.txt" through its shortened form "*".
  return !withoutDotTail_.empty() && !hasDot(name, length) && glob(withoutDotTail_, name, length, fold);
}

// Iterative matching with one backtrack point per "*": linear in practice, never recursive.
bool FindPattern::glob(std::wstring_view pattern, const wchar_t* name, size_t length, bool folded) {
  size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
  while (n < length) {
    // The star is tested before the literal comparison, because a host file name may itself
    // contain "*".
    if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == (folded ? upperCase(name[n]) : name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::wstring_view::npos) {
      // The last star takes one more character and matching resumes after it. For "*AB" and "AAB",
      // B fails against the second A, starN becomes 1, and "AB" then matches.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}
