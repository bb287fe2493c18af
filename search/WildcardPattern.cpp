/*
 * Splits a pattern at its stars once, so that each name is then tested against fixed pieces. The
 * constructor notes where the pieces lie in the stored text and how many units they need together.
 * The matcher compares that sum with the name's length before it reads units through pieceAt,
 * which does no bounds check of its own.
 */
#include "search/WildcardPattern.h"

#include <cwchar>

namespace {

wchar_t asciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

}  // namespace

WildcardPattern::WildcardPattern(const std::wstring& pattern) : text_(pattern.c_str()) {
  const std::size_t first = text_.find(L'*');
  if (first == std::wstring::npos) {
    head_ = {0, text_.size()};
    fixedUnits_ = text_.size();
    return;
  }
  starred_ = true;
  const std::size_t last = text_.rfind(L'*');
  head_ = {0, first};
  tail_ = {last + 1, text_.size() - last - 1};
  fixedUnits_ = head_.length + tail_.length;
  // Collects the runs between the stars; adjacent stars give an empty run, which is skipped.
  // "A*B**C" gives head A, middle B, tail C and fixedUnits_ 3.
  for (std::size_t start = first + 1; start <= last; ++start) {
    const std::size_t star = text_.find(L'*', start);
    if (star > start) {
      middle_.push_back({start, star - start});
      fixedUnits_ += star - start;
    }
    start = star;
  }
}

bool WildcardPattern::pieceAt(const Piece& piece, const wchar_t* name, std::size_t at) const {
  const wchar_t* pattern = text_.data() + piece.offset;
  for (std::size_t i = 0; i < piece.length; ++i)
    if (pattern[i] != L'?' && pattern[i] != asciiUpper(name[at + i])) return false;
  return true;
}

bool WildcardPattern::matchesAsciiNoCase(const wchar_t* name) const {
  if (name == nullptr) name = L"";
  const std::size_t length = std::wcslen(name);
  if (!starred_) return length == fixedUnits_ && pieceAt(head_, name, 0);
  // Also keeps head and tail from overlapping: "AB*BA" needs 4 units, so "ABA" fails here, and the
  // subtractions below cannot wrap.
  if (length < fixedUnits_) return false;
  // The end first: a search's pattern most often starts with its star.
  if (!pieceAt(tail_, name, length - tail_.length) || !pieceAt(head_, name, 0)) return false;
  // Each middle piece at its leftmost place: a later one never leaves more room to the rest.
  std::size_t from = head_.length;
  const std::size_t end = length - tail_.length;
  for (const Piece& piece : middle_) {
    while (from + piece.length <= end && !pieceAt(piece, name, from)) ++from;
    if (from + piece.length > end) return false;
    from += piece.length;
  }
  return true;
}
