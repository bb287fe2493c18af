#pragma once
// WildcardPattern: a pattern of framework/Wildcard.h's form ('*' any run, '?' one unit),
// taken apart once into the fixed pieces between its stars, for matching many names. A name
// is then rejected by its length or by the piece at its start or end, mostly after one or two
// comparisons, where the one-pass matcher walks the whole name with a branch per unit; the
// search's traversal tests a million names in a row, and a mispredicted branch also discards
// the memory reads the processor had started for the next folders.
//
// matchesAsciiNoCase answers exactly as wildcardMatchAsciiNoCase with the same pattern.
#include <cstddef>
#include <string>
#include <vector>

class WildcardPattern {
 public:
  // The pattern up to its first NUL, stored as it is (so in upper case for the folding match).
  explicit WildcardPattern(const std::wstring& pattern);

  // True when the whole name (NUL-terminated; null counts as empty), its letters a to z
  // upper-cased, matches the pattern.
  bool matchesAsciiNoCase(const wchar_t* name) const;

 private:
  struct Piece {
    std::size_t offset;  // in text_
    std::size_t length;
  };
  // Whether the piece matches the name's units from `at` on (the name holds enough of them).
  bool pieceAt(const Piece& piece, const wchar_t* name, std::size_t at) const;

  std::wstring text_;
  bool starred_ = false;     // the pattern holds a '*'
  Piece head_{0, 0};          // before the first '*' (without one: the whole pattern)
  Piece tail_{0, 0};          // after the last '*'
  std::vector<Piece> middle_; // the non-empty pieces between, in order
  std::size_t fixedUnits_ = 0;  // head, tail and middle together: the shortest name that can match
};
