/*
 * Sums sizes from the bottom up with an explicit stack: entering a vertex zeroes its sum and
 * stacks its out-edges, and the second pop of an edge adds the finished target to its source.
 * visitEdge has two roles, told apart by collecting_: while enter asks the graph for out-edges it
 * only gathers them, otherwise it starts a walk of its own. run brings the incidence lists up to
 * date before the root accepts the calculator.
 */
#include "graph/SubtreeSizeCalculator.h"

#include <stdexcept>

#include "graph/ActualProperties.h"
#include "graph/FileSystemProperties.h"
#include "graph/Graph.h"

namespace filesy {
namespace {

std::uint64_t requiredIndex(const qk::ActualProperties& properties, const qk::Property& sample) {
  std::uint64_t index = properties.indexOf(sample);
  if (index == qk::noPropertyIndex) throw std::logic_error("Property does not exist");
  return index;
}

}  // namespace

SubtreeSizeCalculator::SubtreeSizeCalculator(qk::Graph* graph, qk::Vertex* root) : graph_(graph), root_(root) {
  if (graph == nullptr || root == nullptr || root->ownProperties() == nullptr)
    throw std::logic_error("Property does not exist");
  const qk::ActualProperties& own = *root->ownProperties();
  sizeIndex_ = requiredIndex(own, Size());
  subtreeSizeIndex_ = requiredIndex(own, SubtreeSize());
  listingCurrentIndex_ = requiredIndex(own, UpToDate());
  // Both flags have the same type, so a lookup by type cannot tell them apart. The second is taken
  // from the slot after the one found, whose range and type are checked next.
  sizesCurrentIndex_ = listingCurrentIndex_ + 1;
  if (sizesCurrentIndex_ >= own.count() ||
      own.properties[static_cast<std::size_t>(sizesCurrentIndex_)].as<UpToDate>() == nullptr)
    throw std::logic_error("Property does not exist");
}

void SubtreeSizeCalculator::visitGraph(qk::Graph*) {}

void SubtreeSizeCalculator::enter(qk::Vertex* vertex) {
  qk::ActualProperties& own = *vertex->ownProperties();
  own.at<SubtreeSize>(subtreeSizeIndex_).value = 0;
  own.at<UpToDate>(sizesCurrentIndex_).set(true);
  outEdges_.clear();
  collecting_ = true;
  try {
    graph_->visitOutEdges(*this, vertex);
  } catch (...) {
    // Left set, it would make a later visitEdge gather its edge and walk nothing.
    collecting_ = false;
    throw;
  }
  collecting_ = false;
  // Pushed in reverse: out-edges a, b, c are stacked as c, b, a, so a is popped first.
  for (auto edge = outEdges_.rbegin(); edge != outEdges_.rend(); ++edge) pending_.push_back({*edge, false});
}

void SubtreeSizeCalculator::walk() {
  while (!pending_.empty()) {
    Step step = pending_.back();
    pending_.pop_back();
    qk::Vertex* child = step.edge->second();
    if (step.leaving) {
      qk::ActualProperties& childValues = *child->ownProperties();
      qk::ActualProperties& parentValues = *step.edge->first()->ownProperties();
      // A child with Size 10 and SubtreeSize 25 adds 35 to its parent.
      parentValues.at<SubtreeSize>(subtreeSizeIndex_).value +=
          childValues.at<Size>(sizeIndex_).value + childValues.at<SubtreeSize>(subtreeSizeIndex_).value;
      // A subfolder left unread, or with an unread folder below it, leaves the sum short.
      if (!childValues.at<UpToDate>(listingCurrentIndex_).get() || !childValues.at<UpToDate>(sizesCurrentIndex_).get())
        parentValues.at<UpToDate>(sizesCurrentIndex_).set(false);
      continue;
    }
    // Only entering a target costs budget, the leaving step is free. With 3 edges the fourth entry
    // stops the walk.
    if (budget_ == 0) {
      exhausted_ = true;
      pending_.clear();
      return;
    }
    --budget_;
    // Stacked below the target's own out-edges, so it is popped only when the whole subtree is
    // summed.
    pending_.push_back({step.edge, true});
    enter(child);
  }
}

void SubtreeSizeCalculator::startWalk() {
  budget_ = graph_->edgeCount();
  exhausted_ = false;
}

void SubtreeSizeCalculator::visitVertex(qk::Vertex* vertex) {
  startWalk();
  try {
    enter(vertex);
    walk();
  } catch (...) {
    pending_.clear();
    throw;
  }
}

void SubtreeSizeCalculator::visitEdge(qk::Edge* edge) {
  if (collecting_) {
    outEdges_.push_back(edge);
    return;
  }
  startWalk();
  // The edge's first vertex is not entered, so its sum is not zeroed and the target's sizes add to
  // what it already holds.
  pending_.push_back({edge, false});
  try {
    walk();
  } catch (...) {
    pending_.clear();
    throw;
  }
}

bool SubtreeSizeCalculator::run() {
  graph_->updateIncidenceLists(true);
  exhausted_ = false;
  root_->accept(*this);
  return !exhausted_;
}

}  // namespace filesy
