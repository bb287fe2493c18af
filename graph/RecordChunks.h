#pragma once
// Parallel reading of a section of line records (the vertex, edge and member sections of
// SpaceText). The section's text is cut into chunks after line ends; worker threads parse
// each chunk's records into values of their own, and the caller's thread takes them in
// file order. A cut is only a guess at a record boundary (a value may hold a line end), so
// a chunk counts only when the records before it end exactly where it begins; a record
// that a worker could not finish (a fault, or the chunk's end reached inside it) and every
// record the caller declines are read again from the stream itself, one at a time, as the
// serial reader reads them. Faults, their messages and the stream position they leave are
// therefore those of the serial reader.
//
// The workers call only the caller's parse function; it must touch no state shared with
// the caller's thread beyond what stays unchanged while the section is read.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace qk {

// How sections are cut; process-wide, read when a section begins (tests make chunks tiny).
struct RecordChunking {
  // Bytes of text per chunk, before the cut back to a line end.
  std::size_t chunkBytes = 256 * 1024;
  // Sections with fewer records are read serially.
  std::uint64_t minimumRecords = 50000;
  // Worker threads; 0: the processors this process may run on.
  unsigned threads = 0;
};
extern RecordChunking recordChunking;

// The worker count recordChunking asks for (at least 1).
unsigned recordChunkThreads();

// How many '\n' lie in [begin, end), sixteen bytes at a time: std::count looks at one byte
// at a time, and counting the lines of every chunk of a section held up its commits.
std::size_t countLineEnds(const char* begin, const char* end);

// Calls work(part) for each part in [0, parts), each on a thread of its own but the last,
// which runs on the caller's (as do the parts whose threads could not be started). Returns
// once every part is done.
template <class Work>
void runParts(std::size_t parts, Work work) {
  std::vector<std::thread> workers;
  std::size_t part = 0;
  for (; part + 1 < parts; ++part) {
    try {
      workers.emplace_back(work, part);
    } catch (const std::system_error&) {
      break;  // the rest on this thread
    }
  }
  for (; part < parts; ++part) work(part);
  for (std::thread& worker : workers) worker.join();
}

// Calls work(begin, end) on at most `threads` consecutive ranges of [0, size) that together
// cover it (see runParts).
template <class Work>
void runInShares(std::size_t size, std::size_t threads, Work work) {
  const std::size_t share = std::max<std::size_t>((size + threads - 1) / threads, 1);
  const std::size_t parts = std::max<std::size_t>((size + share - 1) / share, 1);
  runParts(parts, [&](std::size_t part) { work(part * share, std::min(size, part * share + share)); });
}

// runInShares with one range when the size is below recordChunking.minimumRecords, else one
// per reader thread.
template <class Work>
void runInRanges(std::size_t size, Work work) {
  runInShares(size, size < recordChunking.minimumRecords ? 1 : recordChunkThreads(), work);
}

// Makes the pages of [begin, begin + bytes) resident on the reader's threads, a range each,
// by writing into each page; for storage that holds no objects yet, such as a vector's
// reserved room. A page's first touch costs more than what is later written into it, and
// one thread filling tens of megabytes page by page kept the others waiting. Storage below
// a few megabytes is left as it is.
inline void makeResident(void* begin, std::size_t bytes) {
  constexpr std::size_t page = 4096;
  if (bytes < 4 * 1024 * 1024) return;
  char* const first = static_cast<char*>(begin);
  runInShares((bytes + page - 1) / page, recordChunkThreads(), [first](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) *static_cast<volatile char*>(first + i * page) = 0;
  });
}

// Reserves room for `count` elements in a vector that is empty, made resident (see
// makeResident).
template <class Vector>
void reserveResident(Vector& vector, std::size_t count) {
  vector.reserve(count);
  if (vector.empty()) makeResident(vector.data(), vector.capacity() * sizeof(typename Vector::value_type));
}

