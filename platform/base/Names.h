#pragma once
// The reversible mapping between host file names (bytes) and the program's wide names.
// Names decode as UTF-8; every byte that cannot stand in a Windows name or would break the
// program's text formats becomes the private-use character U+F700 + byte: the bytes of invalid
// UTF-8, control bytes 0x01-0x1F and 0x7F, the backslash, the bytes of U+FFFE and U+FFFF and
// the bytes of any real U+F700-U+F7FF character. wideNameToHost(hostNameToWide(b)) == b for
// every byte string b.
#include <string>
#include <string_view>

std::wstring hostNameToWide(std::string_view bytes);
// The same mapping into a caller's buffer of capacity characters (NUL-terminated, cut to
// capacity - 1 characters; a host name of n bytes never needs more than n). Returns the length.
// No allocation: find-file decodes every entry with it.
size_t hostNameToWide(std::string_view bytes, wchar_t* out, size_t capacity);

// U+F700-U+F7FF give their byte back; other characters are encoded as UTF-8. A character
// that UTF-8 cannot encode (a surrogate, above U+10FFFF) becomes U+FFFD.
std::string wideNameToHost(std::wstring_view name);

// As wideNameToHost, but false (out unspecified) for a character UTF-8 cannot encode.
bool wideNameToHost(std::wstring_view name, std::string& out);
