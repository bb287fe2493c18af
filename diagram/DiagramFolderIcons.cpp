// The folder icon and colour rule of the diagram: size by total against the root's largest
// child, red for own files grown past a threshold within the recent period, green for a
// recent modification, blue otherwise.
#include "diagram/DiagramFolderIcons.h"

#include <algorithm>
#include <stdexcept>

#include "diagram/DiskGraphView.h"
#include "diagram/DiskGraphView_.h"
#include "diagram/FolderIconContour.h"
#include "disk/DriveRecord.h"
#include "disk/GlobalData.h"
#include "disk/ProductProperties.h"
#include "framework/MessageBox.h"
#include "platform/files/FileTime.h"
#include "graph/ActualProperties.h"
#include "graph/Edge.h"
#include "graph/FileSystemProperties.h"
#include "graph/FolderDisplayOptions.h"
#include "graph/Subgraph.h"
#include "graphview/FileSyVertexViewFactory.h"
#include "graphview/VertexView.h"
#include "diagram/DiagramHost.h"

namespace {
// File times count steps of 100 ns, so a day is 86400 s times 10,000,000 steps.
constexpr std::int64_t fileTimeDay = 864000000000LL;
// Totals up to this many bytes get the smallest icon; it is also the lower end of the size scale.
constexpr std::uint64_t smallFolder = 102400;

// Joins the two 32-bit halves into one signed number, so that times can be compared and days added
// with plain arithmetic.
std::int64_t asInt64(FILETIME time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME systemNow() {
  FILETIME time;
  GetSystemTimeAsFileTime(&time);
  return time;
}

// Half the icon size for a folder's total against the largest total.
int halfSize(std::uint64_t total, std::uint64_t largest) {
  // Half sizes run linearly from 9 to 38. With largest at 1126400 the scale spans 1024000 bytes,
  // so a total of 614400 gives 9 + 512000 * 29 / 1024000 = 23.5, cut to 23.
  if (total <= smallFolder) return 9;
  // Keeps the divisor below at 1 or more. With a largest of 0, a total above smallFolder goes
  // straight to 38.
  const std::uint64_t m = std::max<std::uint64_t>(largest, smallFolder + 1);
  if (total >= m) return 38;
  const double h = 9.0 + static_cast<double>(total - smallFolder) * (29.0 / static_cast<double>(m - smallFolder));
  return std::clamp(static_cast<int>(h), 9, 38);
}
}  // namespace

DiagramFolderIcons::DiagramFolderIcons(DiskGraphView& canvas, DiagramHost& host) : canvas_(canvas), host_(host) {}

void DiagramFolderIcons::setClock(Clock clock) { clock_ = clock; }

FILETIME DiagramFolderIcons::now() const { return clock_ != nullptr ? clock_() : systemNow(); }

void DiagramFolderIcons::setFolderView(qk::Vertex* folder, std::uint64_t largest) {
  // The mutex is recursive, so updateFolderViews can hold it while calling this for each folder.
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  const auto& index = host_.globalData().schema().propertyIndex;
  qk::ActualProperties& values = *folder->ownProperties();
  const std::uint64_t own = values.at<filesy::Size>(index[PropertySchema::vertexSize]).get();
  // Doubling the half size gives an even icon size from 18 to 76.
  const int size = 2 * halfSize(own + values.at<filesy::SubtreeSize>(index[PropertySchema::vertexSubtreeSize]).get(),
                                largest);
  const FolderDisplayOptions& options = FolderDisplayOptions::current();
  // The days are widened to 64 bits before multiplying, since even one day in file time steps does
  // not fit in 32 bits.
  const std::int64_t period = static_cast<std::int64_t>(options.RecentPeriodInDays) * fileTimeDay;
  bool red = false;
  bool green = false;
  if (options.HighlightIncreased) {
    auto& scanTime = values.at<LastScanTime>(index[PropertySchema::vertexLastScanTime]);
    auto& scanSize = values.at<LastScanSize>(index[PropertySchema::vertexLastScanSize]);
    // The stored time and size are a baseline. Once it is older than the period it is replaced by
    // the present values and the folder is not red in this pass, so drawing icons also writes to
    // the folder's properties.
    if (asInt64(now()) > asInt64(scanTime.value) + period) {
      scanTime.set(now());
      scanSize.set(own);
    } else {
      // Only the folder's own files count here, not its subtree. With a baseline of 50 MB and a
      // threshold of 100, red starts just above 150 MB.
      red = own > scanSize.get() + static_cast<std::uint64_t>(options.SizeIncreaseThresholdMB) * 1048576u;
    }
  }
  if (options.HighlightModified) {
    const FILETIME modified = values.at<filesy::ModificationTime>(index[PropertySchema::vertexModificationTime]).value;
    // A modification time in the future also passes this test and gives green.
    green = asInt64(now()) <= asInt64(modified) + period;
  }
  // Red is tested first, so a folder that has both grown and been modified shows red.
  const wchar_t* icon = red ? L"fs_Folder_Red" : green ? L"fs_Folder_Green" : L"fs_Folder_Blue";
  qk::VertexView* view = filesy::FileSyVertexViewFactory::instance()->acquireFolderIconView(
      icon, size, std::wstring(icon) + L"_Prn");
  view->setContour(new FolderIconContour(size));
  // If the renderer throws a runtime_error, the view acquired above is released here and the error
  // shown; other exceptions pass to the caller.
  try {
    canvas_.renderer()->setVertexView(folder, view);
  } catch (const std::runtime_error& error) {
    view->release();
    showMessageBox(error.what(), "setView", wxOK, nullptr);
  }
}

// Returns 0 when there is no subgraph or the root is not in it. The drive record must be set, as
// it is read before either check.
std::uint64_t DiagramFolderIcons::maxChildSize() {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  std::uint64_t largest = 0;
  qk::Vertex* root = canvas_.driveRecord()->rootVertex;
  if (canvas_.subgraph() == nullptr || !canvas_.subgraph()->containsVertex(root)) return 0;
  const auto& index = host_.globalData().schema().propertyIndex;
  for (qk::Edge* edge : canvas_.subgraph()->incidentEdges(root)) {
    // Only edges leading away from the root count, so that the root's own total never becomes the
    // measure.
    if (edge->second() == root) continue;
    qk::ActualProperties& values = *edge->second()->ownProperties();
    largest = std::max(largest, values.at<filesy::Size>(index[PropertySchema::vertexSize]).get() +
                                    values.at<filesy::SubtreeSize>(index[PropertySchema::vertexSubtreeSize]).get());
  }
  return largest;
}

// The largest child is looked up once under the lock, so all icons of one pass share the same
// scale.
void DiagramFolderIcons::updateFolderViews() {
  std::lock_guard<std::recursive_mutex> lock(canvas_.mutex());
  const std::uint64_t largest = maxChildSize();
  std::vector<qk::Vertex*> shown;
  // The vertices are copied out first because setFolderView gives the renderer new views, which
  // must not disturb a walk over its map.
  for (const auto& [vertex, entry] : canvas_.renderer()->vertexMap())
    if (vertex != canvas_.driveRecord()->rootVertex) shown.push_back(vertex);
  for (qk::Vertex* vertex : shown) setFolderView(vertex, largest);
}
