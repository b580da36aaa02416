// Blocks over in-memory files for the block reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/MemoryFileIO.h"
#include "util/textfiles/ICsvBlock.h"

namespace hx::util::file::testing {

// One reference to a block, given back at the end of the scope.
class BlockRef {
 public:
  explicit BlockRef(ICsvBlock* block) : block_(block) {}
  BlockRef(const BlockRef&) = delete;
  BlockRef& operator=(const BlockRef&) = delete;
  ~BlockRef() {
    if (block_ != nullptr) block_->Release();
  }
  ICsvBlock* operator->() const { return block_; }
  ICsvBlock* get() const { return block_; }

 private:
  ICsvBlock* block_;
};

// A block over the bytes (encoding 2, start 0, separator tab) configured as
// the edge cases of the block reader have it: separators {tab, comma},
// whitespace {space}, line ends {LF, CR}.
ICsvBlock* MakeBlock(std::string_view bytes, Encoding encoding = kEncodingAnsi);

// One token read with GetNextTokenRaw.
struct RawToken {
  int32_t status;
  std::u16string text;  // without the terminating zero
  friend bool operator==(const RawToken&, const RawToken&) = default;
};

// The tokens of the current line up to and including the first status 1
// (at most `limit` reads).
std::vector<RawToken> ReadLineTokens(ICsvBlock& block, int limit = 100);

// Start and length of each token of the current line (SkipToken slot 23) up
// to the line's end.
struct TokenSpan {
  uint64_t start;
  uint16_t length;
  friend bool operator==(const TokenSpan&, const TokenSpan&) = default;
};
std::vector<TokenSpan> ReadLineSpans(ICsvBlock& block, int limit = 100);

// Readable output of token lists in failure messages.
void PrintTo(const RawToken& token, std::ostream* out);
void PrintTo(const TokenSpan& span, std::ostream* out);

}  // namespace hx::util::file::testing
