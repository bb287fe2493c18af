// Writing SpaceText: the formal sets on the calling thread; the three factory sections cut
// into pieces of consecutive records, written into memory on worker threads and appended in
// order (vertex, edge, graph), so the text is the same as written on one thread.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <thread>
#include <vector>

#include "graph/FormalProperties.h"
#include "graph/Graph.h"
#include "graph/PropertyText.h"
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
  static constexpr std::streamsize chunkSize = 1 << 18;
  std::vector<std::unique_ptr<char[]>> chunks_;
};

using Piece = std::function<void(std::ostream&)>;

// Records a piece holds: enough to keep the threads' hand-over rare, few enough to share a
// large section among the threads.
constexpr std::size_t piecesRecords = 1 << 16;

// One piece's text, written into memory.
struct PieceText {
  ChunkBuffer buffer;
  std::ostream text{&buffer};
  std::exception_ptr failure;
};

// A factory section: "<key>,<count>", then "\n" and the record of every entry, then "\n".
template <class Entries, class Record>
void sectionPieces(std::vector<Piece>& pieces, const char* key, const Entries& entries, Record record) {
  pieces.push_back([key, &entries](std::ostream& out) {
    out << key << ',';
    writeDecimal(out, static_cast<std::uint64_t>(entries.size()));
  });
  for (std::size_t first = 0; first < entries.size(); first += piecesRecords) {
    const std::size_t last = std::min(entries.size(), first + piecesRecords);
    pieces.push_back([&entries, record, first, last](std::ostream& out) {
      for (std::size_t i = first; i < last; ++i) {
        out.put('\n');
        record(*entries[i], out);
      }
    });
  }
  pieces.push_back([](std::ostream& out) { out.put('\n'); });
}

// Writes every piece into memory on up to one thread per processor, then appends the texts
// to `out` in order. Every thread is joined before a failure passes on.
void writePieces(const std::vector<Piece>& pieces, std::ostream& out) {
  std::vector<PieceText> texts(pieces.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < pieces.size(); i = next++) {
      try {
        pieces[i](texts[i].text);
      } catch (...) {
        texts[i].failure = std::current_exception();
      }
    }
  };
  const std::size_t threads = std::min<std::size_t>(pieces.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> workers;
  for (std::size_t k = 1; k < threads; ++k) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  for (PieceText& piece : texts)
    if (piece.failure) std::rethrow_exception(piece.failure);
  for (PieceText& piece : texts) {
    piece.buffer.copyTo(out);
    piece.buffer.release();
  }
}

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

  out << spaceVersionLine << '\n';
  {
    std::lock_guard<std::mutex> graphLock(graphFactory_.mutex());
    std::lock_guard<std::mutex> vertexLock(vertexFactory_.mutex());
    std::lock_guard<std::mutex> edgeLock(edgeFactory_.mutex());
    std::vector<Piece> pieces;
    sectionPieces(pieces, "VertexFactory", vertexFactory_.registry(),
                  [](const Vertex& vertex, std::ostream& text) { vertex.writeText(text); });
    sectionPieces(pieces, "EdgeFactory", edgeFactory_.registry(),
                  [](const Edge& edge, std::ostream& text) { edge.writeText(text); });
    pieces.push_back([this](std::ostream& text) {
      text << "GraphFactory,";
      writeDecimal(text, static_cast<std::uint64_t>(graphFactory_.graphs().size()));
    });
    for (const Graph* graph : graphFactory_.graphs()) {
      pieces.push_back([](std::ostream& text) { text.put('\n'); });
      graph->graphTextPieces(pieces, piecesRecords);
    }
    pieces.push_back([](std::ostream& text) { text.put('\n'); });
    writePieces(pieces, out);
  }

  if (view == nullptr) return;
  out << spaceVersionLine << '\n';
  writeFormalLine(out, "VertexViewFormalProperties", view->vertexViewFormalProperties());
  writeFormalLine(out, "EdgeViewFormalProperties", view->edgeViewFormalProperties());
  out << spaceVersionLine << '\n' << "GraphView,";
  view->writeText(out);
  out << '\n';
}

}  // namespace qk
