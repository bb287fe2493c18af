#pragma once
// The predicates of the folder search: three families by what they look at (the folder
// itself, the files in it, either), each with four sets of criteria (name; name and
// modification date; name and size; all three), each as a wildcard class and a RegEx class
// (which derives from the wildcard class of its row). The traversal asks test once per folder
// it reaches, on its own thread; once the cancel flag is set every test answers no at once,
// without touching the disk or posting anything.
//
// Names are compared in upper case (SearchNames.h). A folder's size is its Size plus its
// SubtreeSize; a file's size and date come from its find record. File tests read the folder
// from the disk, one listing per test.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/regex.hpp>

#include "disk/FolderScan.h"
#include "graph/VertexSearchVisitor.h"
#include "search/DriveGraphSearch.h"
#include "search/SearchCriteria.h"
#include "search/SearchNames.h"
#include "search/WildcardPattern.h"

class SearchProgressTarget;

class DriveGraphSearch::Predicate : public qk::VertexSearchVisitor::VertexPredicate {
 public:
  Predicate(const SearchCriteria& criteria, const SearchIndexes& indexes);
  // The base accepts nothing.
  bool test(qk::Vertex* vertex, qk::Graph* graph) override;
  // The wildcard test of an upper-case name against the pattern.
  virtual bool testName(const std::wstring& upperName);
  // testName of the name upper-cased, without keeping the upper-case copy: the wildcard
  // classes fold while they compare, the RegEx classes into a buffer of the predicate.
  virtual bool testNameFolding(const wchar_t* name);
  // Queues the text as the dialog's second line, at most once per 300 ms for all folder
  // searches of the process; nothing without a progress target.
  void postFolder(const std::wstring& text);
  // postFolder of the folder's FullPath, else of its upper-case name; the text is built only
  // when one is due. Reading the clock costs more than a name test: after a reading that
  // found no text due, the next foldersPerClockReading - 1 calls post nothing without one.
  void postFolderOf(qk::Vertex* folder, const std::wstring& name) {
    if (progressTarget == nullptr) return;
    if (clockSkips_ > 0) {
      --clockSkips_;
      return;
    }
    postFolderOfIfDue(folder, name);
  }
  static constexpr int foldersPerClockReading = 256;

  std::atomic<char> cancelled{0};
  SearchProgressTarget* progressTarget = nullptr;
  bool showDetails = true;
  std::wstring pattern;  // upper case; the prepared expression in the RegEx classes
  std::uint64_t fullPathIndex;

 protected:
  // The date and size tests of the classes that have them (else null, no test).
  bool folderPasses(qk::Vertex* folder) const;
  bool filePasses(const WIN32_FIND_DATAW& file) const;
  // True in the RegEx classes: files are listed with "*.*" and named by the expression.
  virtual bool namesFilesItself() const { return false; }
  // The folder's files: whether one passes. The plain wildcard class only counts.
  bool testFiles(const std::wstring& path);

  SearchIndexes indexes_;
  WildcardPattern namePattern_;  // the upper-case pattern, for testNameFolding
  const SearchDates* dates_ = nullptr;
  const SearchSizes* sizes_ = nullptr;
  FolderScan scan_;  // reused by every file test of this predicate
  std::wstring name_;  // the folder name under test, decoded into one reused buffer

 private:
  void postFolderOfIfDue(qk::Vertex* folder, const std::wstring& name);

  int clockSkips_ = 0;  // calls of postFolderOf left before the next clock reading
};

class DriveGraphSearch::FolderSearchPredicate : public Predicate {
 public:
  FolderSearchPredicate(const SearchCriteria& criteria, const SearchIndexes& indexes, qk::Vertex* root);
  bool test(qk::Vertex* vertex, qk::Graph* graph) override;
};

class DriveGraphSearch::FileSearchPredicate : public Predicate {
 public:
  FileSearchPredicate(const SearchCriteria& criteria, const SearchIndexes& indexes, qk::Vertex* root);
  bool test(qk::Vertex* vertex, qk::Graph* graph) override;

 protected:
  qk::Vertex* root_;
};

class DriveGraphSearch::FileAndFolderSearchPredicate : public Predicate {
 public:
  FileAndFolderSearchPredicate(const SearchCriteria& criteria, const SearchIndexes& indexes, qk::Vertex* root);
  bool test(qk::Vertex* vertex, qk::Graph* graph) override;

 protected:
  qk::Vertex* root_;
};

