// Launching the duplicate search from a drive page: the dialog's answers and history, the
// result tab of the checksum groups with their folders selected in the diagram, and the
// outcomes that open no tab.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "LaunchFixture.h"
#include "search/DupFileResultsPanel.h"
#include "search/DupFileSearch.h"

namespace {

// same.txt three times at one size: twice with one content, once with another.
class DupLaunch : public LaunchTest {
 protected:
  DupLaunch() {
    drives.file("docs/same.txt", "duplicate");
    drives.file("music/rock/same.txt", "duplicate");
    drives.file("photos/same.txt", "different");
    drives.file("photos/alone.txt", "just one");
    open();
  }
  DupFileSearch& search() { return dynamic_cast<DupFileSearch&>(*store->record->dupSearch); }
  std::unique_ptr<ModalPlayer<FindDupFilesDialog>> findDup(const wxString& text, bool checksums) {
    return answer<FindDupFilesDialog>([text, checksums](FindDupFilesDialog& dialog) {
      dialog.findWhatCombo->SetValue(text);
      dialog.checksumsCheck->SetValue(checksums);
    });
  }
};

TEST_F(DupLaunch, ChecksumGroupsOpenADuplicateTabAndSelectTheirFolders) {
  auto player = findDup("same.txt", true);
  launch(6061);
  ASSERT_EQ(results().GetPageCount(), 2u);
  EXPECT_EQ(results().GetSelection(), 1);
  EXPECT_EQ(results().GetPageText(1), "Duplicate same.txt files on Disk C:\\");
  auto* tab = dynamic_cast<DupFileResultsPanel*>(results().GetPage(1));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(sorted(column(*tab->list, DupFileResultsPanel::locationColumn)),
            (std::vector<std::wstring>{L"C:\\docs", L"C:\\music\\rock"}));
  for (const std::wstring& checksum : column(*tab->list, DupFileResultsPanel::checksumColumn))
    EXPECT_EQ(checksum.size(), 32u) << "checksums were computed";
  // The name group is listed and selected whole, the file of other content included.
  EXPECT_EQ(sorted(selectedPaths()), (std::vector<std::wstring>{L"docs", L"music\\rock", L"photos"}));
  EXPECT_EQ(host.selectionNotices, 1);
  EXPECT_EQ(linesStartingWith(L"<BR><U><I>Duplicate Files:"), 1u);
  EXPECT_TRUE(store->settings.findDup.CalculateFileChecksums);
  EXPECT_EQ(store->settings.findDup.FindDupHistory, std::vector<std::wstring>{L"same.txt"});
}

TEST_F(DupLaunch, NoMatchOpensNoTab) {
  auto player = findDup("nothing.txt", false);
  launch(6061);
  EXPECT_EQ(results().GetPageCount(), 1u);
  EXPECT_EQ(boxesStartingWith(L"Empty Search Results: "), 1u);
  EXPECT_TRUE(selectedPaths().empty());
}

// The context menu's folder preloads "Look in:" with its entry and limits the search to it;
// the answers are stored, an empty "Find what:" starts nothing.
TEST_F(DupLaunch, FromAFolderAndWithAnEmptyText) {
  store->settings.findDup.LookIn = 0;
  int selected = -1;
  auto player = answer<FindDupFilesDialog>([&selected](FindDupFilesDialog& dialog) {
    selected = dialog.lookInChoice->GetSelection();
    dialog.findWhatCombo->SetValue("same.txt");
    dialog.checksumsCheck->SetValue(false);
  });
  launch(6061, store->folder(L"music"));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(search().lookInFolder, store->folder(L"music"));
  EXPECT_EQ(boxesStartingWith(L"Empty Search Results: Empty search results. No duplicate files found"), 1u)
      << "one same.txt below music";
  // A folder matched, so the tab opens, without rows.
  ASSERT_EQ(results().GetPageCount(), 2u);
  EXPECT_EQ(dynamic_cast<DupFileResultsPanel&>(*results().GetPage(1)).list->GetItemCount(), 0);

  player.reset();
  auto empty = answer<FindDupFilesDialog>([&selected](FindDupFilesDialog& dialog) {
    selected = dialog.lookInChoice->GetSelection();
    dialog.findWhatCombo->SetValue("");
    dialog.moreDetailsCheck->SetValue(false);
    dialog.minSizeText->SetValue("3");
  });
  store->record->dupSearch->neverRun = true;
  launch(6061);
  EXPECT_EQ(selected, 0) << "a stored 2 without a folder: the first entry";
  EXPECT_FALSE(store->settings.findDup.ShowMoreDetails);
  EXPECT_EQ(store->settings.findDup.SizeMin, 3);
  EXPECT_EQ(store->settings.findDup.FindDupHistory, std::vector<std::wstring>{L"same.txt"});
  EXPECT_TRUE(store->record->dupSearch->neverRun.load()) << "no search ran";
}

}  // namespace