namespace detail {

// A chunk's text as a stream buffer; its position is the offset into the chunk.
class ChunkBuffer : public std::streambuf {
 public:
  ChunkBuffer(const char* begin, std::size_t size) {
    char* first = const_cast<char*>(begin);
    setg(first, first, first + size);
  }
  std::size_t offset() const { return static_cast<std::size_t>(gptr() - eback()); }
};

// Starts fetching what committing the record will touch, where its type tells what that is
// (a prefetch() member): a record's objects were made on a worker, so the caller's thread
// finds them in another processor's cache.
template <class Parsed>
auto prefetchRecord(const Parsed& record, int) -> decltype(record.prefetch(), void()) {
  record.prefetch();
}
template <class Parsed>
void prefetchRecord(const Parsed&, long) {}

// How many records ahead of its commit a record's objects are fetched.
constexpr std::size_t commitAhead = 8;

template <class Parsed>
struct Chunk {
  std::uint64_t start = 0;  // stream offset of the chunk's first byte
  std::string text;
  std::vector<Parsed> records;
  std::vector<std::uint32_t> ends;  // each record's end, as an offset into the text
  std::uint64_t limit = 0;          // records to parse at most
  bool complete = false;            // the records end exactly at the text's end
  bool done = false;                // guarded by the reader's mutex
};

}  // namespace detail

// Keeps every record a chunk's parse made.
struct KeepParsed {
  template <class Records>
  std::size_t operator()(Records& records) const {
    return records.size();
  }
};

// Reads `count` records starting at the stream's position, leaving the stream after the
// last one (or where a fault stopped it).
//   parse(std::istream&, Parsed&)      a record into a value; runs on workers; throws on faults
//   commit(index, Parsed&, endOffset)  takes a record in file order; false: read it serially
//   serial(index)                      reads record `index` from the stream itself
//   finish(std::vector<Parsed>&)       runs on a worker after a chunk's parse and answers how
//                                      many of its records stand; the first that does not is
//                                      read serially (a check that pays done over a whole
//                                      chunk at once, such as look-ups fetched ahead)
// Sections shorter than recordChunking.minimumRecords, and streams that cannot tell their
// position, are read serially throughout.
template <class Parsed, class Parse, class Commit, class Serial, class Finish = KeepParsed>
void readRecordChunks(std::istream& in, std::uint64_t count, Parse parse, Commit commit, Serial serial,
                      Finish finish = {});

