#pragma once
// The predicates of the duplicate search: a folder is a result when its listing holds a
// file that passes the class's checks; such a folder's candidate files (those that pass
// testFile) are kept by the search for grouping. Eight classes: name alone, with the date
// range, with the size range, with both; each as wildcard and RegEx class (the RegEx classes
// list every file, "*.*", and name files by the expression). Tests run on the traversal's
// thread; once cancelled every test answers false at once.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/regex.hpp>

#include "disk/FolderScan.h"
#include "graph/VertexSearchVisitor.h"
#include "search/DupFileSearch.h"
#include "search/SearchCriteria.h"
#include "search/SearchNames.h"

class FolderPrefetch;
class SearchProgressTarget;

// The outcome of listing one folder: whether it is a result and, then, its candidates.
struct FolderListing {
  bool result = false;
  std::shared_ptr<KeptFolder> kept;
};

class DupFileSearch::Predicate : public qk::VertexSearchVisitor::VertexPredicate {
 public:
  Predicate(const SearchCriteria& criteria, std::uint64_t fullPathIndex, DupFileSearch* owner, qk::Graph* graph,
            qk::Vertex* root);
  bool test(qk::Vertex* vertex, qk::Graph* graph) override;
  // The wildcard test of an upper-case name.
  virtual bool testName(const std::wstring& upperName);
  // The class's full check of one file: its size, its date, its name.
  virtual bool testFile(const WIN32_FIND_DATAW& file) = 0;
  // Upper-cases the name and tests it (into a buffer of the thread, no allocation per name).
  bool testUpperName(const wchar_t* name);
  // The folder path as the dialog's second line, at most once per 300 ms for all duplicate
  // searches of the process; nothing without a progress target.
  void postFolder(const std::wstring& path);

  std::atomic<char> cancelled{0};
  SearchProgressTarget* progressTarget = nullptr;
  bool showDetails = true;
  std::wstring pattern;
  std::uint64_t fullPathIndex;
  DupFileSearch* owner;
  qk::Graph* graph;

 protected:
  qk::Vertex* root_;
};

class DupFileSearch::FileSearchPredicate : public Predicate {
 public:
  FileSearchPredicate(const SearchCriteria& criteria, std::uint64_t fullPathIndex, DupFileSearch* owner,
                      qk::Graph* graph, qk::Vertex* root);
  bool test(qk::Vertex* vertex, qk::Graph* graph) override;
  bool testFile(const WIN32_FIND_DATAW& file) override;
  // Lists the folder; true, and the folder's candidates kept, when a listed file passes
  // the class's result check.
  virtual bool scanFolder(const std::wstring& fullPath);
  // Lists the folder with the scan and checks its files, keeping nothing and posting
  // nothing; safe on several threads at once, each with its own scan.
  FolderListing listFolder(FolderScan& scan, const std::wstring& fullPath);
  // Listings read ahead by the prefetch (null: test lists each folder itself).
  FolderPrefetch* prefetch = nullptr;

 protected:
  // Whether the file makes its folder a result.
  bool resultCheck(const WIN32_FIND_DATAW& file);
  bool criteriaPass(const WIN32_FIND_DATAW& file) const;
  virtual bool namesFilesItself() const { return false; }

  const SearchDates* dates_ = nullptr;
  const SearchSizes* sizes_ = nullptr;
  // The name is part of the result check (RegEx classes and the size class).
  bool nameInResult_ = false;
  FolderScan scan_;
};

template <class Base>
class DupDatedPredicate : public Base, public SearchDates {
 public:
  DupDatedPredicate(const SearchCriteria& criteria, std::uint64_t fullPathIndex, DupFileSearch* owner,
                    qk::Graph* graph, qk::Vertex* root)
      : Base(criteria, fullPathIndex, owner, graph, root), SearchDates(criteria) {
    this->dates_ = this;
  }
};
template <class Base>
class DupSizedPredicate : public Base, public SearchSizes {
 public:
  DupSizedPredicate(const SearchCriteria& criteria, std::uint64_t fullPathIndex, DupFileSearch* owner,
                    qk::Graph* graph, qk::Vertex* root)
      : Base(criteria, fullPathIndex, owner, graph, root), SearchSizes(criteria) {
    this->sizes_ = this;
  }
};
template <class Base>
class DupDatedSizedPredicate : public Base, public SearchDates, public SearchSizes {
 public:
  DupDatedSizedPredicate(const SearchCriteria& criteria, std::uint64_t fullPathIndex, DupFileSearch* owner,
                         qk::Graph* graph, qk::Vertex* root)
      : Base(criteria, fullPathIndex, owner, graph, root), SearchDates(criteria), SearchSizes(criteria) {
    this->dates_ = this;
    this->sizes_ = this;
  }
};
template <class Wildcard>
class DupRegExPredicate : public Wildcard {
 public:
  DupRegExPredicate(const SearchCriteria& criteria, std::uint64_t fullPathIndex, DupFileSearch* owner,
                    qk::Graph* graph, qk::Vertex* root)
      : Wildcard(criteria, fullPathIndex, owner, graph, root) {
    this->pattern = prepareRegexPattern(criteria.findWhat);
    regex = compileNameExpression(this->pattern);
    this->nameInResult_ = true;
  }
  bool testName(const std::wstring& upperName) override { return matchNameExpression(upperName, regex); }

  boost::wregex regex;

 protected:
  bool namesFilesItself() const override { return true; }
};

class DupFileSearch::FileSizeSearchPredicate : public DupSizedPredicate<FileSearchPredicate> {
 public:
  FileSizeSearchPredicate(const SearchCriteria& criteria, std::uint64_t fullPathIndex, DupFileSearch* owner,
                          qk::Graph* graph, qk::Vertex* root)
      : DupSizedPredicate(criteria, fullPathIndex, owner, graph, root) {
    nameInResult_ = true;
  }
};

#define KESTRIX_DUP_PREDICATE(Class, Template, Wildcard) \
  class DupFileSearch::Class : public Template<Wildcard> { \
   public: \
    using Template<Wildcard>::Template; \
  }
KESTRIX_DUP_PREDICATE(FileDateSearchPredicate, DupDatedPredicate, FileSearchPredicate);
KESTRIX_DUP_PREDICATE(FileDateSizeSearchPredicate, DupDatedSizedPredicate, FileSearchPredicate);
KESTRIX_DUP_PREDICATE(FileSearchPredicateRegEx, DupRegExPredicate, FileSearchPredicate);
KESTRIX_DUP_PREDICATE(FileDateSearchPredicateRegEx, DupRegExPredicate, FileDateSearchPredicate);
KESTRIX_DUP_PREDICATE(FileSizeSearchPredicateRegEx, DupRegExPredicate, FileSizeSearchPredicate);
KESTRIX_DUP_PREDICATE(FileDateSizeSearchPredicateRegEx, DupRegExPredicate, FileDateSizeSearchPredicate);
#undef KESTRIX_DUP_PREDICATE

// The predicate of a run: the class with dates and sizes as the criteria have them, RegEx
// when asked. Throws boost::regex_error for an invalid expression. The graph and the root
// are those the folder paths are built from (may be null when only scanFolder is used).
std::unique_ptr<DupFileSearch::Predicate> makeDupFilePredicate(bool useRegEx, const SearchCriteria& criteria,
                                                               std::uint64_t fullPathIndex, DupFileSearch* owner,
                                                               qk::Graph* graph, qk::Vertex* root);
