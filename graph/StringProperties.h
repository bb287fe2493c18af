#pragma once
// Wide-string values: qk::String, the vertex name qk::Name, and qk::TempString, a string
// kept in memory only.
//
// Text form: the string in UTF-8 with every "," stored as the byte 3, in a field of at
// most 1023 bytes. A stored field enclosed in double quotes reads without them; a value
// that itself begins and ends with a double quote is written inside one more pair of
// quotes, so that it reads back unchanged.
#include <string>
#include <string_view>

#include "graph/PropertyClass.h"

namespace qk {

// The value part of qk::String: what a block of values holds for it, 16 bytes. The value is
// kept as UTF-8 (a unit outside Unicode, such as a lone surrogate, in the same scheme
// extended to any 32-bit value, and the value marked raw): up to 15 bytes in place, a
// longer one in one heap block, which the part owns. Folder names are mostly short, so most
// values cost no allocation.
class StringValue {
 public:
  StringValue() = default;
  StringValue(const StringValue& source) { copyValue(source); }
  StringValue& operator=(const StringValue&) = delete;
  ~StringValue() { release(); }

  // The value, decoded from its compact form: hold the result, never a reference into it.
  std::wstring get() const;
  // Replaces target by the value; reuses target's storage (for loops over many values).
  void getInto(std::wstring& target) const;
  // Whether the value is the text, compared without decoding it into a string.
  bool equals(std::wstring_view text) const;
  // Whether the two hold the same text: a text has one compact form.
  bool sameValue(const StringValue& other) const;
  bool empty() const { return (tag() & (onHeap | inlineSize)) == 0; }
  void set(std::wstring_view newValue) { store(newValue); }
  void copyValue(const StringValue& source);
  // Exchanges the values (and their heap blocks) without copying them.
  void swapValue(StringValue& other) noexcept;

 protected:
  static constexpr std::size_t inlineCapacity = 15;
  static constexpr unsigned char onHeap = 0x80;     // the text is in a heap block
  static constexpr unsigned char raw = 0x40;        // holds a unit outside Unicode
  static constexpr unsigned char ascii = 0x20;      // every byte is below 0x80
  static constexpr unsigned char inlineSize = 0x0F; // the byte count of an inline text

  void store(std::wstring_view text);
  // The last byte is the tag; inline, bytes 0..14 hold the text; on the heap, bytes 0..7
  // hold the block's address and bytes 8..11 the byte count.
  unsigned char tag() const { return bytes_[inlineCapacity]; }
  const char* data() const;
  std::size_t size() const;
  // Replaces the value by `count` bytes of the compact form (never the value's own bytes).
  void storeBytes(const char* text, std::size_t count, unsigned char flags);

 private:
  // Ends the value and makes room for `count` bytes of the compact form with the given tag
  // flags; answers where to write them. The old value stays when the allocation fails.
  char* replaceStorage(std::size_t count, unsigned char flags);
  void release();

  alignas(8) unsigned char bytes_[16] = {};
};

// A wide-string value. Blocks of values hold its value part (qk::StringValue) alone.
class String : public Property, public StringValue {
 public:
  using ValuePart = StringValue;

  String() = default;
  explicit String(std::wstring_view initial) { store(initial); }

  Property* clone() const override { return new String(*this); }
  const PlacedClass* placedClass() const override { return placedClassOf(*this); }
  // Takes the value of any qk::String (names, labels, paths).
  void assign(const Property& source) override;
  // Throws utfcpp's exception for a value that is not valid Unicode.
  void writeText(std::ostream& out) const override;
  // Throws utfcpp's exception for a field that is not valid UTF-8; the value is then kept.
  void readText(std::istream& in, char delimiter) override;
  const std::string& name() const override { return className(); }

  static const std::string& className();

 protected:
  String(const String& source) = default;
};

// The name of a vertex. It keeps no upper-case copy: the name searches fold case as they
// compare, and every folder would otherwise pay a pointer for the cache.
class Name : public NamedProperty<Name, String> {
 public:
  Name() = default;
  explicit Name(std::wstring_view initial) { store(initial); }
  Name(const Name& source) = default;

  static const std::string& className();
};

// Abstract base of strings that live in memory only (filesy::FullPath): written as an
// empty field; reading consumes one field of at most 255 characters and keeps the value.
class TempString : public String {
 public:
  Property* clone() const override = 0;
  void assign(const Property& source) override;
  void writeText(std::ostream& out) const override;
  void readText(std::istream& in, char delimiter) override;

 protected:
  TempString() = default;
  TempString(const TempString&) = default;
};

}  // namespace qk
