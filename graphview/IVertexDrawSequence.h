#pragma once
// qk::IVertexDrawSequence: the reorder operations of a drawing order of vertices (later
// entries are drawn on top). Each exchanges two entries; none rotates the order.
namespace qk {

class Vertex;

class IVertexDrawSequence {
 public:
  virtual ~IVertexDrawSequence() = default;

  // Exchanges the vertex's entry with the next one (nothing when it is last).
  virtual void bringForward(Vertex* vertex) = 0;
  // With the previous one (nothing when it is first).
  virtual void sendBackward(Vertex* vertex) = 0;
  // With the last one.
  virtual void bringToFront(Vertex* vertex) = 0;
  // With the first one.
  virtual void sendToBack(Vertex* vertex) = 0;
};

}  // namespace qk
