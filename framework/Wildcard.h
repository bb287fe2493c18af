#pragma once
// Matching a name against a pattern with '*' (any run of characters, also none) and
// '?' (exactly one character); every other pattern character matches itself.
// The whole name must be consumed; trailing '*'s match the empty rest.
// Both texts are NUL-terminated; a null pointer counts as the empty text.

// Case-sensitive match.
bool wildcardMatch(const wchar_t* name, const wchar_t* pattern);

// The same, with each name character upper-cased before it is compared (Unicode upper-casing,
// the same as find-file's, whatever the process locale); the pattern is compared unchanged,
// so patterns are stored in upper case.
bool wildcardMatchNoCase(const wchar_t* name, const wchar_t* pattern);

// The same, with only the name's letters a to z upper-cased (by code; every other unit is
// compared unchanged); the pattern is compared unchanged, so patterns are stored folded alike.
bool wildcardMatchAsciiNoCase(const wchar_t* name, const wchar_t* pattern);
