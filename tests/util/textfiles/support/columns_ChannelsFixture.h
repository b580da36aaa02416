// A column reader over a block over an in-memory file, for the column reader
// tests: the file records its seeks and reads, the block is configured as
// the block reader's edge cases have it (separators {tab, comma}, whitespace
// {space}, line ends {LF, CR}).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/MemoryFileIO.h"
#include "util/textfiles/ICsvBlock.h"
#include "util/textfiles/ICsvChannels.h"

namespace hx::util::file::testing {

class ChannelsOverText {
 public:
  // The section starts at byte `start`; lineCount < 0: counted on demand.
  explicit ChannelsOverText(std::string_view bytes, uint64_t start = 0, int64_t lineCount = -1);
  ChannelsOverText(const ChannelsOverText&) = delete;
  ChannelsOverText& operator=(const ChannelsOverText&) = delete;
  ~ChannelsOverText();

  ICsvChannels& Channels() { return *channels_; }
  ICsvBlock& Block() { return *block_; }
  MemoryFileIO& File() { return *file_; }

 private:
  MemoryFileIO* file_;
  ICsvBlock* block_;
  ICsvChannels* channels_;
};

// The byte position of the start of every line of the text (lines ended by
// "\n"), and one more for the end of the text.
std::vector<uint64_t> LineStarts(std::string_view bytes);

// `count` tab-separated lines of `columns` integers: column c of line i
// holds i + 1000 * c.
std::string NumberLines(int count, int columns);

}  // namespace hx::util::file::testing
