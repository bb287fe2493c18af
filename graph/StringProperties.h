#pragma once
// Wide-string values: qk::String, the vertex name qk::Name, and qk::TempString, a string
// kept in memory only.
//
// Text form: the string in UTF-8 with every "," stored as the byte 3, in a field of at
// most 1023 bytes. A stored field enclosed in double quotes reads without them; a value
// that itself begins and ends with a double quote is written inside one more pair of
// quotes, so that it reads back unchanged.
#include <string>

#include "graph/PropertyClass.h"

namespace qk {

class String : public Property {
 public:
  String() = default;
  explicit String(std::wstring initial) : value_(std::move(initial)) {}

  const std::wstring& get() const { return value_; }
  virtual void set(std::wstring newValue) { value_ = std::move(newValue); }
  void copyValue(const String& source) { set(source.value_); }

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
  String(const String&) = default;
  template <class C>
  friend struct placed::Whole;

  std::wstring value_;
};

// The name of a vertex. It keeps no upper-case copy: the name searches fold case as they
// compare, and every folder would otherwise pay a pointer for the cache.
class Name : public NamedProperty<Name, String> {
 public:
  Name() = default;
  explicit Name(std::wstring initial) { value_ = std::move(initial); }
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
