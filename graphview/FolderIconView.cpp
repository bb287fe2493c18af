/*
 * Draws a folder as an icon with up to four text lines: name, total size, files and subfolders.
 * updateLabels carries the vertex's own properties through cached indices into label members, and
 * lines turns those and the display options into coloured text. draw repeats this at each paint,
 * while drawLaidOut reuses the layout that keptLayout checks or rebuilds, and falls back to draw
 * when a value is missing. One view serves many folders, so its label and line members hold the
 * last folder handled and must be refreshed before they are read.
 */
#include "graphview/FolderIconView.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "framework/SizeText.h"
#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/FolderDisplayOptions.h"
#include "graph/NamedProperties.h"
#include "graph/Vertex.h"
#include "graphview/DrawingTools.h"
#include "graphview/GraphView.h"
#include "graphview/ShownProperty.h"

namespace filesy {

namespace {

const std::wstring labelFace = L"Tahoma";
constexpr qk::RgbColor nameColor{80, 60, 60}, totalColor{30, 140, 60}, filesColor{140, 140, 140},
    subfoldersColor{70, 100, 200}, staleColor{187, 74, 0};
const std::wstring stale = L" (?)";

std::uint32_t indexIn(const qk::ActualProperties& own, const qk::Property& sample) {
  return static_cast<std::uint32_t>(own.indexOf(sample));
}

// A line in its colour when current, else marked stale in orange.
FolderIconView::Line sizeLine(const std::wstring& text, qk::RgbColor color, bool current) {
  if (current) return {text, color};
  return {text + stale, staleColor};
}

}  // namespace

FolderIconView::FolderIconView(const std::wstring& iconName, std::int32_t size, const std::wstring& printIconName)
    : FileSyIconView(iconName, size, printIconName) {}

bool FolderIconView::matches(const std::wstring& iconName, std::int32_t size,
                             const std::wstring& printIconName) const {
  return matchesIcons(iconName, size, printIconName);
}

// Both parts must be cleared: bindProperties runs only while bound_ is false and then fills only
// the indices that are unset.
void FolderIconView::invalidate() {
  nameIndex_ = sizeIndex_ = subtreeSizeIndex_ = fileCountIndex_ = upToDateIndex_ = unset;
  bound_ = false;
}

// Runs once until invalidate, and the indices found then serve every later vertex drawn with this
// view. That relies on their property lists having the same order.
void FolderIconView::bindProperties(const qk::ActualProperties& own) {
  if (nameIndex_ == unset) nameIndex_ = indexIn(own, qk::prototypeOf<qk::Name>());
  if (sizeIndex_ == unset) sizeIndex_ = indexIn(own, qk::prototypeOf<Size>());
  if (subtreeSizeIndex_ == unset) subtreeSizeIndex_ = indexIn(own, qk::prototypeOf<SubtreeSize>());
  if (fileCountIndex_ == unset) fileCountIndex_ = indexIn(own, qk::prototypeOf<FileCount>());
  if (upToDateIndex_ == unset) upToDateIndex_ = indexIn(own, qk::prototypeOf<UpToDate>());
  bound_ = true;
}

template <class P>
const qk::Placed<P>* FolderIconView::valueAt(const qk::ActualProperties& own, std::uint32_t index) const {
  // Covers a vertex with fewer properties than the one the indices were taken from; callers treat
  // null as a missing value.
  if (index >= own.count()) return nullptr;
  return qk::valueAs<P>(qk::propertyAt(own, index));
}

// A missing name leaves the former text in place, whereas a missing flag counts as false and so
// marks the size lines stale.
void FolderIconView::updateLabels(const qk::ActualProperties& own) {
  if (!bound_) bindProperties(own);
  if (const auto* name = valueAt<qk::Name>(own, nameIndex_)) name_ = name->get();
  const auto* first = valueAt<UpToDate>(own, upToDateIndex_);
  // The second flag follows the first directly.
  const auto* second = upToDateIndex_ == unset ? nullptr : valueAt<UpToDate>(own, upToDateIndex_ + 1);
  upToDate_ = first != nullptr && first->get();
  subtreeUpToDate_ = second != nullptr && second->get();
  const FolderDisplayOptions& options = FolderDisplayOptions::current();
  // The total needs both numbers, so both updates run here even when their own lines are switched
  // off: 1000 bytes in files and 500 in subfolders are formatted as 1500.
  if (options.ShowTotalSize) {
    const std::uint64_t files = updateFiles(own);
    const std::uint64_t subfolders = updateSubfolders(own);
    total_ = formatSizeText(files + subfolders, 2);
  } else {
    if (options.ShowFilesSize) updateFiles(own);
    if (options.ShowSubfoldersSize) updateSubfolders(own);
  }
}

// Returns the bytes for the total and sets hasFiles_ on the way, which lines needs even if the
// files text is not built. Without a count it returns 0 and leaves both members as they were.
std::uint64_t FolderIconView::updateFiles(const qk::ActualProperties& own) {
  const auto* count = valueAt<FileCount>(own, fileCountIndex_);
  if (count == nullptr) return 0;
  const bool shown = FolderDisplayOptions::current().ShowFilesSize;
  hasFiles_ = count->get() > 0;
  if (!hasFiles_) {
    if (shown) files_ = L"no files";
    return 0;
  }
  const auto* size = valueAt<Size>(own, sizeIndex_);
  const std::uint64_t bytes = size != nullptr ? size->get() : 0;
  // The count is above 0 here: 1 ends in " in 1 file", 3 in " in 3 files".
  if (shown)
    files_ = formatSizeText(bytes, 2) + L" in " + std::to_wstring(count->get()) + L" file" +
             (count->get() > 1 ? L"s" : L"");
  return bytes;
}

std::uint64_t FolderIconView::updateSubfolders(const qk::ActualProperties& own) {
  const auto* size = valueAt<SubtreeSize>(own, subtreeSizeIndex_);
  if (size == nullptr) return 0;
  // lines also uses this flag to decide on the total. At zero subfolders_ keeps its old text,
  // which is harmless because lines then leaves it out.
  hasSubfolderSize_ = size->get() != 0;
  if (hasSubfolderSize_ && FolderDisplayOptions::current().ShowSubfoldersSize)
    subfolders_ = L"[" + formatSizeText(size->get(), 2) + L"]";
  return size->get();
}

std::wstring FolderIconView::shownName() const {
  // A limit of 0 or less switches truncation off. The dots come on top of the limit: with 5,
  // "Documents" becomes "Docum...", eight characters.
  const int limit = FolderDisplayOptions::current().TruncateLongNames;
  if (limit > 0 && name_.size() > static_cast<std::size_t>(limit)) return name_.substr(0, limit) + L"...";
  return name_;
}

// Places the line numbered lineCount_, so the caller must have set the half sizes, lineHeight_ and
// lineCount_. With half sizes of 20, a line height of 11 and the icon at (100, 200), the third
// line (lineCount_ 2) starts at left 12 + 100 = 112 and top 8 + 200 + 22 = 230.
qk::Rectangle FolderIconView::lineBox(qk::Point at, qk::Size extent) const {
  const auto left = static_cast<std::int32_t>(0.6 * halfWidth_ + at.x);
  const auto top = static_cast<std::int32_t>(0.4 * halfHeight_ + (at.y + lineHeight_ * lineCount_));
  return {left, top, left + static_cast<std::int32_t>(extent.width) + 1, top + static_cast<std::int32_t>(extent.height)};
}

std::vector<FolderIconView::Line> FolderIconView::lines(bool withEmptyName) const {
  const FolderDisplayOptions& options = FolderDisplayOptions::current();
  std::vector<Line> shown;
  // draw leaves an empty name out, so the next line moves up into its row; getRectangle asks for
  // it and so reserves the row.
  if (withEmptyName || !name_.empty()) shown.push_back({shownName(), nameColor});
  // With the files line switched on and no subfolder size, the total would only repeat that line,
  // so it is dropped.
  if (options.ShowTotalSize && (hasSubfolderSize_ || !options.ShowFilesSize))
    shown.push_back(sizeLine(total_, totalColor, upToDate_ && subtreeUpToDate_));
  // The "no files" text of an empty folder appears only when subfolder sizes are switched on as
  // well.
  if (options.ShowFilesSize && (hasFiles_ || options.ShowSubfoldersSize))
    shown.push_back(sizeLine(files_, filesColor, upToDate_));
  if (options.ShowSubfoldersSize && hasSubfolderSize_)
    shown.push_back(sizeLine(subfolders_, subfoldersColor, subtreeUpToDate_));
  return shown;
}

void FolderIconView::draw(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values, qk::Point) {
  updateGeometry();
  qk::DrawingTools* tools = view.getDrawingTools();
  if (tools == nullptr) return;
  const qk::Point at = positionOf(vertex, view, values);
  drawIcon(*tools, at.x, at.y);
  if (vertex.ownProperties() == nullptr) return;
  updateLabels(*vertex.ownProperties());
  fontSize_ = 75;
  lineHeight_ = 11;
  tools->selectCachedFont(labelFace, fontSize_);
  // lineBox derives each line's top from this count, so it starts at 0 for each folder and rises
  // only after the line is drawn.
  lineCount_ = 0;
  for (const Line& line : lines()) {
    tools->setPenColor(line.color);
    tools->drawTextSelectedFont(line.text, lineBox(at, tools->getTextSizeSelectedFont(line.text)));
    ++lineCount_;
  }
  tools->deselectCachedFont();
}

namespace {

// What a folder's labels were laid out from: its values and the display options.
struct FolderLabelSource {
  // Compared by address, so extents measured with one tools object are not reused with another.
  const qk::DrawingTools* tools = nullptr;
  // A copy in the value's compact form: compared at every paint, and mostly held in place.
  qk::StringValue name;
  std::uint64_t size = 0, subtreeSize = 0;
  std::int64_t fileCount = 0;
  bool upToDate = false, subtreeUpToDate = false;
  int truncateLongNames = 0;
  bool showTotalSize = false, showFilesSize = false, showSubfoldersSize = false;
};

}  // namespace

// Keeps the source values beside the lines and extents made from them, so a later paint can decide
// by plain comparison whether to reuse them, without formatting or measuring. The memos are
// mutable because drawing gets the layout as const.
struct FolderIconView::LaidOut final : qk::ViewLayout {
  FolderLabelSource source;
  // The lines as drawn, in a fixed room (a folder shows at most four), with their extents.
  Line lines[4];
  qk::Size extents[4];
  std::size_t count = 0;
  // What the tools keep of each line drawn.
  mutable qk::DrawingTools::TextMemo memos[4];
};

// Returns the layout to draw from, or null when a value is missing. The result belongs either to
// `layout` or to `unkept`, so the caller must keep both alive while using it.
const FolderIconView::LaidOut* FolderIconView::keptLayout(qk::Vertex& vertex, qk::DrawingTools& tools,
                                                          std::unique_ptr<qk::ViewLayout>& layout,
                                                          std::unique_ptr<LaidOut>& unkept) {
  const qk::ActualProperties* own = vertex.ownProperties();
  if (own == nullptr) return nullptr;
  if (!bound_) bindProperties(*own);
  const auto* name = valueAt<qk::Name>(*own, nameIndex_);
  const auto* size = valueAt<Size>(*own, sizeIndex_);
  const auto* subtreeSize = valueAt<SubtreeSize>(*own, subtreeSizeIndex_);
  const auto* fileCount = valueAt<FileCount>(*own, fileCountIndex_);
  const auto* upToDate = valueAt<UpToDate>(*own, upToDateIndex_);
  const auto* subtreeUpToDate = upToDateIndex_ == unset ? nullptr : valueAt<UpToDate>(*own, upToDateIndex_ + 1);
  // A missing value keeps the label of the folder drawn before: only whole sets are kept.
  if (name == nullptr || size == nullptr || subtreeSize == nullptr || fileCount == nullptr || upToDate == nullptr ||
      subtreeUpToDate == nullptr)
    return nullptr;
  const LaidOut* kept = qk::keptLayoutAs<LaidOut>(layout.get());
  const FolderDisplayOptions& options = FolderDisplayOptions::current();
  // Each input of the labels takes part, display options included, so switching an option rebuilds
  // the layout at the next call. The name comes last and is compared only when all the rest
  // agrees.
  if (kept != nullptr && kept->source.tools == &tools && kept->source.size == size->get() &&
      kept->source.subtreeSize == subtreeSize->get() && kept->source.fileCount == fileCount->get() &&
      kept->source.upToDate == upToDate->get() && kept->source.subtreeUpToDate == subtreeUpToDate->get() &&
      kept->source.truncateLongNames == options.TruncateLongNames &&
      kept->source.showTotalSize == options.ShowTotalSize && kept->source.showFilesSize == options.ShowFilesSize &&
      kept->source.showSubfoldersSize == options.ShowSubfoldersSize && name->sameValue(kept->source.name))
    return kept;
  auto made = std::make_unique<LaidOut>();
  FolderLabelSource& source = made->source;
  source.tools = &tools;
  source.name.copyValue(*name);
  source.size = size->get();
  source.subtreeSize = subtreeSize->get();
  source.fileCount = fileCount->get();
  source.upToDate = upToDate->get();
  source.subtreeUpToDate = subtreeUpToDate->get();
  source.truncateLongNames = options.TruncateLongNames;
  source.showTotalSize = options.ShowTotalSize;
  source.showFilesSize = options.ShowFilesSize;
  source.showSubfoldersSize = options.ShowSubfoldersSize;
  // Must come before lines(), which reads the shared label members; until this call they may still
  // describe another folder.
  updateLabels(*own);
  bool measured = true;
  // The same face and size as in draw and getRectangle; otherwise the kept extents would not fit
  // the text drawn.
  tools.selectCachedFont(labelFace, 75);
  for (Line& line : lines()) {
    const qk::Size extent = tools.getTextSizeSelectedFont(line.text);
    // Tools without a context measure nothing: such extents are not kept.
    if (!line.text.empty() && extent.width == 0) measured = false;
    // The arrays hold four entries and count is not checked: lines() pushes the name, total, files
    // and subfolders at most once each. A fifth kind of line needs larger arrays.
    made->extents[made->count] = extent;
    made->lines[made->count++] = std::move(line);
  }
  tools.deselectCachedFont();
  // Taken before the move; moving a unique_ptr changes the owner, not the object's address. An
  // unmeasured layout goes to `unkept` and `layout` stays as it was, so the next call tries again.
  kept = made.get();
  if (measured)
    layout = std::move(made);
  else
    unkept = std::move(made);
  return kept;
}

void FolderIconView::layOut(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties*,
                            std::unique_ptr<qk::ViewLayout>& layout) {
  // An unmeasured layout ends with this call, so only a measured one is left behind for
  // drawLaidOut.
  std::unique_ptr<LaidOut> unkept;
  if (qk::DrawingTools* tools = view.getDrawingTools()) keptLayout(vertex, *tools, layout, unkept);
}

void FolderIconView::drawLaidOut(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values,
                                 qk::Point position, std::unique_ptr<qk::ViewLayout>& layout) {
  qk::DrawingTools* tools = view.getDrawingTools();
  // Declared at function level because kept may point into it until the last line is drawn.
  std::unique_ptr<LaidOut> unkept;
  const LaidOut* kept = tools != nullptr ? keptLayout(vertex, *tools, layout, unkept) : nullptr;
  // Reached without tools, without own properties or with an incomplete set of values; draw
  // handles each of these by itself.
  if (kept == nullptr) return draw(vertex, view, values, position);
  updateGeometry();
  const qk::Point at = positionOf(vertex, view, values);
  drawIcon(*tools, at.x, at.y);
  fontSize_ = 75;
  lineHeight_ = 11;
  lineCount_ = 0;
  bool fontSelected = false;
  for (std::size_t i = 0; i < kept->count; ++i) {
    const Line& line = kept->lines[i];
    tools->setPenColor(line.color);
    const qk::Rectangle box = lineBox(at, kept->extents[i]);
    // Counted before the clip test, so a skipped line still takes up its row and the lines below
    // it keep their places.
    ++lineCount_;
    // The text's pixels stay within a pixel of its box.
    if (tools->clippedAway({box.left - 1, box.top - 1, box.right + 1, box.bottom + 1})) continue;
    // Selected at the first visible line only, so a folder whose text is wholly clipped away does
    // not select the font.
    if (!fontSelected) tools->selectCachedFont(labelFace, fontSize_);
    fontSelected = true;
    tools->drawKeptTextSelectedFont(line.text, box, kept->memos[i]);
  }
  tools->deselectCachedFont();
}

// Starts from the icon's rectangle and lets the text extend it only to the right and downwards.
// With half sizes of 20, the icon at (100, 200), three lines and a widest text of 90, right
// becomes 90 + 112 + 1 = 203 and bottom 208 + 33 = 241; the margin of 2 then gives 205 and 243.
qk::Rectangle FolderIconView::getRectangle(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values) {
  qk::Rectangle r = getShapeRectangle(vertex, view, values);
  qk::DrawingTools* tools = view.getDrawingTools();
  if (tools != nullptr && vertex.ownProperties() != nullptr) {
    const qk::Point at = positionOf(vertex, view, values);
    updateLabels(*vertex.ownProperties());
    fontSize_ = 75;
    lineHeight_ = 11;
    tools->selectCachedFont(labelFace, fontSize_);
    std::int32_t widest = 0;
    lineCount_ = 0;
    for (const Line& line : lines(true)) {
      widest = std::max(widest, tools->getTextWidthSelectedFont(line.text));
      ++lineCount_;
    }
    if (lineCount_ > 0 && widest > 0) {
      r.right = std::max(r.right, widest + static_cast<std::int32_t>(0.6 * halfWidth_ + at.x) + 1);
      r.bottom = std::max(r.bottom, static_cast<std::int32_t>(0.4 * halfHeight_ + at.y) + lineHeight_ * lineCount_);
    }
    tools->deselectCachedFont();
  }
  r = {r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
  // The margin is already included: a width of exactly 10000 passes, 10001 throws. Widening to 64
  // bits first keeps the subtraction from overflowing.
  if (std::llabs(static_cast<std::int64_t>(r.right) - r.left) > 10000)
    throw std::runtime_error("filesy::FolderIconView::getRectangle error : width is too big");
  return r;
}

}  // namespace filesy
