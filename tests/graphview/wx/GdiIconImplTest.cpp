// Icons of the toolkit back end: the loads, the fade entries and the faded variants' pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <wx/imagbmp.h>

#include "graphview/Icon.h"
#include "graphview/wx/GdiDrawingTools.h"
#include "graphview/wx/GdiIconImpl.h"
#include "platform/drives/Paths.h"
#include "WxTestSupport.h"

namespace qk::test {
namespace {

// Checks how icons are loaded, chosen for a fade, recoloured and drawn. Some tests call
// GdiIconImpl directly to load an icon, pick an entry or build a faded image from plain pixels.
// Others set a source on an Icon, draw it through GdiDrawingTools and only then ask for its
// implementation, which is null until the first draw. Entry 0 holds the loaded icon and higher
// entries hold its faded variants. The variants depend on the static switch fadeByTransparency, so
// a test that changes it must put it back.
struct FadeCase {
  std::int32_t percent;
  int entry;  // -1: nothing is drawn
};

class FadeEntries : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadeEntries, PercentChoosesTheEntry) {
  GdiDrawingTools tools;
  GdiIconImpl icon(nullptr);
  ASSERT_TRUE(icon.loadResourceName(L"QK_print", 16));  // the resource is named qk_Print
  const wxBitmap* chosen = icon.iconForFade(GetParam().percent, tools);
  if (GetParam().entry < 0) {
    EXPECT_EQ(chosen, nullptr);
  } else {
    // Comparing addresses tells which entry was picked, which comparing pixels could not do when
    // two variants look alike.
    EXPECT_EQ(chosen, &icon.entry(GetParam().entry));
    EXPECT_TRUE(chosen->IsOk());
  }
}

// The steps are uneven: 10 already picks entry 2, yet 30 still belongs to entry 3 and 31 starts
// entry 4. From 90 on there is no bitmap, and a negative percent counts as no fade.
INSTANTIATE_TEST_SUITE_P(Percents, FadeEntries,
                         ::testing::Values(FadeCase{0, 0}, FadeCase{1, 1}, FadeCase{9, 1}, FadeCase{10, 2},
                                           FadeCase{20, 3}, FadeCase{30, 3}, FadeCase{31, 4}, FadeCase{60, 6},
                                           FadeCase{61, 7}, FadeCase{89, 9}, FadeCase{90, -1}, FadeCase{100, -1},
                                           FadeCase{-5, 0}));

// A 48 x 32 icon without alpha whose right-hand 8 columns and bottom row are masked: a row
// length taken from the width would misplace the mask on every row after the first.
wxImage maskedIcon() {
  wxImage image(48, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) image.SetRGB(x, y, 200, 40, 10);
  }
  // A second pass paints the masked pixels in a colour the icon itself does not use, so
  // SetMaskColour cannot hide a visible pixel.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      if (x >= 40 || y == 31) image.SetRGB(x, y, 1, 2, 3);
    }
  }
  image.SetMaskColour(1, 2, 3);
  return image;
}

// Repeats the condition used in maskedIcon; the two have to change together.
bool maskedPixel(int x, int y) { return x >= 40 || y == 31; }

// Restores the process-wide switch after a test.
struct TransparencySwitch {
  explicit TransparencySwitch(bool value) { GdiIconImpl::fadeByTransparency = value; }
  // Writes true whatever the value was before, so an inner guard would undo an outer one. The
  // print test sets no guard and expects true after its draw.
  ~TransparencySwitch() { GdiIconImpl::fadeByTransparency = true; }
};

