#pragma once
// qk::DrawIndex: where a graph view's elements lie, so a paint looks only at what meets its
// area. Vertices and edges are kept as items with the rectangle their views gave (and a
// vertex's position) when the index was built; a grid of square cells lists, per cell, the
// items whose rectangle (for a long straight edge: whose line) passes through it. A query
// answers every item that may meet an area, each once: vertices in drawing order, edges in
// edge order. Items whose rectangle could not be had are answered by every query.
//
// Each item also holds what its view keeps between paints (its layout), so it goes with the
// positions and views the index was built from.
//
// The index holds no lock and owns nothing it points to but the layouts; the graph view
// builds it under its mutex and drops it when positions, views, entries or labels change.
#include <cstdint>
#include <memory>
#include <vector>

#include "graph/Geometry.h"
#include "graphview/View.h"

namespace qk {

struct ViewEntry;

class DrawIndex {
 public:
  struct VertexItem {
    ViewEntry* entry;
    Rectangle box;
    Point position;
  };
  struct EdgeItem {
    ViewEntry* entry;
    Point first, second;
    Rectangle box;
    // A straight line from first to second whose drawing stays within `reach` of it: it is
    // listed along the line instead of over its whole rectangle.
    bool line;
  };
  // How far outside its line a straight edge's pixels may lie (pen, handles).
  static constexpr std::int32_t lineReach = 8;

  // Vertices in drawing order, edges in edge order; `unplaced` marks items answered by every
  // query. Each vertex entry's drawing rank is its place in `vertices` until setOrder.
  void build(std::vector<VertexItem> vertices, std::vector<bool> vertexUnplaced, std::vector<EdgeItem> edges,
             std::vector<bool> edgeUnplaced);
  // The vertices' drawing order changed: `order` lists the vertex items' entries in the new
  // order (every entry of the index once).
  void setOrder(const std::vector<ViewEntry*>& order);
  // Indices of the items that may meet the area, vertices by drawing rank, edges ascending.
  void query(const Rectangle& area, std::vector<std::uint32_t>& vertices, std::vector<std::uint32_t>& edges);

  const std::vector<VertexItem>& vertexItems() const { return vertices_; }
  const std::vector<EdgeItem>& edgeItems() const { return edges_; }
  // What the item's view keeps for it between paints; empty after each build.
  std::unique_ptr<ViewLayout>& vertexLayout(std::uint32_t item) { return vertexLayouts_[item]; }
  std::unique_ptr<ViewLayout>& edgeLayout(std::uint32_t item) { return edgeLayouts_[item]; }
  std::int32_t cellSize() const { return cell_; }

 private:
  // One grid: cell lists in compressed rows (start offsets, then the items).
  struct Grid {
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> items;
    std::vector<std::uint32_t> everywhere;
  };
  template <class Visit>
  void forCells(const Rectangle& box, Visit visit) const;
  template <class Visit>
  void forLineCells(const EdgeItem& edge, Visit visit) const;
  template <class Cover>
  void fill(Grid& grid, std::size_t count, const std::vector<bool>& unplaced, Cover cover);
  void collect(const Grid& grid, const Rectangle& area, std::vector<std::uint32_t>& stamps, std::vector<std::uint32_t>& out);

  std::vector<VertexItem> vertices_;
  std::vector<EdgeItem> edges_;
  std::vector<std::unique_ptr<ViewLayout>> vertexLayouts_, edgeLayouts_;
  std::vector<std::uint32_t> rank_;
  // The item of each rank, while ranksDistinct_; a query's bits, kept between queries.
  std::vector<std::uint32_t> byRank_;
  bool ranksDistinct_ = true;
  std::vector<std::uint64_t> bits_;
  Grid vertexGrid_, edgeGrid_;
  std::vector<std::uint32_t> vertexStamps_, edgeStamps_;
  std::uint32_t stamp_ = 0;
  // The grid's origin, cell size and extent in cells.
  std::int64_t originX_ = 0, originY_ = 0;
  std::int32_t cell_ = 256;
  std::int64_t columns_ = 1, rows_ = 1;
};

}  // namespace qk
