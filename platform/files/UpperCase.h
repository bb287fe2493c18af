#pragma once
// Upper-casing of single characters for case-insensitive name matching: the Unicode simple
// mapping (the C.UTF-8 locale's tables), whatever the process locale, so "été" and "ÉTÉ" match
// everywhere alike. Used by find-file's patterns and the ignore lists' matcher.

wchar_t upperCase(wchar_t c);
