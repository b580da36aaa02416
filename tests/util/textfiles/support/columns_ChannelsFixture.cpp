/*
 * Stacks a column reader on a block on an in-memory file, and makes the texts and expected line
 * positions to test it with.
 */
#include "tests/util/textfiles/support/columns_ChannelsFixture.h"

namespace hx::util::file::testing {

ChannelsOverText::ChannelsOverText(std::string_view bytes, uint64_t start, int64_t lineCount)
    : file_(MemoryFileIO::FromText(bytes)) {
  block_ = CreateCsvBlock(file_, kEncodingAnsi, start, u'\t');
  block_->SetSeparators(CharSet{u'\t', u','});
  block_->SetWhitespace(CharSet{u' '});
  channels_ = lineCount < 0 ? CreateCsvChannels(start, block_)
                            : CreateCsvChannels(start, block_, static_cast<uint64_t>(lineCount));
}

ChannelsOverText::~ChannelsOverText() {
  // Released in the reverse order of creation, each user before the object it was built on.
  channels_->Release();
  block_->Release();
  file_->Release();
}

std::vector<uint64_t> LineStarts(std::string_view bytes) {
  std::vector<uint64_t> starts{0};
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') starts.push_back(i + 1);
  }
  // The end is added unless a final "\n" already put it there: "a\nb" gives 0, 2, 3 and "a\n"
  // gives 0, 2.
  if (starts.back() != bytes.size()) starts.push_back(bytes.size());
  return starts;
}

std::string NumberLines(int count, int columns) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < columns; ++c) {
      if (c > 0) text += '\t';
      text += std::to_string(i + 1000 * c);
    }
    text += '\n';
  }
  return text;
}

}  // namespace hx::util::file::testing
