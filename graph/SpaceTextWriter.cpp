// Writing SpaceText: the formal sets on the calling thread, the three factory sections on
// three threads of their own, appended in the order vertex, edge, graph.
#include <exception>
#include <memory>
#include <ostream>
#include <streambuf>
#include <thread>
#include <vector>

#include "graph/FormalProperties.h"
#include "graph/Space.h"

namespace qk {
namespace {

// An output buffer that keeps its text in a list of fixed-size chunks, so a large section
// grows without being copied.
class ChunkBuffer : public std::streambuf {
 public:
  // Writes the text kept so far to `out`.
  void copyTo(std::ostream& out) {
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
      const char* begin = chunks_[i].get();
      out.write(begin, i + 1 < chunks_.size() ? chunkSize : pptr() - begin);
    }
  }
  void release() {
    chunks_.clear();
    setp(nullptr, nullptr);
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    chunks_.emplace_back(new char[chunkSize]);
    setp(chunks_.back().get(), chunks_.back().get() + chunkSize);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

 private:
  static constexpr std::streamsize chunkSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> chunks_;
};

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
  ChunkBuffer buffer;
  std::ostream text{&buffer};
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
    if (!failure) section.buffer.copyTo(out);
    section.buffer.release();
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
