#include "format/psmLineCounter.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "hx/dsc/Ref.h"
#include "hx/dsc/ThreadPool.h"

namespace hx {

namespace {

using util::file::ICsvBlock;

// Stretches per thread in one round: some threads get slower lines.
constexpr uint64_t kStretchesPerThread = 4;

struct Stretch {
  uint64_t lines = 0;
  // It ended before the key's line or at the end of the file, at `stop`.
  bool stopped = false;
  uint64_t stop = 0;
  // Lines counted from the stretch's first one.
  std::vector<psmLineStart> notes;
};

// The first line at or after byte `at` as the block's lines go: the block
// passes from the line that holds the byte before to the next one.
uint64_t LineStartFrom(ICsvBlock& reader, uint64_t at, uint64_t size) {
  if (at >= size) return size;
  reader.Seek(at - 1);
  return reader.NextLine() ? reader.GetPosition() : size;
}

// Counts the lines of the block that start in [from, to): in steps of
// `noteEvery` lines, noting where each ends, then, once a step would pass
// `to`, in smaller steps from where the last one ended.
void CountStretch(ICsvBlock& reader, uint64_t from, uint64_t to, uint64_t size, const char16_t* key,
                  uint64_t noteEvery, Stretch& stretch) {
  if (from >= size) {
    stretch.stopped = true;
    stretch.stop = size;
    return;
  }
  reader.Seek(from);
  uint64_t position = from;
  for (const uint64_t step : {noteEvery, uint64_t{512}, uint64_t{32}, uint64_t{1}}) {
    if (step > noteEvery) continue;
    while (position < to) {
      const uint64_t lines = reader.CountLinesBefore(step, key);
      const uint64_t after = reader.GetPosition();
      if (after > to) {
        reader.Seek(position);
        break;
      }
      stretch.lines += lines;
      if (lines < step) {
        stretch.stopped = true;
        stretch.stop = after;
        return;
      }
      // Only the first steps end at multiples of noteEvery.
      if (step == noteEvery && after < to) stretch.notes.push_back({stretch.lines, after});
      position = after;
    }
    if (position >= to) return;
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
  const uint64_t perRound = uint64_t{threads} * kStretchesPerThread;
  uint64_t first = start;  // the next round's first line
  uint64_t total = 0;
  // Rounds grow from two stretches on: a segment that others follow stops in
  // an early round, and the stretches counted beyond its end stay few.
  uint64_t round = std::min<uint64_t>(2, perRound);
  while (first < size) {
    const uint64_t stretches = std::min(round, (size - first + stretchBytes - 1) / stretchBytes);
    round = std::min(2 * round, perRound);
    std::vector<Stretch> counted(stretches);
    std::vector<uint64_t> starts(stretches + 1, size);
    std::atomic<bool> complete{true};
    pool->Run(stretches, threads, [&](size_t i) {
      dsc::Ref<util::file::IFileIO> view(file.CreateConcurrentReader());
      dsc::Ref<ICsvBlock> reader(view ? util::file::CreateCsvBlockLike(block, view.get())
                                      : nullptr);
      if (!reader) {
        complete = false;
        return;
      }
      // Both neighbours find the line between them the same way.
      const uint64_t from = i == 0 ? first : LineStartFrom(*reader, first + i * stretchBytes, size);
      const uint64_t to = LineStartFrom(*reader, first + (i + 1) * stretchBytes, size);
      starts[i + 1] = to;
      CountStretch(*reader, from, to, size, key, noteEvery, counted[i]);
    });
    if (!complete) return false;
    for (size_t i = 0; i < stretches; ++i) {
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
    first = starts[stretches];
  }
  count.lines = total;
  count.end = size;
  return true;
}

}  // namespace hx
