#pragma once
// filesy::FolderIconView: a folder drawn as a folder icon with up to four label lines to
// its lower right: its name, its total size, the size and number of its own files, and the
// size of its subfolders. Which lines show follows the process's FolderDisplayOptions
// (TruncateLongNames, ShowTotalSize, ShowFilesSize, ShowSubfoldersSize). A size followed
// by " (?)" in orange is not known to be current. The labels read the folder's own values
// only: Name, filesy::Size, SubtreeSize, FileCount and its two UpToDate flags.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/Geometry.h"
#include "graphview/FileSyIconView.h"

namespace filesy {

class FolderIconView : public FileSyIconView {
 public:
  // One label line as drawn: its text and colour.
  struct Line {
    std::wstring text;
    qk::RgbColor color;
  };

  // A size of 0 or less takes the icon resource's default size.
  FolderIconView(const std::wstring& iconName, std::int32_t size, const std::wstring& printIconName);

  // Unsets the cached indices, so the next label update looks them up again.
  void invalidate() override;
  // The icon, then the label lines, line k's box from (trunc(0.6 h + x), trunc(0.4 h + y +
  // 11 k)); nothing without tools.
  void draw(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values, qk::Point position) override;
  // The same picture; the label lines with their extents are kept in the layout while the
  // folder's values, the display options and the tools stay the same, and only the lines
  // that can show in the clipped area are drawn. A folder missing one of its values is drawn
  // as draw does.
  void drawLaidOut(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values, qk::Point position,
                   std::unique_ptr<qk::ViewLayout>& layout) override;
  // Lays the labels out ahead of the first paint.
  void layOut(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values,
              std::unique_ptr<qk::ViewLayout>& layout) override;
  // The shape grown to the widest label line and the last line, then by 2. Wider than
  // 10000 px: std::runtime_error "filesy::FolderIconView::getRectangle error : width is
  // too big". Without drawing tools the labels cannot be measured: the shape grown by 2.
  qk::Rectangle getRectangle(qk::Vertex& vertex, qk::GraphView& view, qk::ActualProperties* values) override;
  std::int32_t classId() const override { return qk::folderIconViewClass; }

  bool matches(const std::wstring& iconName, std::int32_t size, const std::wstring& printIconName) const;
  // Looks each unset index up in the folder's own values and marks them bound.
  void bindProperties(const qk::ActualProperties& own);
  // Recomputes the flags and label texts from the folder's own values. A value that is
  // missing or of another class leaves its label and flag as they were; the up-to-date
  // flags become false.
  void updateLabels(const qk::ActualProperties& own);
  // The lines the labels show now, in drawing order; an empty name's line only when
  // `withEmptyName` (the rectangle always counts the name line).
  std::vector<Line> lines(bool withEmptyName = false) const;

 protected:
  const char* className() const override { return "FolderIconView"; }

 private:
  template <class P>
  const qk::Placed<P>* valueAt(const qk::ActualProperties& own, std::uint32_t index) const;
  // Own files: the flag, the size of the files (0 when unknown) and, when shown, the text.
  std::uint64_t updateFiles(const qk::ActualProperties& own);
  // Subfolders: the flag and, when shown, the text; answers their size (0 when unknown).
  std::uint64_t updateSubfolders(const qk::ActualProperties& own);
  std::wstring shownName() const;
  // The box of label line lineCount_ for a text of that extent, the icon drawn at `at`.
  qk::Rectangle lineBox(qk::Point at, qk::Size extent) const;
  // The label lines as draw shows them, with their extents in the label font: the layout when
  // it still fits the folder's values and the options, else made again (in `unkept` when the
  // tools could not measure). Null for a folder missing one of its values.
  struct LaidOut;
  const LaidOut* keptLayout(qk::Vertex& vertex, qk::DrawingTools& tools, std::unique_ptr<qk::ViewLayout>& layout,
                            std::unique_ptr<LaidOut>& unkept);

  static constexpr std::uint32_t unset = 0xFFFFFFFF;
  std::wstring name_, total_, files_, subfolders_;
  bool hasFiles_ = false, hasSubfolderSize_ = false, upToDate_ = false, subtreeUpToDate_ = false;
  std::uint32_t nameIndex_ = unset, sizeIndex_ = unset, subtreeSizeIndex_ = unset, fileCountIndex_ = unset,
                upToDateIndex_ = unset;
  bool bound_ = false;
  std::int32_t fontSize_ = 75, lineHeight_ = 11, lineCount_ = 0;
};

}  // namespace filesy
