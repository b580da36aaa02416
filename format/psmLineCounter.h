// Counting a segment's data lines at opening on several threads: the bytes
// after the first data line are taken in rounds that grow from two stretches
// on, each round cut into pieces for all threads; each piece's lines are
// counted by a block like the header's over its own view of the file, and
// the counts are added up in order. The count is the one CountLinesBefore
// gives on one thread: at most `most` lines, stopping before a line whose
// first token is the key or at the end of the file.
#pragma once

#include <cstdint>

#include "format/psmLineStarts.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/textfiles/ICsvBlock.h"

namespace hx {

class psmLineCounter {
 public:
  struct Count {
    uint64_t lines = 0;
    // Where the block is put afterwards: the key's line, or the end.
    uint64_t end = 0;
  };

  // The bytes of a stretch, the unit of the rounds (the first round spans
  // two); sections smaller than two are counted on one thread.
  static constexpr uint64_t kStretchBytes = uint64_t{4} << 20;

  // Counts the lines from the one at `start`, noting every `noteEvery`-th
  // line's start in `notes`. False, with `notes` and the block's position
  // undefined, when the count is better left to one thread: few bytes, one
  // thread, no views of the file, a block that cannot be copied, or more
  // lines than `most` before the key (only one thread knows where the
  // `most`-th ends).
  static bool CountInParallel(util::file::ICsvBlock& block, util::file::IFileIO& file,
                              uint64_t start, uint64_t most, const char16_t* key, unsigned threads,
                              uint64_t noteEvery, psmLineStarts& notes, Count& count,
                              uint64_t stretchBytes = kStretchBytes);
};

}  // namespace hx
