// An icon's description and the load it chooses, seen through an implementation that records
// the calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphview/Icon.h"
#include "graphview/IconImpl.h"

namespace qk::test {
namespace {

// Turns each load into one line of text, with the arguments that tell the overloads apart. It
// keeps a reference to the caller's vector, which must outlive it.
class RecordingIconImpl : public IconImpl {
 public:
  explicit RecordingIconImpl(std::vector<std::wstring>& calls) : calls_(calls) {}
  bool loadResource(std::int32_t id, std::int32_t size) override {
    return record(L"resource " + std::to_wstring(id) + L" " + std::to_wstring(size));
  }
  bool loadResourceName(const std::wstring& name, std::int32_t size) override {
    return record(L"name " + name + L" " + std::to_wstring(size));
  }
  bool loadResourceName(const std::wstring& name) override { return record(L"name " + name); }
  bool loadIconFile(const std::wstring& file, std::int32_t size) override {
    return record(L"file " + file + L" " + std::to_wstring(size));
  }
  bool extractAssociatedIcon(const std::wstring& file, std::int32_t index) override {
    return record(L"associated " + file + L" " + std::to_wstring(index));
  }

 private:
  // Reports success each time, so the tests see which load was chosen and not what follows a
  // failed one.
  bool record(const std::wstring& call) {
    calls_.push_back(call);
    return true;
  }
  std::vector<std::wstring>& calls_;
};

struct FileCase {
  const wchar_t* file;
  const wchar_t* load;
};

class IconFileLoad : public ::testing::TestWithParam<FileCase> {};

TEST_P(IconFileLoad, ChoosesByExtension) {
  std::vector<std::wstring> calls;
  Icon icon;
  // The file is set while there is no implementation, so load() makes the sole recorded call. The
  // other way round, the setter would load as well and the list would hold two.
  icon.setIconFile(GetParam().file, 48);
  icon.setImplementation(new RecordingIconImpl(calls));
  icon.load();
  EXPECT_EQ(calls, std::vector<std::wstring>{GetParam().load});
}

// The text after the last dot must be "ico" in any case. A dot in a folder name doesn't count, nor
// do "b." and "b.icon". Other files go to the associated icon with index 0, and the size 48 isn't
// passed on.
INSTANTIATE_TEST_SUITE_P(
    Extensions, IconFileLoad,
    ::testing::Values(FileCase{L"C:\\a\\b.ICO", L"file C:\\a\\b.ICO 48"}, FileCase{L"b.ico", L"file b.ico 48"},
                      FileCase{L"b.Ico", L"file b.Ico 48"}, FileCase{L"C:\\a\\readme", L"associated C:\\a\\readme 0"},
                      FileCase{L"b.", L"associated b. 0"}, FileCase{L"b.icon", L"associated b.icon 0"},
                      FileCase{L"C:\\x.ico\\notes.txt", L"associated C:\\x.ico\\notes.txt 0"}));

TEST(Icon, NothingLoadsBeforeTheImplementationAndSettersReloadAfter) {
  std::vector<std::wstring> calls;
  Icon icon;
  EXPECT_EQ(icon.getSize(), 32);
  EXPECT_EQ(icon.index(), -1);
  icon.setResourceName(L"qk_Print", 16);
  icon.load();  // no implementation yet: nothing happens
  icon.setImplementation(new RecordingIconImpl(calls));
  icon.load();
  // From here on each setter loads by itself. This one has no size, and so reaches the overload
  // without one.
  icon.setResourceName(L"qk_Exit");
  icon.setResource(7, 24);
  icon.setIconFile(L"notes.txt", 16);
  icon.setResource(0, 16);
  icon.load();  // identifier 0 names nothing
  // Five calls for six steps: setResource(0, 16) still loads on its own, but the load() after it
  // adds nothing.
  EXPECT_EQ(calls, (std::vector<std::wstring>{L"name qk_Print 16", L"name qk_Exit", L"resource 7 24",
                                              L"associated notes.txt 0", L"resource 0 16"}));
}

TEST(Icon, SettersClearTheDescription) {
  Icon icon;
  icon.setIconFile(L"a.ico", 48);
  // Changing to a resource clears the file name, and leaving out the size gives 0, not the 48 set
  // before.
  icon.setResource(3);
  EXPECT_EQ(icon.fileName(), L"");
  EXPECT_EQ(icon.id(), 3);
  EXPECT_EQ(icon.getSize(), 0);
  icon.setResourceName(L"qk_Help", 16);
  // A resource name in turn resets the identifier to 0, so one kind of source is set at a time.
  EXPECT_EQ(icon.id(), 0);
  EXPECT_EQ(icon.resourceName(), L"qk_Help");
  EXPECT_EQ(icon.index(), -1);
}

}  // namespace
}  // namespace qk::test
