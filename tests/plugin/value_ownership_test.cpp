// Every array, element and string goes back exactly once, whatever path a
// value takes: checked against a model over a long mixed sequence of
// operations (the host counts live arrays; the sanitizer build sees strings).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "plugin/AttributeValue.h"
#include "plugin/support/ValueHelpers.h"
#include "plugin/support/ValueTestHost.h"

namespace DataCache {
namespace {

using hx::dsc::WString;
using test::Texts;
using test::TextsOf;
using Model = std::vector<std::u16string>;

class ValueOwnership : public test::ValueTest {
 protected:
  // Runs `steps` operations drawn from `ops` (the cases of the switch below)
  // on five string values and checks them and the host's live arrays against
  // a model after each.
  void RunAgainstModel(const std::vector<int>& ops, int steps, uint32_t seed);
};

// Each operation alone with fresh texts to work on (operation 0), so that a
// failure names the operation; then all of them mixed.
struct OperationCase {
  // Becomes the last part of the test name, where GoogleTest accepts no spaces or punctuation.
  const char* name;
  std::vector<int> ops;
  int steps;
};

class ValueOwnershipOf : public ValueOwnership,
                         public ::testing::WithParamInterface<OperationCase> {};

TEST_P(ValueOwnershipOf, StringValuesMatchAModel) {
  // The fixed seed repeats the same sequence on each run, so a step number from a failure leads
  // back to the same operation.
  RunAgainstModel(GetParam().ops, GetParam().steps, 20240611);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ValueOwnershipOf,
    ::testing::Values(OperationCase{"Assign", {0}, 300}, OperationCase{"CopyAssign", {0, 1}, 400},
                      OperationCase{"GetRange", {0, 2}, 400},
                      OperationCase{"SetRange", {0, 3}, 400},
                      OperationCase{"Truncate", {0, 4}, 400},
                      OperationCase{"ReleaseOrClear", {0, 5}, 400},
                      OperationCase{"Swap", {0, 6}, 400}, OperationCase{"MoveAssign", {0, 7}, 400},
                      OperationCase{"ReserveAndCommit", {0, 8}, 400},
                      OperationCase{"ReserveAndAbort", {0, 9}, 400},
                      OperationCase{"AllMixed", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3000}),
    [](const ::testing::TestParamInfo<OperationCase>& info) { return info.param.name; });

void ValueOwnership::RunAgainstModel(const std::vector<int>& ops, int steps, uint32_t seed) {
  // Texts of several lengths, so that assignments both reuse and replace
  // string blocks.
  const std::u16string words[] = {u"", u"a", u"bc", u"a longer text that needs a larger block",
                                  u"0123456789"};
  constexpr size_t kValues = 5;
  std::array<AttributeValue, kValues> values;
  std::array<Model, kValues> model;
  std::mt19937 random(seed);
  // Gives a number from 0 to below - 1. An argument of 0 would divide by zero, so the calls that
  // depend on a count add at least 1 to it.
  auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  auto randomTexts = [&] {
    Model texts(static_cast<size_t>(pick(4)));
    for (auto& t : texts) t = words[pick(5)];
    return texts;
  };

  for (int step = 0; step < steps; ++step) {
    const size_t i = static_cast<size_t>(pick(kValues));
    size_t j = static_cast<size_t>(pick(kValues - 1));
    // Skipping over i keeps the four other values equally likely: with i = 2, the draws 0, 1, 2, 3
    // become 0, 1, 3, 4. Operations on v and w thus never meet the same value twice.
    if (j >= i) ++j;  // another value than i
    AttributeValue& v = values[i];
    AttributeValue& w = values[j];
    const int32_t count = static_cast<int32_t>(model[i].size());
    const int op = ops[static_cast<size_t>(pick(static_cast<int>(ops.size())))];
    SCOPED_TRACE(testing::Message() << "step " << step << ", operation " << op);
    switch (op) {
      case 0: {
        model[i] = randomTexts();
        v = Texts(model[i]);
        break;
      }
      case 1:
        v = w;
        model[i] = model[j];
        break;
      case 2: {
        const int32_t wCount = static_cast<int32_t>(model[j].size());
        // The start may equal the count, which is still valid and selects nothing. The length n
        // runs from -1 to 4, so negative, zero and overlong requests all occur.
        const int32_t start = pick(wCount + 1);
        const int32_t n = pick(6) - 1;
        w.GetRange(start, n, v);
        // The range is cut at the end of the source: with 3 texts, start 2 and n = 4, one text is
        // left. A result of 0 or less empties the target.
        const int32_t m = std::min(n, wCount - start);
        model[i] = m > 0 ? Model(model[j].begin() + start, model[j].begin() + start + m) : Model();
        break;
      }
      case 3: {
        // Starting at most at the current count leaves no gap before the new texts.
        const int32_t start = pick(count + 1);
        v.SetRange(start, w);
        Model& target = model[i];
        for (size_t k = 0; k < model[j].size(); ++k) {
          const size_t at = static_cast<size_t>(start) + k;
          // Texts inside the target are overwritten and the rest appended: three texts set at
          // index 1 of a two-text value replace one and add two, making four.
          if (at < target.size()) {
            target[at] = model[j][k];
          } else {
            target.push_back(model[j][k]);
          }
        }
        break;
      }
      case 4: {
        // Draws from -1 to the current count, so a negative request is covered as well as one that
        // changes nothing.
        const int32_t n = pick(count + 2) - 1;
        v.Truncate(n);
        model[i].resize(static_cast<size_t>(std::clamp(n, 0, count)));
        break;
      }
      case 5:
        // The value is not reserved at this point, so both calls have to leave it equally empty.
        if (pick(2)) {
          v.Release();
        } else {
          v.Clear();
        }
        model[i].clear();
        break;
      case 6:
        v.Swap(w);
        std::swap(model[i], model[j]);
        break;
      case 7:
        v = std::move(w);
        model[i] = std::move(model[j]);
        // A moved-from vector may hold anything, while the moved-from value has to be empty, so
        // the model is cleared explicitly.
        model[j].clear();
        break;
      case 8: {
        // At least 1, because Reserve returns null for a count of 0 and the assertion below would
        // stop the run.
        const int32_t n = pick(4) + 1;
        auto* strings = static_cast<WString*>(v.Reserve(DT_STRING, n));
        ASSERT_NE(strings, nullptr);
        Model filled;
        for (int32_t k = 0; k < n; ++k) {
          filled.push_back(words[pick(5)]);
          // Plain assignment needs string objects that already exist, so the reserved array must
          // come with its strings constructed.
          strings[k] = std::u16string_view(filled.back());
        }
        // Ranges from -1 to n. Strings past the committed count were filled too and may own text
        // blocks, which must go back with the array although the count no longer includes them.
        const int32_t keep = pick(n + 2) - 1;
        v.CommitReserved(keep);
        filled.resize(static_cast<size_t>(std::clamp(keep, 0, n)));
        model[i] = filled;
        break;
      }
      case 9: {
        auto* strings = static_cast<WString*>(v.Reserve(DT_STRING, 3));
        ASSERT_NE(strings, nullptr);
        // Gives one string a text of its own, so that aborting has more to free than the bare
        // array.
        strings[0] = u"filled, then abandoned";
        v.AbortReserved();
        model[i].clear();
        break;
      }
    }
    size_t holding = 0;
    for (size_t k = 0; k < kValues; ++k) {
      // These checks end the run at the first mismatch, as later steps would build on a state that
      // no longer agrees with the model.
      ASSERT_EQ(TextsOf(values[k]), model[k]) << "value " << k;
      ASSERT_GE(values[k].GetCount(), 0);
      // Looks at the pointer and not at the model's size, since a value truncated to no elements
      // still keeps its array.
      if (values[k].data) ++holding;
    }
    ASSERT_EQ(host_->LiveArrays(), holding);
  }
}

TEST_F(ValueOwnership, CopiesOfCopiesShareNothing) {
  AttributeValue original = Texts({u"shared?", u"no"});
  {
    AttributeValue copy(original);
    AttributeValue copyOfCopy(copy);
    // If the copies shared an array or a text block, this write or the release after it would show
    // in the original.
    copy.Elements<WString>()[0] = u"changed in the copy";
    copyOfCopy.Release();
    EXPECT_EQ(TextsOf(original), (Model{u"shared?", u"no"}));
    // The original and the first copy still hold an array each; the second copy has given its own
    // back.
    EXPECT_EQ(host_->LiveArrays(), 2u);
  }
  EXPECT_EQ(host_->LiveArrays(), 1u);
}

}  // namespace
}  // namespace DataCache