TEST(FadedVariants, TransparencyOfAMaskedIconWithoutAlpha) {
  TransparencySwitch on(true);
  const wxImage image = maskedIcon();
  const GdiIconImpl::GdiIconMask mask(image);
  // Variant i keeps (10 - i) / 11 of the alpha: for 9 an opaque pixel gets 255 * 1 / 11 = 23. The
  // image had no alpha, so the mask has to become alpha 0. The colours stay as they were, and the
  // white passed here must not show.
  const wxImage faded = GdiIconImpl::makeFadedIcon(9, image, mask, {255, 255, 255});
  ASSERT_TRUE(faded.HasAlpha());
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      ASSERT_EQ(faded.GetAlpha(x, y), maskedPixel(x, y) ? 0 : 23) << x << ", " << y;
      if (!maskedPixel(x, y)) {
        ASSERT_TRUE(near(faded, x, y, {200, 40, 10}, 0));
      }
    }
  }
}

TEST(FadedVariants, BlendOfAMaskedIconKeepsTheMask) {
  TransparencySwitch off(false);
  const wxImage image = maskedIcon();
  const GdiIconImpl::GdiIconMask mask(image);
  for (const int i : {1, 5, 9}) {
    const wxImage faded = GdiIconImpl::makeFadedIcon(i, image, mask, {0, 100, 250});
    // The product is divided before it is added, and integer division drops the fraction towards
    // zero. For i = 9 red is 200 + (-1800 / 11) = 200 - 163 = 37, where truncating the exact sum
    // of 36.4 would give 36.
    const RgbColor blended{static_cast<std::uint8_t>(200 + (0 - 200) * i / 11),
                           static_cast<std::uint8_t>(40 + (100 - 40) * i / 11),
                           static_cast<std::uint8_t>(10 + (250 - 10) * i / 11)};
    EXPECT_FALSE(faded.HasAlpha());
    // Two visible and two masked pixels: (39, 30) is the last visible one before both masked
    // borders, (40, 0) starts the masked columns and (5, 31) lies in the masked row.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 30}, std::pair{40, 0}, std::pair{5, 31}}) {
      EXPECT_TRUE(near(faded, x, y, maskedPixel(x, y) ? RgbColor{1, 2, 3} : blended, 0)) << "variant " << i;
      EXPECT_EQ(faded.IsTransparent(x, y), maskedPixel(x, y));
    }
  }
}

TEST(FadedVariants, IconWithAlpha) {
  wxImage image(300, 2);  // larger than 256 pixels: fades too
  image.SetRGB(wxRect(0, 0, 300, 2), 100, 100, 100);
  image.SetAlpha();
  // SetAlpha() above only allocates the alpha plane, so the loop has to give both rows a value:
  // 200 in row 0 and 0 in row 1.
  for (int x = 0; x < 300; ++x) image.SetAlpha(x, 0, 200), image.SetAlpha(x, 1, 0);
  const GdiIconImpl::GdiIconMask mask(image);
  {
    // The inner block ends this guard, which sets the switch to true, before the next guard sets
    // it to false.
    TransparencySwitch on(true);
    const wxImage faded = GdiIconImpl::makeFadedIcon(3, image, mask, {255, 255, 255});
    EXPECT_EQ(faded.GetAlpha(299, 0), 127);  // trunc(200 * 7 / 11)
    EXPECT_EQ(faded.GetAlpha(0, 1), 0);
    EXPECT_TRUE(near(faded, 299, 0, {100, 100, 100}, 0));
  }
  TransparencySwitch off(false);
  const wxImage faded = GdiIconImpl::makeFadedIcon(3, image, mask, {255, 255, 255});
  // Blending moves the colour and must leave the alpha of 200 alone.
  EXPECT_EQ(faded.GetAlpha(299, 0), 200);
  EXPECT_TRUE(near(faded, 299, 0, {142, 142, 142}, 0));  // 100 + trunc(155 * 3 / 11)
}

// A green icon file of 48 pixels.
void writeIconFile(const std::string& path) {
  // Saving needs a registered handler. The parameterised test comes here several times in one
  // process, so the handler is added only when it is not there yet; wxImage then owns it.
  if (wxImage::FindHandler(wxBITMAP_TYPE_ICO) == nullptr) wxImage::AddHandler(new wxICOHandler);
  wxImage large(48, 48);
  large.SetRGB(wxRect(0, 0, 48, 48), 0, 160, 0);
  // ASSERT_TRUE needs a function returning void and leaves only this helper, so the calling test
  // carries on after a failure here.
  ASSERT_TRUE(large.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ICO));
}

class IconFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(IconFiles, LoadFromTheFileAtTheSize) {
  const std::string path = wxTestRoot() + "/" + GetParam();
  writeIconFile(path);
  Screen screen;
  GdiDrawingTools tools;
  tools.init(&screen.dc, {200, 200});
  Icon icon;
  // The file holds 48 pixels and 40 are asked for, so an entry of 48 would show that the size was
  // ignored.
  icon.setIconFile(toWindowsPath(path), 40);
  tools.drawIcon(icon, {10, 10}, {40, 40});
  // Has to follow the draw, since the implementation is made there.
  auto* impl = dynamic_cast<GdiIconImpl*>(icon.implementation());
  ASSERT_NE(impl, nullptr);
  ASSERT_TRUE(impl->entry(0).IsOk());
  EXPECT_EQ(impl->entry(0).GetSize(), wxSize(40, 40));
  const wxImage picture = screen.image();
  EXPECT_TRUE(near(picture, 30, 30, {0, 160, 0}, 8));  // the file keeps few colours
  // The icon covers 10 to 50 on both axes, so x = 55 lies just outside it and must stay white.
  EXPECT_TRUE(near(picture, 55, 30, {255, 255, 255}));
}

// The extension is spelled in three ways, so a comparison that minds case would miss some of them.
INSTANTIATE_TEST_SUITE_P(Extensions, IconFiles, ::testing::Values("upper.ICO", "lower.ico", "mixed.Ico"));

TEST(AssociatedIcons, FilesAndFoldersShowAnIcon) {
  const std::string folder = wxTestRoot() + "/associated";
  std::filesystem::create_directories(folder);
  // Each temporary stream closes at the end of its statement, so the text is on disk before an
  // icon is asked for.
  std::ofstream(folder + "/notes.txt") << "text";
  std::ofstream(folder + "/README") << "text";
  std::ofstream(folder + "/fake.ico") << "not an icon";
  // The empty name leaves the folder itself with a trailing separator, and missing.pdf does not
  // exist; both must still give an icon.
  for (const std::string name : {"notes.txt", "README", "", "missing.pdf"}) {
    GdiIconImpl icon(nullptr);
    EXPECT_TRUE(icon.extractAssociatedIcon(toWindowsPath(folder + "/" + name), 0)) << name;
    EXPECT_TRUE(icon.entry(0).IsOk()) << name;
  }
  // A folder whose path is longer than 129 characters still shows the folder icon.
  const std::string deep = folder + "/" + std::string(100, 'd') + "/" + std::string(100, 'e');
  // Adds 202 characters to the folder's path. They are split over two names because a single name
  // is usually limited to 255 bytes.
  std::filesystem::create_directories(deep);
  GdiIconImpl shortFolder(nullptr), longFolder(nullptr), file(nullptr);
  shortFolder.extractAssociatedIcon(toWindowsPath(folder), 0);
  longFolder.extractAssociatedIcon(toWindowsPath(deep), 0);
  // This path does not exist. Its icon must differ from the folder icon, which shows that the long
  // path was recognised as a folder and did not just get a fallback.
  file.extractAssociatedIcon(toWindowsPath(deep + "x"), 0);
  const wxImage expected = shortFolder.entry(0).ConvertToImage(), shown = longFolder.entry(0).ConvertToImage();
  // Compares the RGB bytes of 32 x 32 pixels, so both entries must have at least that size. Alpha
  // is not compared.
  EXPECT_EQ(0, std::memcmp(expected.GetData(), shown.GetData(), 32 * 32 * 3));
  EXPECT_NE(0, std::memcmp(file.entry(0).ConvertToImage().GetData(), shown.GetData(), 32 * 32 * 3));
  GdiIconImpl damaged(nullptr);
  EXPECT_FALSE(damaged.loadIconFile(toWindowsPath(folder + "/fake.ico"), 32));
}

