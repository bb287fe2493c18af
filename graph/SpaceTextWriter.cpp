// Writing SpaceText: the formal sets on the calling thread; the three factory sections cut
// into pieces of consecutive records, written into memory on worker threads and appended in
// order (vertex, edge, graph), so the text is the same as written on one thread. Only a few
// pieces more than there are threads are held at once: the save's memory does not grow with
// the space.
#include <algorithm>
#include <condition_variable>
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
#include "platform/base/Processors.h"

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

// Records a piece holds: enough to keep the threads' hand-over rare, few enough that the
// pieces in flight stay small (about half a megabyte of text each).
constexpr std::size_t piecesRecords = 1 << 12;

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

// Writes the pieces into memory on up to spaceTextWriterThreads() threads, the calling one
// included, and appends each to `out` as soon as it and every piece before it are done. A
// piece starts only while fewer than threads + 2 pieces are waiting to be appended. After a
// failure no piece starts; every thread is joined before the first failure in order passes on.
void writePieces(const std::vector<Piece>& pieces, std::ostream& out) {
  const std::size_t threads = std::min<std::size_t>(pieces.size(), spaceTextWriterThreads());
  const std::size_t window = threads + 2;
  std::vector<PieceText> texts(pieces.size());
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by the mutex: the next piece to start, the pieces appended, the pieces done.
  std::size_t next = 0;
  std::size_t appended = 0;
  std::vector<char> done(pieces.size(), 0);
  bool failed = false;
  auto mayStart = [&] { return !failed && next < pieces.size() && next < appended + window; };
  // Starts the next piece and marks it done; called and returns with the lock held.
  auto make = [&](std::unique_lock<std::mutex>& lock) {
    const std::size_t i = next++;
    lock.unlock();
    try {
      pieces[i](texts[i].text);
    } catch (...) {
      texts[i].failure = std::current_exception();
    }
    lock.lock();
    done[i] = 1;
    if (texts[i].failure) failed = true;
    changed.notify_all();
  };
  auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return mayStart() || failed || next == pieces.size(); });
      if (!mayStart()) return;
      make(lock);
    }
  };
  std::vector<std::thread> workers;
  for (std::size_t k = 1; k < threads; ++k) workers.emplace_back(work);
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (appended < pieces.size() && !failed) {
      if (done[appended]) {
        PieceText& piece = texts[appended];
        lock.unlock();
        piece.buffer.copyTo(out);
        piece.buffer.release();
        lock.lock();
        ++appended;
        changed.notify_all();
      } else if (mayStart()) {
        make(lock);
      } else {
        changed.wait(lock);
      }
    }
  }
  for (std::thread& worker : workers) worker.join();
  for (PieceText& piece : texts)
    if (piece.failure) std::rethrow_exception(piece.failure);
}

void writeFormalLine(std::ostream& out, const char* key, const FormalProperties& set) {
  out << key << ',';
  set.writeText(out);
  out << '\n';
}

}  // namespace

SpaceTextWriting spaceTextWriting;

unsigned spaceTextWriterThreads() {
  return spaceTextWriting.threads > 0 ? spaceTextWriting.threads : usableProcessors();
}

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
