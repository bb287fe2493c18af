// Deleting the files and subfolders of the listed folder: the sizes of the folder and its
// ancestors follow at once, the graph loses the gone subfolders, the rows left stay valid.
#include "ListFixture.h"

#include "panes/ListRows.h"

namespace {


class FolderItemsDeletion : public ListTest {
 protected:
  // p\data holds two files of 512 KB, a subfolder "sub" of 10 MB and a child "data".
  void makeTree() {
    data_ = diskFolder(L"p\\data", MB);
    diskFile(L"p\\data\\one", static_cast<off_t>(MB / 2));
    diskFile(L"p\\data\\two", static_cast<off_t>(MB / 2));
    diskFile(L"p\\data\\keep", 7);
    diskFolder(L"p\\data\\sub", 10 * MB);
    diskFile(L"p\\data\\sub\\big", static_cast<off_t>(10 * MB));
    inner_ = diskFolder(L"p\\data\\data", 3);
    diskFile(L"p\\data\\data\\x", 3);
    value<filesy::Size>(data_, PropertySchema::vertexSize).set(MB + 7);
    showDiagram();
    select({data_});
  }
  long rowNamed(const std::wstring& name) {
    const std::vector<std::wstring> names = rows();
    return static_cast<long>(std::find(names.begin(), names.end(), name) - names.begin());
  }
  qk::Vertex* data_ = nullptr;
  qk::Vertex* inner_ = nullptr;
};

TEST_F(FolderItemsDeletion, SizesFollowAtOnce) {
  makeTree();
  const std::uint64_t dataSubtree = subtreeSize(data_);
  const std::uint64_t pSubtree = subtreeSize(folder(L"p"));
  const std::uint64_t rootSubtree = subtreeSize(record_.rootVertex);
  selectRows({rowNamed(L"one"), rowNamed(L"two"), rowNamed(L"sub")});
  answers_.push_back(wxYES);
  pane_->deleteSelected(false);
  EXPECT_EQ(boxes_.at(0), L"Delete Multiple Files or Folders|Are you sure you want to permanently delete these 3 "
                          L"files/folders?");
  EXPECT_FALSE(onDisk(L"p\\data\\sub"));
  EXPECT_EQ(ownSize(data_), 7u);
  EXPECT_EQ(subtreeSize(data_), dataSubtree - 10 * MB);
  EXPECT_EQ(subtreeSize(folder(L"p")), pSubtree - 11 * MB);
  EXPECT_EQ(subtreeSize(record_.rootVertex), rootSubtree - 11 * MB);
  EXPECT_FALSE(record_.graph->containsVertex(folder(L"p\\data\\sub")));
  EXPECT_FALSE(canvasPointer_->subgraph()->containsVertex(folder(L"p\\data\\sub")));
  EXPECT_EQ(scans_, 0);
  // The rows left hold their own records: sorting and opening them reads valid data.
  std::vector<std::wstring> left = rows();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::wstring>{L"data", L"keep"}));
  for (long row = 0; row < pane_->GetItemCount(); ++row) EXPECT_LT(listItemSize(pane_->rowData(row)), 10u);
  pane_->contentsSortColumn = 0;
  pane_->sortRows();
  selectRows({0, 1});
  wxCommandEvent open;
  pane_->onOpen(open);
  EXPECT_EQ(opened_, (std::vector<std::wstring>{L"explorer C:\\p\\data\\data", L"open C:\\p\\data\\keep"}));
}

TEST_F(FolderItemsDeletion, ChildNamedLikeTheFolderGoesAlone) {
  makeTree();
  selectRows({rowNamed(L"data")});
  int asked = 0;
  setShellConfirmHook([&asked](const std::wstring&, const std::wstring&, bool) { return ++asked > 0; });
  pane_->deleteSelected(true);
  setShellConfirmHook(nullptr);
  EXPECT_EQ(asked, 1);  // one item: the shell asks, not the program
  EXPECT_TRUE(boxes_.empty());
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].path, L"C:\\p\\data\\data");
  EXPECT_EQ(calls_[0].flags, FOF_ALLOWUNDO);
  EXPECT_FALSE(record_.graph->containsVertex(inner_));
  EXPECT_TRUE(record_.graph->containsVertex(data_));
  EXPECT_TRUE(onDisk(L"p\\data"));
  EXPECT_EQ(pane_->shownFolder, data_);
}

}  // namespace
