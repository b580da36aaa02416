#include "format/psmLineCounter.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "hx/dsc/Ref.h"
#include "hx/dsc/ThreadPool.h"
#include "util/textfiles/CachedFileIO.h"

namespace hx {

namespace {

using util::file::ICsvBlock;

// Pieces per thread in a full round: some threads get slower lines.
constexpr uint64_t kPiecesPerThread = 4;
// A stretch is cut into this many pieces while rounds are short, so that the
// early rounds, too, keep every thread busy.
constexpr uint64_t kPiecesPerStretch = 8;

struct Piece {
  uint64_t lines = 0;
  // It ended before the key's line or at the end of the file, at `stop`.
  bool stopped = false;
  uint64_t stop = 0;
  // Lines counted from the piece's first one.
  std::vector<psmLineStart> notes;
};

// The first line at or after byte `at` as the block's lines go: the block
// passes from the line that holds the byte before to the next one.
uint64_t LineStartFrom(ICsvBlock& reader, uint64_t at, uint64_t size) {
  if (at >= size) return size;
  reader.Seek(at - 1);
  return reader.NextLine() ? reader.GetPosition() : size;
}

// Counts the lines of the block that start in [from, to), noting where every
// `noteEvery`-th ends.
void CountPiece(ICsvBlock& reader, uint64_t from, uint64_t to, uint64_t size, const char16_t* key,
                uint64_t noteEvery, Piece& piece) {
  if (from >= size) {
    piece.stopped = true;
    piece.stop = size;
    return;
  }
  reader.Seek(from);
  for (;;) {
    const uint64_t lines = reader.CountLinesStartingBefore(noteEvery, key, to);
    const uint64_t after = reader.GetPosition();
    piece.lines += lines;
    // The next piece notes its own first line.
    if (after >= to) return;
    if (lines < noteEvery) {
      // Before the key's line or at the end of the file.
      piece.stopped = true;
      piece.stop = after;
      return;
    }
    piece.notes.push_back({piece.lines, after});
  }
}

}  // namespace

bool psmLineCounter::CountInParallel(ICsvBlock& block, util::file::IFileIO& file, uint64_t start,
                                     uint64_t most, const char16_t* key, unsigned threads,
                                     uint64_t noteEvery, psmLineStarts& notes, Count& count,
                                     uint64_t stretchBytes) {
  const uint64_t size = file.GetSize();
  if (threads <= 1 || start >= size || size - start < 2 * stretchBytes || noteEvery == 0) {
    return false;
  }
  const std::shared_ptr<dsc::ThreadPool> pool = dsc::ThreadPool::Acquire();
  // A reader for each task of a round, made once for the whole count: a
  // fresh one costs its buffers' first use, and freeing them all again after
  // every round costs more. A round's task k is run once, so its reader is
  // never shared.
  struct Reader {
    dsc::Ref<util::file::IFileIO> view;
    dsc::Ref<ICsvBlock> block;
  };
  std::vector<Reader> readers(threads);
  util::file::CachedFileIO::ProvideSpareBuffers(threads);
  const uint64_t perRound = uint64_t{threads} * kPiecesPerThread;
  uint64_t first = start;  // the next round's first line
  uint64_t total = 0;
  // Rounds grow from two stretches on: a segment that others follow stops in
  // an early round, and the bytes counted beyond its end stay few.
  uint64_t round = 2;  // stretches
  while (first < size) {
    const uint64_t span = std::min(round * stretchBytes, size - first);
    round = std::min(2 * round, perRound);  // a full round: a stretch per piece
    // About kPiecesPerThread pieces a thread, each of a stretch at most and
    // an eighth of one at least.
    const uint64_t pieceBytes = std::max<uint64_t>(
        1, std::max(stretchBytes / kPiecesPerStretch, std::min(stretchBytes, span / perRound)));
    const uint64_t pieces = (span + pieceBytes - 1) / pieceBytes;
    std::vector<Piece> counted(pieces);
    std::vector<uint64_t> starts(pieces + 1, size);
    std::atomic<bool> complete{true};
    std::atomic<uint64_t> next{0};
    // Each task counts piece after piece with one reader of its own.
    pool->Run(std::min<uint64_t>(pieces, threads), threads, [&](size_t task) {
      Reader& taken = readers[task];
      if (!taken.block) {
        taken.view.reset(file.CreateConcurrentReader());
        if (taken.view) taken.block.reset(util::file::CreateCsvBlockLike(block, taken.view.get()));
        if (!taken.block) {
          complete = false;
          return;
        }
      }
      ICsvBlock* reader = taken.block.get();
      for (uint64_t i = next++; i < pieces; i = next++) {
        // Both neighbours find the line between them the same way.
        const uint64_t from = i == 0 ? first : LineStartFrom(*reader, first + i * pieceBytes, size);
        const uint64_t to = LineStartFrom(*reader, first + (i + 1) * pieceBytes, size);
        starts[i + 1] = to;
        CountPiece(*reader, from, to, size, key, noteEvery, counted[i]);
      }
    });
    if (!complete) return false;
    for (size_t i = 0; i < pieces; ++i) {
      const uint64_t from = i == 0 ? first : starts[i];
      const bool later = notes.Empty() || notes.Entries().back().line < total;
      if (total != 0 && from < size && later) notes.Add(total, from);
      for (const psmLineStart& note : counted[i].notes) notes.Add(total + note.line, note.position);
      total += counted[i].lines;
      if (total > most) return false;
      if (counted[i].stopped) {
        count.lines = total;
        count.end = counted[i].stop;
        return true;
      }
    }
    first = starts[pieces];
  }
  count.lines = total;
  count.end = size;
  return true;
}

}  // namespace hx
