#pragma once
// One registry hive in memory and its text form.
//
// The text form is the `.reg` form, UTF-8 without a byte-order mark: a bracketed key path line
// ("[HKEY_CURRENT_USER\Software\Brelvox]"), then one line per value of that key:
//   "Name"=dword:0000000a      a 32-bit number, eight hexadecimal digits
//   "Name"="text"              a string
//   @="text"                   the key's unnamed value
// Names and strings escape \\, \", \n, \r, \t and other control characters as \xHH, so
// multi-line values survive. Blank lines, lines starting with ";" and a "REGEDIT4" or
// "Windows Registry Editor" header are ignored; CR LF and LF line ends are both read.
// Key and value names compare without regard to case, as on Windows; they keep the case
// they were created with.
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Types.h"

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

struct RegistryValue {
  std::wstring name;
  DWORD type = REG_SZ;
  DWORD number = 0;
  std::wstring text;
};

class RegistryHive {
 public:
  // rootName is the hive's name in key lines, e.g. L"HKEY_CURRENT_USER".
  explicit RegistryHive(std::wstring rootName);

  // Replaces the content with the hive read from `in`. False on a malformed line, an unknown
  // root name or invalid UTF-8; `error` then names the line and the fault, and the hive is
  // left empty.
  bool read(std::istream& in, std::string& error);
  // Writes every key (parents before children) with its values, LF line ends.
  void write(std::ostream& out) const;

  // Key paths are relative to the root, levels separated by "\"; "" is the root itself.
  bool hasKey(const std::wstring& path) const;
  // Creates the key and every missing level above it. True when something was added; an
  // invalid path (isValidPath) creates nothing.
  bool createKey(const std::wstring& path);
  bool hasSubKeys(const std::wstring& path) const;
  // The names of the key's direct subkeys, as created.
  std::vector<std::wstring> subKeyNames(const std::wstring& path) const;

  // Null when the key or the value does not exist.
  const RegistryValue* findValue(const std::wstring& path, const std::wstring& name) const;
  // Sets a value of an existing key (false when the key does not exist).
  bool setValue(const std::wstring& path, const RegistryValue& value);
  // True when the value existed and was removed.
  bool deleteValue(const std::wstring& path, const std::wstring& name);
  // Removes the key with every key below it. True when the key existed.
  bool deleteKey(const std::wstring& path);

  // A key path is valid when no level is empty, no level holds a control character and it
  // has at most 512 levels.
  static bool isValidPath(const std::wstring& path);

 private:
  // One key: its place among its parent's subkeys and its values. Keys live in keys_ and refer to
  // each other by index, so that a hive copies member-wise and a deep chain is freed without
  // recursion.
  struct Key {
    // The path this key was created through, shared by every level created with it; this key's
    // path is its first pathLength characters. A chain of new levels thus holds one path, not
    // one per level.
    std::shared_ptr<const std::wstring> created;
    std::size_t pathLength = 0;
    std::size_t parent = 0;
    // Subkeys by upper-cased name, each name folded once when its key is created.
    std::map<std::wstring, std::size_t> subKeys;
    std::vector<RegistryValue> values;  // in the order they were first set
    // Each value's upper-cased name and its place in values, so that a look-up folds only
    // the name asked for.
    std::unordered_map<std::wstring, std::size_t> placeByFoldedName;
  };
  static constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);

  // A key found or created by its path, and that path upper-cased.
  struct KeyPlace {
    std::wstring folded;
    std::size_t key = kNoKey;
    std::wstring spare;  // the next path's folded form, its storage kept from line to line
  };

  std::size_t find(std::wstring_view path) const;
  // The key's index, creating it and every missing level above it; `last` is the key placed
  // before and becomes this one.
  std::size_t ensure(std::wstring_view path, KeyPlace& last);
  std::size_t newKey(std::size_t parent, std::shared_ptr<const std::wstring> created, std::size_t pathLength);
  void setValueOf(Key& key, RegistryValue value);
  void clear();
  // Appends the key line and the value lines of `key`; root is the root name in UTF-8.
  void appendKey(std::string& out, const std::string& root, const Key& key) const;
  bool readLine(std::wstring_view line, KeyPlace& current, std::string& error);

  std::wstring rootName_;
  std::vector<Key> keys_;             // keys_[0] is the root; freed keys have no `created`
  std::vector<std::size_t> freeKeys_;  // indices of freed keys, reused first
};

// Test seam: the characters of key and value names upper-cased so far on this thread.
std::size_t registryNameCharactersFoldedForTests();
