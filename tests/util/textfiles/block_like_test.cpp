// A block made like another reads the tokens of any line the model found, as
// the model reads them; models whose lines cannot be found from a position
// alone give none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/textfiles/support/BlockFixture.h"

namespace hx::util::file {
namespace {

using testing::BlockRef;
using testing::MakeBlock;
using testing::MemoryFileIO;

// Every token of the lines from the block's current one on, as numbers and
// statuses.
std::vector<std::pair<int32_t, double>> Tokens(ICsvBlock& block, int lines) {
  std::vector<std::pair<int32_t, double>> tokens;
  for (int line = 0; line < lines; ++line) {
    if (line != 0 && !block.NextLine()) break;
    for (;;) {
      double value = -1;
      const int32_t status = block.GetNextToken(value);
      tokens.emplace_back(status, value);
      if (status == kLineEnded) break;
    }
  }
  return tokens;
}

TEST(BlockLike, ReadsTheModelsTokensFromAnyLineItFound) {
  const std::string text =
      "# comment\r\n1,5\t2 ; x\r\n\r\n 3e2 \t-0,5\tn/a\r\n# more\r\n4\t\t5\r\n7";
  BlockRef model(MakeBlock(text));
  model->SetCommentSign(u'#');
  model->SetDecimalSeparator(u',');
  model->SetNoValueString(u"N/A");
  model->SetSeparators(CharSet{u'\t'});
  MemoryFileIO* file = MemoryFileIO::FromText(text);
  BlockRef like(CreateCsvBlockLike(*model.get(), file));
  file->Release();
  ASSERT_NE(like.get(), nullptr);
  // Each line start as the model reports it after NextLine.
  model->Seek(0);
  std::vector<uint64_t> starts{model->GetPosition()};
  while (model->NextLine()) starts.push_back(model->GetPosition());
  ASSERT_EQ(starts.size(), 4u);
  for (size_t i = 0; i < starts.size(); ++i) {
    model->Seek(starts[i]);
    like->Seek(starts[i]);
    const int lines = static_cast<int>(starts.size() - i);
    EXPECT_EQ(Tokens(*like.get(), lines), Tokens(*model.get(), lines)) << "from line " << i;
  }
}

TEST(BlockLike, NoneForQuotesOrEncodingsOfMoreThanOneByte) {
  struct Case {
    const char* label;
    Encoding encoding;
    bool quote;
  };
  for (const Case c : {Case{"quotes", kEncodingAnsi, true}, Case{"UTF-16", kEncodingUtf16, false},
                       Case{"multi-byte", kEncodingMultiByte, false}}) {
    BlockRef model(MakeBlock("1\t2\r\n", c.encoding));
    if (c.quote) model->SetQuote(u'"');
    MemoryFileIO* file = MemoryFileIO::FromText("1\t2\r\n");
    EXPECT_EQ(CreateCsvBlockLike(*model.get(), file), nullptr) << c.label;
    file->Release();
  }
}

}  // namespace
}  // namespace hx::util::file