TEST(IconDraw, NothingLoadsBeforeTheFirstDrawAndMissingIconsDrawNothing) {
  Screen screen;
  GdiDrawingTools tools;
  tools.init(&screen.dc, {200, 200});
  Icon missing, present;
  missing.setResourceName(L"qk_NoSuchIcon", 32);
  present.setResourceName(L"qk_Print", 32);
  EXPECT_EQ(present.implementation(), nullptr);
  tools.drawIcon(missing, {0, 0}, {32, 32});
  tools.setFadePercent(50);
  // The second draw asks for a faded variant of an icon that has no loaded entry to make it from.
  tools.drawIcon(missing, {0, 0}, {32, 32});
  auto* impl = dynamic_cast<GdiIconImpl*>(missing.implementation());
  ASSERT_NE(impl, nullptr);
  // A failed load still leaves an implementation behind, with an invalid entry 0.
  EXPECT_FALSE(impl->entry(0).IsOk());
  const wxImage picture = screen.image();
  for (int y = 0; y < 40; y += 3) {
    for (int x = 0; x < 40; x += 3) ASSERT_TRUE(near(picture, x, y, {255, 255, 255}, 0));
  }
  tools.drawIcon(present, {0, 0}, {32, 32});
  ASSERT_NE(present.implementation(), nullptr);
  EXPECT_TRUE(dynamic_cast<GdiIconImpl*>(present.implementation())->entry(0).IsOk());
}

TEST(IconDraw, ScaledImagesAreMadeOncePerDraw) {
  Screen screen;
  GdiDrawingTools tools;
  tools.init(&screen.dc, {200, 200});
  Icon icon;
  icon.setResourceName(L"qk_Print", 32);
  tools.drawIcon(icon, {0, 0}, {32, 32});  // its own size: nothing to scale
  EXPECT_TRUE(tools.imageCache().empty());
  tools.drawIcon(icon, {0, 0}, {48, 48});
  // Same size at another place: the scaled image is found again, so the count stays at 1.
  tools.drawIcon(icon, {60, 0}, {48, 48});
  EXPECT_EQ(tools.imageCache().size(), 1u);
  tools.setFadePercent(40);
  tools.drawIcon(icon, {120, 0}, {48, 48});
  EXPECT_EQ(tools.imageCache().size(), 2u);  // the faded variant scaled too
}

TEST(IconDraw, PrintingBuildsBlendedVariantsAndRestoresTheSwitch) {
  Screen screen;
  GdiDrawingTools tools;
  tools.init(&screen.dc, {200, 200});
  Icon icon;
  icon.setResourceName(L"qk_Print", 32);
  tools.printMode = true;
  tools.setFadeColor({255, 255, 255});
  tools.setFadePercent(50);
  tools.drawIcon(icon, {0, 0}, {32, 32});
  EXPECT_TRUE(GdiIconImpl::fadeByTransparency);
  const auto& impl = dynamic_cast<GdiIconImpl&>(*icon.implementation());
  // A fade of 50 selects entry 6, which the draw above has built.
  const wxImage loaded = impl.entry(0).ConvertToImage(), faded = impl.entry(6).ConvertToImage();
  // Blending keeps the alpha; transparency would have lowered it.
  int opaque = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(faded.GetAlpha(x, y), loaded.GetAlpha(x, y));
      opaque += loaded.GetAlpha(x, y) == 255 ? 1 : 0;
    }
  }
  // Guards the loop above: without opaque pixels the alphas could match in either mode.
  // Transparency would turn 255 into 255 * 4 / 11 = 92.
  EXPECT_GT(opaque, 0);
}

}  // namespace
}  // namespace qk::test