// A family's class with the date test, the size test or both.
template <class Family>
class DatedPredicate : public Family, public SearchDates {
 public:
  DatedPredicate(const SearchCriteria& criteria, const SearchIndexes& indexes, qk::Vertex* root)
      : Family(criteria, indexes, root), SearchDates(criteria) {
    this->dates_ = this;
  }
};
template <class Family>
class SizedPredicate : public Family, public SearchSizes {
 public:
  SizedPredicate(const SearchCriteria& criteria, const SearchIndexes& indexes, qk::Vertex* root)
      : Family(criteria, indexes, root), SearchSizes(criteria) {
    this->sizes_ = this;
  }
};
template <class Family>
class DatedSizedPredicate : public Family, public SearchDates, public SearchSizes {
 public:
  DatedSizedPredicate(const SearchCriteria& criteria, const SearchIndexes& indexes, qk::Vertex* root)
      : Family(criteria, indexes, root), SearchDates(criteria), SearchSizes(criteria) {
    this->dates_ = this;
    this->sizes_ = this;
  }
};

// The RegEx class of a wildcard class: the expression is compiled once, here; an invalid
// one throws boost::regex_error out of the constructor.
template <class Wildcard>
class RegExPredicate : public Wildcard {
 public:
  RegExPredicate(const SearchCriteria& criteria, const SearchIndexes& indexes, qk::Vertex* root)
      : Wildcard(criteria, indexes, root) {
    this->pattern = prepareRegexPattern(criteria.findWhat);
    regex = compileNameExpression(this->pattern);
  }
  bool testName(const std::wstring& upperName) override { return matchNameExpression(upperName, regex); }
  bool testNameFolding(const wchar_t* name) override {
    upperCaseInto(folded_, name);
    return testName(folded_);
  }

  boost::wregex regex;

 protected:
  bool namesFilesItself() const override { return true; }

 private:
  std::wstring folded_;  // the last name tested, upper-cased
};

#define KESTRIX_FOLDER_PREDICATE(Class, Template, Wildcard) \
  class DriveGraphSearch::Class : public Template<Wildcard> { \
   public: \
    using Template<Wildcard>::Template; \
  }
KESTRIX_FOLDER_PREDICATE(FolderDateSearchPredicate, DatedPredicate, FolderSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FolderSizeSearchPredicate, SizedPredicate, FolderSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FolderDateSizeSearchPredicate, DatedSizedPredicate, FolderSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileDateSearchPredicate, DatedPredicate, FileSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileSizeSearchPredicate, SizedPredicate, FileSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileDateSizeSearchPredicate, DatedSizedPredicate, FileSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileAndFolderDateSearchPredicate, DatedPredicate, FileAndFolderSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileAndFolderSizeSearchPredicate, SizedPredicate, FileAndFolderSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileAndFolderDateSizeSearchPredicate, DatedSizedPredicate, FileAndFolderSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FolderSearchPredicateRegEx, RegExPredicate, FolderSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FolderDateSearchPredicateRegEx, RegExPredicate, FolderDateSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FolderSizeSearchPredicateRegEx, RegExPredicate, FolderSizeSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FolderDateSizeSearchPredicateRegEx, RegExPredicate, FolderDateSizeSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileSearchPredicateRegEx, RegExPredicate, FileSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileDateSearchPredicateRegEx, RegExPredicate, FileDateSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileSizeSearchPredicateRegEx, RegExPredicate, FileSizeSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileDateSizeSearchPredicateRegEx, RegExPredicate, FileDateSizeSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileAndFolderSearchPredicateRegEx, RegExPredicate, FileAndFolderSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileAndFolderDateSearchPredicateRegEx, RegExPredicate, FileAndFolderDateSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileAndFolderSizeSearchPredicateRegEx, RegExPredicate, FileAndFolderSizeSearchPredicate);
KESTRIX_FOLDER_PREDICATE(FileAndFolderDateSizeSearchPredicateRegEx, RegExPredicate, FileAndFolderDateSizeSearchPredicate);
#undef KESTRIX_FOLDER_PREDICATE

// The predicate of a search: LookAt 0 the Folder family, 1 the File family, 2 FileAndFolder;
// within it the class with dates and sizes as the criteria have them, RegEx when asked. Null
// for a LookAt outside 0 to 2. The root is the drive's root folder (paths are built from it).
std::unique_ptr<DriveGraphSearch::Predicate> makeFolderSearchPredicate(int lookAt, bool useRegEx,
                                                                       const SearchCriteria& criteria,
                                                                       const SearchIndexes& indexes,
                                                                       qk::Vertex* root);