template <class Parsed, class Parse, class Finish = KeepParsed>
class RecordChunkReader {
 public:
  RecordChunkReader(std::istream& in, std::uint64_t start, std::uint64_t count, Parse& parse, Finish finish = {})
      : in_(in), parse_(parse), finish_(finish), count_(count), readAt_(start), nextStart_(start) {
    const RecordChunking settings = recordChunking;
    chunkBytes_ = std::max<std::size_t>(settings.chunkBytes, 1);
    const unsigned threads = recordChunkThreads();
    window_ = 2 * static_cast<std::size_t>(threads) + 2;
    workers_.reserve(threads);
    try {
      for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked (none at all: the chunks are parsed as they are cut).
    }
  }
  RecordChunkReader(const RecordChunkReader&) = delete;
  RecordChunkReader& operator=(const RecordChunkReader&) = delete;
  ~RecordChunkReader() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    posted_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // The next chunk in file order, parsed; null when the input has ended.
  detail::Chunk<Parsed>* front() {
    fill();
    if (chunks_.empty()) return nullptr;
    detail::Chunk<Parsed>* chunk = chunks_.front().get();
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [chunk] { return chunk->done; });
    return chunk;
  }
  void popFront() {
    std::unique_ptr<detail::Chunk<Parsed>> chunk = std::move(chunks_.front());
    chunks_.pop_front();
    // The chunk serves a later one with the memory it holds: fresh memory is made resident
    // page by page, which costs more than the records' parse.
    chunk->records.clear();
    chunk->ends.clear();
    chunk->complete = false;
    chunk->done = false;
    spare_.push_back(std::move(chunk));
    fill();
  }
  // The stream was moved away from where the next chunk's text begins.
  void streamMoved() { streamMoved_ = true; }
  // How often the stream was read for chunks; each read moves it.
  std::uint64_t reads() const { return reads_; }

 private:
  // Cuts chunks until the window is full, the input has ended or the chunks cut hold as
  // many lines as the section has records. A record takes at least a line, so a chunk is
  // parsed only up to the records that may still be missing: what lies after the section
  // is not parsed (in a section whose values hold line ends, the records that the chunks
  // then miss are read serially).
  void fill() {
    while (chunks_.size() < window_ && !inputEnded_ && linesCut_ < count_) {
      std::unique_ptr<detail::Chunk<Parsed>> chunk;
      if (spare_.empty()) {
        chunk = std::make_unique<detail::Chunk<Parsed>>();
      } else {
        chunk = std::move(spare_.back());
        spare_.pop_back();
      }
      chunk->start = nextStart_;
      if (!cut(chunk->text)) break;
      nextStart_ += chunk->text.size();
      chunk->limit = count_ - linesCut_;
      const std::uint64_t lines = countLineEnds(chunk->text.data(), chunk->text.data() + chunk->text.size());
      linesCut_ += lines;
      // Room for the records the chunk may hold (one a line at most), made once.
      const auto records = static_cast<std::size_t>(std::min(lines + 1, chunk->limit));
      chunk->records.reserve(records);
      chunk->ends.reserve(records);
      detail::Chunk<Parsed>* posted = chunk.get();
      chunks_.push_back(std::move(chunk));
      if (workers_.empty()) {
        parseChunk(*posted);
        posted->done = true;
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(posted);
      }
      posted_.notify_one();
    }
  }

  // The next chunk's text: what was left after the last cut, then whole reads up to a line
  // end (the last piece of the input may end without one). False when nothing is left.
  bool cut(std::string& text) {
    text.assign(carry_);
    carry_.clear();
    ++reads_;
    if (streamMoved_) {
      in_.clear();
      in_.seekg(static_cast<std::streamoff>(readAt_), std::ios::beg);
      streamMoved_ = false;
    }
    for (;;) {
      std::size_t kept = text.size();
      text.resize(kept + chunkBytes_);
      in_.read(&text[kept], static_cast<std::streamsize>(chunkBytes_));
      std::size_t got = static_cast<std::size_t>(in_.gcount());
      readAt_ += got;
      text.resize(kept + got);
      if (got < chunkBytes_) {
        inputEnded_ = true;
        in_.clear();
        return !text.empty();
      }
      // What was carried holds no line end, so a line end found lies in the new text.
      std::size_t lineEnd = text.rfind('\n');
      if (lineEnd != std::string::npos) {
        carry_.assign(text, lineEnd + 1, std::string::npos);
        text.resize(lineEnd + 1);
        return true;
      }
    }
  }

  void work() {
    for (;;) {
      detail::Chunk<Parsed>* chunk = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        posted_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        chunk = queue_.front();
        queue_.pop_front();
      }
      parseChunk(*chunk);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        chunk->done = true;
      }
      finished_.notify_all();
    }
  }

  // Parses records until the text ends or a record cannot be finished here.
  void parseChunk(detail::Chunk<Parsed>& chunk) {
    detail::ChunkBuffer buffer(chunk.text.data(), chunk.text.size());
    std::istream stream(&buffer);
    try {
      while (buffer.offset() < chunk.text.size() && chunk.records.size() < chunk.limit) {
        Parsed record{};
        parse_(stream, record);
        // A record that met the chunk's end or failed the stream may read otherwise in
        // the whole text: the serial reader decides it.
        if (!stream.good()) break;
        chunk.records.push_back(std::move(record));
        chunk.ends.push_back(static_cast<std::uint32_t>(buffer.offset()));
      }
    } catch (...) {
      // The serial reader meets the same fault, or none if the cut was wrong.
    }
    const std::size_t standing = finish_(chunk.records);
    if (standing < chunk.records.size()) {
      chunk.records.resize(standing);
      chunk.ends.resize(standing);
    }
    chunk.complete = chunk.ends.empty() ? chunk.text.empty() : chunk.ends.back() == chunk.text.size();
  }

  std::istream& in_;
  Parse& parse_;
  Finish finish_;
  const std::uint64_t count_;
  std::uint64_t linesCut_ = 0;  // line ends in the chunks cut
  std::size_t chunkBytes_ = 0;
  std::size_t window_ = 0;
  std::uint64_t readAt_;     // stream offset of the next byte to read
  std::uint64_t nextStart_;  // stream offset where the next chunk begins
  std::string carry_;
  std::vector<std::unique_ptr<detail::Chunk<Parsed>>> spare_;  // chunks taken, for reuse
  bool inputEnded_ = false;
  bool streamMoved_ = false;
  std::uint64_t reads_ = 0;
  std::deque<std::unique_ptr<detail::Chunk<Parsed>>> chunks_;  // cut, in file order

  std::mutex mutex_;
  std::condition_variable posted_;
  std::condition_variable finished_;
  std::deque<detail::Chunk<Parsed>*> queue_;  // cut, not yet taken by a worker
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

