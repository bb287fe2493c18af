// The lists over the real shell layer and the desktop: the trash, permanent deletion beside a
// link, and the openers.
#include "ListFixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// A file that does not exist gives an empty string and no error. The waiting loops below rely on
// this while a script has not yet written its output.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ShellLayer : public ListTest {
 protected:
  // XDG_DATA_HOME must be set, as a std::string cannot be made from a null pointer.
  std::string trash() const { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash"; }
};

TEST_F(ShellLayer, RecycledFoldersGoToTheDesktopTrash) {
  qk::Vertex* first = diskFolder(L"r1", 1);
  qk::Vertex* second = diskFolder(L"r2", 1);
  diskFile(L"r1\\inside", 3);
  showDiagram();
  select({first, second});
  selectRows({0, 1});
  // The answer is queued beforehand because the question comes up inside deleteSelected.
  answers_.push_back(wxYES);
  pane_->deleteSelected(true);
  EXPECT_EQ(pane_->GetItemCount(), 0);
  EXPECT_FALSE(onDisk(L"r1"));
  EXPECT_FALSE(onDisk(L"r2"));
  for (const char* name : {"r1", "r2"}) {
    EXPECT_TRUE(std::filesystem::is_directory(trash() + "/files/" + name)) << name;
    // The division binds tighter than the plus, so the folder's full host path is built first and
    // then put after "Path=".
    EXPECT_NE(readFile(trash() + "/info/" + name + ".trashinfo").find("Path=" + tree_ / name), std::string::npos)
        << name;
  }
  EXPECT_TRUE(std::filesystem::exists(trash() + "/files/r1/inside"));
}

TEST_F(ShellLayer, DeletionLeavesALinkedOutsideFile) {
  // The link's target lies in a tree of its own, so a deletion that followed the link would be
  // seen as a lost file there.
  TempTree outside;
  outside.file("precious", "keep me");
  qk::Vertex* doomed = diskFolder(L"doomed", 1);
  diskFolder(L"other", 1);
  tree_.link("doomed/link", outside / "precious");
  showDiagram();
  select({doomed, folder(L"other")});
  selectRows({0});
  // This agrees to each question of the shell layer, so that the deletion runs without a user.
  setShellConfirmHook([](const std::wstring&, const std::wstring&, bool) { return true; });
  pane_->deleteSelected(false);
  // The hook does not belong to the fixture, so it is taken out here before it can answer for
  // other tests.
  setShellConfirmHook(nullptr);
  EXPECT_FALSE(onDisk(L"doomed"));
  EXPECT_EQ(rows(), std::vector<std::wstring>{L"other"});
  EXPECT_EQ(readFile(outside / "precious"), "keep me");
}

TEST_F(ShellLayer, OpenFolderFileAndOpenWith) {
  TempTree tools;
  // Both scripts append to this one file; the word "viewer" at the start of a line tells the
  // second from the first.
  const std::string record = tools / "record";
  // The desktop opener and the fixture application write their arguments, one per line.
  tools.file("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> " + record + "; done\n");
  tools.file("apps/bin/viewer", "#!/bin/sh\nfor a in \"$@\"; do echo \"viewer $a\" >> " + record + "; done\n");
  // The scripts need the execute permission to be started as programs.
  std::filesystem::permissions(tools / "bin/xdg-open", std::filesystem::perms::owner_all);
  std::filesystem::permissions(tools / "apps/bin/viewer", std::filesystem::perms::owner_all);
  // GLib reads the data folders once at start: the entry goes into the user's data folder,
  // which the test program's main already placed in its temporary folder.
  const std::string entry = std::string(std::getenv("XDG_DATA_HOME")) + "/applications/fixture-viewer.desktop";
  std::filesystem::create_directories(std::filesystem::path(entry).parent_path());
  // The stream is a temporary, so the entry is written out and closed at the end of this
  // statement, before anything looks for it.
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Fixture Viewer\nExec=" + (tools / "apps/bin/viewer") +
                              " %f\nMimeType=text/plain;\n";
  // What update-desktop-database writes; GIO finds applications for a type through it.
  const std::string cache = std::filesystem::path(entry).parent_path() / "mimeinfo.cache";
  std::ofstream(cache) << "[MIME Cache]\ntext/plain=fixture-viewer.desktop;\n";
  // The script's folder comes first in PATH, so its xdg-open is found before an installed one.
  const std::string path = (tools / "bin") + ":" + std::getenv("PATH");
  ScopedEnv searchPath("PATH", path.c_str());
  // The reset drops the fixture's replacements, so that opening a folder takes the real way. What
  // the list still needs is put back, and files go to a recorder in place of a real program.
  resetListServices();
  listServices().host = &host_;
  listServices().findDriveRecord = [this](qk::Graph*) { return &record_; };
  listServices().openFile = [this](wxWindow*, const wxString& file) {
    opened_.push_back(L"open " + file.ToStdWstring());
    return 42;
  };
  // If this name ever passed through a shell unquoted, the part after the semicolon would run and
  // create a file x; the check below looks for it.
  diskFolder(L"my folder; touch x", 1);
  diskFile(L"note.txt", 5);
  std::ofstream(tree_ / "note.txt") << "hello";
  showDiagram();
  select({});
  pane_->contentsSortColumn = 0;
  // A sign of -1 turns the order of column 0 round, which puts note.txt in row 0 and the folder in
  // row 1.
  pane_->contentsSortSigns[0] = -1;
  pane_->sortRows();  // note.txt, my folder
  wxCommandEvent command;
  selectRows({0, 1});
  pane_->onOpen(command);
  EXPECT_EQ(opened_, std::vector<std::wstring>{L"open C:\\note.txt"});
  // The opener runs as a process of its own, so its output is awaited for up to 50 times 100 ms,
  // or 5 seconds.
  for (int i = 0; i < 50 && readFile(record).empty(); ++i) wxMilliSleep(100);
  // The script writes a line for each argument, so a single line with the full path proves that
  // the name was not split at its blanks.
  EXPECT_EQ(readFile(record), tree_ / "my folder; touch x" + "\n");
  EXPECT_FALSE(std::filesystem::exists(tree_ / "x"));

  OpenWithDialog dialog(pane_, L"C:\\note.txt");
  const std::vector<wxString> names = dialog.applicationNames();
  ASSERT_NE(std::find(names.begin(), names.end(), "Fixture Viewer"), names.end());
  wxString error;
  const int index = static_cast<int>(std::find(names.begin(), names.end(), "Fixture Viewer") - names.begin());
  ASSERT_TRUE(dialog.launch(index, error)) << error;
  // The folder's line is already in the file, so this loop waits for the word "viewer" and not for
  // any text.
  for (int i = 0; i < 50 && readFile(record).find("viewer") == std::string::npos; ++i) wxMilliSleep(100);
  EXPECT_NE(readFile(record).find("viewer " + tree_ / "note.txt" + "\n"), std::string::npos);
  // Open With on a folder row does nothing.
  selectRows({1});
  pane_->onOpenWith(command);
  EXPECT_EQ(opened_.size(), 1u);
  // The data folder is shared by the whole test program, so the entry and its cache are removed to
  // keep the viewer out of later tests.
  std::filesystem::remove(entry);
  std::filesystem::remove(cache);
}

}  // namespace
