// Writing SpaceText: the formal sets on the calling thread, the three factory sections on
// three threads of their own, appended in the order vertex, edge, graph.
#include <exception>
#include <ostream>
#include <sstream>
#include <thread>

#include "graph/FormalProperties.h"
#include "graph/Space.h"

namespace qk {
namespace {

// One factory section produced on a thread of its own into memory.
struct SectionTask {
  ~SectionTask() {
    if (thread.joinable()) thread.join();
  }

  template <class Write>
  void start(const char* key, Write write) {
    thread = std::thread([this, key, write] {
      try {
        text << key << ',';
        write(text);
        text << '\n';
      } catch (...) {
        failure = std::current_exception();
      }
    });
  }

  std::thread thread;
  std::stringstream text;
  std::exception_ptr failure;
};

void writeFormalLine(std::ostream& out, const char* key, const FormalProperties& set) {
  out << key << ',';
  set.writeText(out);
  out << '\n';
}

}  // namespace

void Space::writeText(std::ostream& out, SpaceView* view) {
  out << spaceVersionLine << '\n';
  writeFormalLine(out, "VertexFormalProperties", *vertexFormal_);
  writeFormalLine(out, "EdgeFormalProperties", *edgeFormal_);
  writeFormalLine(out, "GraphFormalProperties", *graphFormal_);
  writeFormalLine(out, "GraphVertexFormalProperties", *graphVertexFormal_);
  writeFormalLine(out, "GraphEdgeFormalProperties", *graphEdgeFormal_);

  SectionTask sections[3];
  sections[0].start("VertexFactory", [this](std::ostream& text) { vertexFactory_.writeText(text); });
  sections[1].start("EdgeFactory", [this](std::ostream& text) { edgeFactory_.writeText(text); });
  sections[2].start("GraphFactory", [this](std::ostream& text) { graphFactory_.writeText(text); });
  out << spaceVersionLine << '\n';
  // Every thread is joined before a failure passes on.
  std::exception_ptr failure;
  for (SectionTask& section : sections) {
    section.thread.join();
    if (!failure) failure = section.failure;
    if (!failure) out << section.text.rdbuf();
    section.text.str(std::string());
  }
  if (failure) std::rethrow_exception(failure);

  if (view == nullptr) return;
  out << spaceVersionLine << '\n';
  writeFormalLine(out, "VertexViewFormalProperties", view->vertexViewFormalProperties());
  writeFormalLine(out, "EdgeViewFormalProperties", view->edgeViewFormalProperties());
  out << spaceVersionLine << '\n' << "GraphView,";
  view->writeText(out);
  out << '\n';
}

}  // namespace qk