template <class Parsed, class Parse, class Commit, class Serial, class Finish>
void readRecordChunks(std::istream& in, std::uint64_t count, Parse parse, Commit commit, Serial serial,
                      Finish finish) {
  std::uint64_t index = 0;
  std::streampos here = count >= recordChunking.minimumRecords ? in.tellg() : std::streampos(-1);
  if (here == std::streampos(-1)) {
    for (; index < count; ++index) serial(index);
    return;
  }
  // `at`: where record `index` begins. The stream is there too while `streamAt` holds and
  // the reader has not read since `readsThen`.
  std::uint64_t at = static_cast<std::uint64_t>(static_cast<std::streamoff>(here));
  RecordChunkReader<Parsed, Parse, Finish> reader(in, at, count, parse, finish);
  bool streamAt = false;
  std::uint64_t readsThen = 0;
  auto placeStream = [&] {
    if (streamAt && reader.reads() == readsThen) return;
    in.clear();
    in.seekg(static_cast<std::streamoff>(at), std::ios::beg);
  };
  auto readSerially = [&] {
    placeStream();
    reader.streamMoved();
    serial(index++);
    std::streampos after = in.tellg();
    if (after == std::streampos(-1)) {
      // Only a record that ended the stream gets here; the rest goes on serially.
      for (; index < count; ++index) serial(index);
      return false;
    }
    at = static_cast<std::uint64_t>(static_cast<std::streamoff>(after));
    streamAt = true;
    readsThen = reader.reads();
    return true;
  };
  while (index < count) {
    detail::Chunk<Parsed>* chunk = reader.front();
    if (chunk == nullptr || chunk->start > at) {
      if (!readSerially()) return;
      continue;
    }
    if (chunk->start < at) {
      // A chunk that began inside a record read serially.
      if (chunk->start + chunk->text.size() <= at) {
        reader.popFront();
      } else if (!readSerially()) {
        return;
      }
      continue;
    }
    std::size_t taken = 0;
    bool declined = false;
    while (taken < chunk->records.size() && index < count) {
      if (taken + detail::commitAhead < chunk->records.size())
        detail::prefetchRecord(chunk->records[taken + detail::commitAhead], 0);
      std::uint64_t end = chunk->start + chunk->ends[taken];
      if (!commit(index, chunk->records[taken], end)) {
        declined = true;
        break;
      }
      ++index;
      ++taken;
      at = end;
      streamAt = false;
    }
    if (index == count) break;
    if (declined || !chunk->complete) {
      // The record at `at` is read serially; the chunk's later records are dropped.
      if (!readSerially()) return;
    }
    reader.popFront();
  }
  placeStream();
}

}  // namespace qk
