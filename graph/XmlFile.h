#pragma once
// The one way XML text enters the program: read whole, checked to be UTF-8, then parsed
// by TinyXML (which reads past its buffer on malformed sequences, so it never sees one).
#include <tinyxml.h>

#include <iosfwd>
#include <string>

// Reads the whole stream into document, with CR LF and lone CR read as LF. Throws
// std::runtime_error "Invalid UTF-8 text" when the bytes are not UTF-8 (document is then
// left untouched) and TinyXML's own description when it cannot parse the text.
void parseXml(std::istream& in, TiXmlDocument& document);

// parseXml on the file at path; std::runtime_error "Failed to open file" when it cannot
// be opened or read.
void readXmlFile(const std::string& path, TiXmlDocument& document);
