/*
 * Sets up a block over in-memory bytes and drains one line of it, either as token texts with
 * statuses or as start and length pairs. Both loops stop after `limit` tokens, so a block that
 * never reports the end of a line cannot hang a test.
 */
#include "tests/util/textfiles/support/BlockFixture.h"

#include <cstdio>
#include <ostream>

namespace hx::util::file::testing {

ICsvBlock* MakeBlock(std::string_view bytes, Encoding encoding) {
  MemoryFileIO* file = MemoryFileIO::FromText(bytes);
  ICsvBlock* block = CreateCsvBlock(file, encoding, 0, u'\t');
  file->Release();  // the block holds its own reference
  block->SetSeparators(CharSet{u'\t', u','});
  block->SetWhitespace(CharSet{u' '});
  return block;
}

std::vector<RawToken> ReadLineTokens(ICsvBlock& block, int limit) {
  std::vector<RawToken> tokens;
  std::vector<char16_t> raw;
  for (int i = 0; i < limit; ++i) {
    const int32_t status = block.GetNextTokenRaw(raw);
    std::u16string text(raw.begin(), raw.end());
    // Just one trailing zero goes, so a further zero inside the token still shows in a comparison.
    if (!text.empty() && text.back() == 0) text.pop_back();
    tokens.push_back({status, text});
    // The push comes first, so the token that carries status 1 is part of the result.
    if (status == 1) break;
  }
  return tokens;
}

std::vector<TokenSpan> ReadLineSpans(ICsvBlock& block, int limit) {
  std::vector<TokenSpan> spans;
  for (int i = 0; i < limit; ++i) {
    uint64_t start = 0;
    uint16_t length = 0;
    if (!block.SkipToken(start, length, nullptr)) break;
    spans.push_back({start, length});
  }
  return spans;
}

void PrintTo(const RawToken& token, std::ostream* out) {
  *out << "{" << token.status << ", \"";
  for (char16_t unit : token.text) {
    if (unit >= 0x20 && unit < 0x7F) {
      *out << static_cast<char>(unit);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
      *out << escaped;
    }
  }
  *out << "\"}";
}

void PrintTo(const TokenSpan& span, std::ostream* out) {
  *out << "{" << span.start << ", " << span.length << "}";
}

}  // namespace hx::util::file::testing
