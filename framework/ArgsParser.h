#pragma once
// Command-line parser of both programs. A subclass registers its option definitions
// in its constructor and then calls parse. Options are written as prefix + name
// ("-rescan"), names compared case-sensitively as prefixes of the argument text,
// longest name first; a value follows the separator ("-enable=Feature") or the name
// directly ("-rescanfoo" gives rescan and the free value "foo").
#include <list>
#include <string>
#include <vector>

class ArgsParser {
 public:
  // One option definition. The parser keeps a pointer to it, so it must outlive the
  // parser (normally a function-local static of the subclass).
  struct ParamDef {
    enum Kind : int { NoValue = 0, OneValue = 1, AnyValues = 2 };
    ParamDef(const wchar_t* name, const wchar_t* help, int kind = NoValue, bool hidden = false)
        : name(name), help(help), kind(kind), hidden(hidden) {}
    virtual ~ParamDef() = default;

    const wchar_t* name;  // without the prefix
    const wchar_t* help;  // one line of the usage text
    int kind;             // values taken: 0 none, 1 or 3 exactly one, 2 (and others) any number
    bool hidden;          // left out of the usage text
  };

  // One recognised option (def set) or a run of free values (def null), with its
  // values in the order given.
  struct Match {
    const ParamDef* def = nullptr;
    std::vector<std::wstring> values;
  };

  // argv[0] is the program's path; the arguments are copied.
  ArgsParser(int argc, const wchar_t* const* argv, std::wstring prefix, std::wstring separator);
  virtual ~ArgsParser() = default;

  // Adds a definition before the first one whose name is not longer, so the list stays
  // ordered by name length, longest first (of equal lengths, the last added first).
  void registerParam(const ParamDef& def);

  // Splits the program path and fills the matches from the arguments. Called once,
  // at the end of the subclass's constructor.
  void parse();

  // The first match of the named option (a leading prefix is stripped; then the name
  // must equal the definition's exactly), or null when it was not given. The empty
  // name finds the first run of free values. The pointer lives as long as the parser.
  const Match* find(const std::wstring& name) const;

  // One line "\t" + prefix + name + "\t" + help + "\n" per definition that is not
  // hidden, ordered by name (code points); of equal names only the first is listed.
  std::wstring getHelpText() const;

  const std::wstring& getProgramFolder() const { return programFolder_; }
  const std::wstring& getProgramName() const { return programName_; }
  const std::list<Match>& getMatches() const { return matches_; }

 private:
  bool startsWith(const std::wstring& text, std::size_t pos, const std::wstring& part) const;
  void splitProgramPath();
  void parseArgument(const std::wstring& arg);
  std::size_t matchOption(const std::wstring& arg, std::size_t pos);
  std::size_t takeValue(const std::wstring& arg, std::size_t pos);
  void storeValue(std::wstring value);

  std::vector<std::wstring> args_;
  std::wstring prefix_;
  std::wstring separator_;
  std::list<Match> matches_;
  std::list<const ParamDef*> defs_;
  std::wstring programFolder_;
  std::wstring programName_;
};
