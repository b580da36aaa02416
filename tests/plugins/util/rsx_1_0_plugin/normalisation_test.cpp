// Local columns whose values are described by generation parameters: the
// normalisation at save time and the expansion of the parameters for every
// data type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "DataCache/EntryPoints.h"
#include "plugin/TimeStamp128.h"
#include "plugins/util/rsx_1_0_plugin/CommitWalk.h"
#include "plugins/util/rsx_1_0_plugin/ParameterExpansion.h"
#include "plugins/util/rsx_1_0_plugin/support/Failures.h"
#include "plugins/util/rsx_1_0_plugin/support/FrameworkTest.h"

namespace rsx_1_0::test {
namespace {

using namespace DataCache;
using hx::dsc::WString;
using TextList = std::vector<std::u16string>;

// Input of one case. An empty AttributeValue means that the attribute is not written at all. For
// rows, 0 and a negative number are different inputs: a submatrix with no rows, and a column
// without a submatrix.
struct Column {
  AttributeValue representation;
  AttributeValue parameters;  // empty: none written
  int32_t rows;               // below 0: no submatrix
  AttributeValue stored;      // values of an existing double_sequence; empty: none
};

// What can be seen of the column after the call. A column without a values instance reports
// DT_UNKNOWN, and a representation that is no text or has no value is reported as empty text.
struct Outcome {
  uint32_t code;
  std::vector<double> values;  // of the column's values instance; empty: none
  uint32_t valuesType;
  std::u16string representation;
};

class Normalisation : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // Built in model-only mode, so the columns come from the tests and not from a file. As in the
    // other tests of this mode, the parameters are set before CreateModel.
    NewModel({}, false);
    Model().SetParameters(WString(u"<model>") + kModelAddress + u"</model>");
    Model().CreateModel(container_);
  }

  // Builds a new column from the description, normalises it and reads the result back through the
  // model. Columns of earlier calls stay in the same model, but each call links its column to its
  // own submatrix and values, so cases do not mix.
  Outcome Run(const Column& c) {
    InstElem& column = Create(u"localcolumn");
    Write(column, u"sequence_representation", c.representation);
    if (c.parameters.GetCount() > 0) Write(column, u"generation_parameters", c.parameters);
    if (c.rows >= 0) {
      InstElem& submatrix = Create(u"submatrix");
      Write(submatrix, u"number_of_rows", Longs({c.rows}));
      WriteRefs(column, u"submatrix", {&submatrix});
    }
    if (c.stored.GetCount() > 0) {
      InstElem& values = Create(u"double_sequence");
      Write(values, u"values", c.stored);
      WriteRefs(column, u"values", {&values});
    }
    Outcome outcome;
    // The raised code is kept and reading goes on, so the failing cases can also show that the
    // column was left as it was.
    outcome.code = CodeOf([&] { NormaliseLocalColumn(Model(), column); });
    const std::vector<std::u16string> values = ReadIds(column, u"values");
    if (!values.empty()) {
      // The instance is looked up in double_sequence whatever the parameters' type. A long or byte
      // column therefore ends up as a double_sequence instance whose values are held as DT_LONG or
      // DT_BYTE.
      InstElem& sequence = Instance(u"double_sequence", values[0].c_str());
      const AttributeValue held = Read(sequence, u"values");
      outcome.valuesType = held.GetType();
      for (int32_t i = 0; i < held.GetCount(); ++i) outcome.values.push_back(held.AsDouble(i));
    } else {
      outcome.valuesType = DT_UNKNOWN;
    }
    const AttributeValue representation = Read(column, u"sequence_representation");
    // The type and count are tested first because two of the cases write a number or an empty
    // text, from which no string is to be taken.
    if (representation.GetType() == DT_STRING && representation.GetCount() > 0) {
      outcome.representation = std::u16string(representation.GetString().View());
    }
    return outcome;
  }
};

TEST_F(Normalisation, ColumnsGivenByParametersBecomeExplicit) {
  struct Case {
    const char* what;
    Column column;
    Outcome expected;
  };
  std::vector<Case> cases;
  cases.push_back({"explicit stays as it is",
                   {Texts({u"explicit"}), Doubles({1, 2}), 3, {}},
                   {0, {}, DT_UNKNOWN, u"explicit"}});
  // Start 10.0 and increment 0.5 over 4 rows give 10.0, 10.5, 11.0 and 11.5. The representation
  // turns explicit because the values are now written out.
  cases.push_back({"linear doubles into a new double_sequence",
                   {Texts({u"implicit_linear"}), Doubles({10.0, 0.5}), 4, {}},
                   {0, {10.0, 10.5, 11.0, 11.5}, DT_DOUBLE, u"explicit"}});
  cases.push_back({"a constant long",
                   {Texts({u"implicit_constant"}), Longs({7}), 3, {}},
                   {0, {7, 7, 7}, DT_LONG, u"explicit"}});
  // The third value would be 250 + 2 * 3 = 256, which is 0 in a byte.
  cases.push_back({"bytes wrap",
                   {Texts({u"implicit_linear"}), Bytes({250, 3}), 3, {}},
                   {0, {250, 253, 0}, DT_BYTE, u"explicit"}});
  // Without generation parameters the stored values are taken as start and increment: 5 and 2
  // become 5, 7, 9 and replace the two old values.
  cases.push_back({"parameters from the existing values",
                   {Texts({u"implicit_linear"}), {}, 3, Doubles({5, 2})},
                   {0, {5, 7, 9}, DT_DOUBLE, u"explicit"}});
  // With no rows there is nothing to expand. This is no error, and the representation stays
  // implicit, as it also does in the next two cases.
  cases.push_back({"no rows",
                   {Texts({u"implicit_linear"}), Doubles({1, 1}), 0, {}},
                   {0, {}, DT_UNKNOWN, u"implicit_linear"}});
  cases.push_back({"no submatrix",
                   {Texts({u"implicit_linear"}), Doubles({1, 1}), -1, {}},
                   {0, {}, DT_UNKNOWN, u"implicit_linear"}});
  cases.push_back({"no parameters and no values",
                   {Texts({u"implicit_constant"}), {}, 3, {}},
                   {0, {}, DT_UNKNOWN, u"implicit_constant"}});
  // raw_linear is checked, not expanded: it has to come with exactly the parameters 0 and 1, and
  // then the column is left alone.
  cases.push_back({"raw_linear with 0 and 1",
                   {Texts({u"raw_linear"}), Doubles({0.0, 1.0}), 3, {}},
                   {0, {}, DT_UNKNOWN, u"raw_linear"}});
  // The increment is the next double above 1, which still passes for 1.
  cases.push_back({"raw_linear within the double epsilon",
                   {Texts({u"raw_linear"}), Doubles({0.0, 1.0 + 2.220446049250313e-16}), 3, {}},
                   {0, {}, DT_UNKNOWN, u"raw_linear"}});
  // Negative zero compares equal to 0.0 with ==, yet it is refused here, so the check is stricter
  // than that operator.
  cases.push_back({"raw_linear with -0.0",
                   {Texts({u"raw_linear"}), Doubles({-0.0, 1.0}), 3, {}},
                   {eErrInvalidArgument, {}, DT_UNKNOWN, u"raw_linear"}});
  cases.push_back({"raw_linear with another increment",
                   {Texts({u"raw_linear"}), Doubles({0.0, 1.000001}), 3, {}},
                   {eErrInvalidArgument, {}, DT_UNKNOWN, u"raw_linear"}});
  cases.push_back({"raw_linear with three parameters",
                   {Texts({u"raw_linear"}), Doubles({0.0, 1.0, 2.0}), 3, {}},
                   {eErrInvalidArgument, {}, DT_UNKNOWN, u"raw_linear"}});
  // Missing parameters are an error for raw_linear, while the implicit representations above
  // accept them without one.
  cases.push_back({"raw_linear without parameters",
                   {Texts({u"raw_linear"}), {}, 3, {}},
                   {eErrInvalidArgument, {}, DT_UNKNOWN, u"raw_linear"}});
  // The parameters would be usable, but a representation that is not handled leaves the column
  // untouched and raises nothing.
  cases.push_back({"an unknown representation",
                   {Texts({u"external_component"}), Doubles({1, 1}), 3, {}},
                   {0, {}, DT_UNKNOWN, u"external_component"}});
  // A representation that is no text at all, or a text without value, is
  // not read: the save goes on.
  cases.push_back({"a number as representation",
                   {Longs({1}), Doubles({1, 1}), 3, {}},
                   {0, {}, DT_UNKNOWN, u""}});
  cases.push_back({"an empty text as representation",
                   {Texts({}), Doubles({1, 1}), 3, {}},
                   {0, {}, DT_UNKNOWN, u""}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = Run(c.column);
    EXPECT_EQ(outcome.code, c.expected.code);
    EXPECT_EQ(outcome.values, c.expected.values);
    EXPECT_EQ(outcome.valuesType, c.expected.valuesType);
    EXPECT_EQ(outcome.representation, c.expected.representation);
  }
}

TEST_F(Normalisation, TheNewSequenceLivesAsLongAsTheModel) {
  // The outcome is not needed; the call is made for the double_sequence instance it leaves behind.
  Run({Texts({u"implicit_linear"}), Doubles({1, 1}), 2, {}});
  // One handle, kept by the model and referenced by the column's cache,
  // beside the entity element's own reference.
  EXPECT_EQ(Entity(u"double_sequence").GetInstanceCount(nullptr), 1u);
  EXPECT_EQ(ExtraReferences(u"double_sequence"), 1u + 1u);
  // The references are counted again after the model is gone, to show that both have been given
  // back.
  DropModel();
  EXPECT_EQ(ExtraReferences(u"double_sequence"), 0u);
}

using Expansion = FrameworkTest;

// Row i holds start + i * increment, computed in the parameters' own type; a single parameter is
// repeated for each row. The output keeps the input type, which is checked apart from the numbers.
TEST_F(Expansion, EveryTypeInItsOwnArithmetic) {
  struct Case {
    const char* what;
    AttributeValue parameters;
    int32_t rows;
    std::vector<double> values;
  };
  std::vector<Case> cases;
  cases.push_back({"bytes", Bytes({250, 3}), 3, {250, 253, 0}});
  cases.push_back({"one byte", Bytes({7}), 2, {7, 7}});
  // The third value, 32766 + 2 = 32768, is one above the short range and wraps to -32768.
  cases.push_back({"shorts wrap", Shorts({32766, 1}), 3, {32766, 32767, -32768}});
  cases.push_back({"falling shorts", Shorts({-5, -3}), 3, {-5, -8, -11}});
  cases.push_back(
      {"longs wrap", Longs({2147483646, 1}), 3, {2147483646, 2147483647, -2147483648.0}});
  cases.push_back({"one long", Longs({7}), 3, {7, 7, 7}});
  cases.push_back({"floats", Floats({0.5f, 0.25f}), 4, {0.5, 0.75, 1.0, 1.25}});
  // 2^24 + 1 has no single-precision form: the sum rounds back to 2^24.
  cases.push_back(
      {"floats in single precision", Floats({16777216.0f, 1.0f}), 2, {16777216.0, 16777216.0}});
  cases.push_back({"doubles", Doubles({10.0, 0.5}), 4, {10.0, 10.5, 11.0, 11.5}});
  // The same numbers as in the float case, but a double can hold 16777217, so a detour through
  // float would show here.
  cases.push_back(
      {"doubles keep what floats lose", Doubles({16777216.0, 1.0}), 2, {16777216.0, 16777217.0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeValue out;
    ExpandParameters(c.parameters, c.rows, out);
    EXPECT_EQ(out.GetType(), c.parameters.GetType());
    std::vector<double> values;
    // Reading through double loses nothing, as it holds each value of the types in this table
    // exactly.
    for (int32_t i = 0; i < out.GetCount(); ++i) values.push_back(out.AsDouble(i));
    EXPECT_EQ(values, c.values);
  }
}

// Kept out of the table above because a double cannot hold INT64_MAX exactly; the elements are
// compared as 64-bit integers instead.
TEST_F(Expansion, SixtyFourBitIntegersWrap) {
  AttributeValue out;
  ExpandParameters(LongLongs({INT64_MAX - 1, 1}), 3, out);
  EXPECT_EQ(out.GetType(), DT_LONGLONG);
  EXPECT_EQ(ElementsOf<int64_t>(out), (std::vector<int64_t>{INT64_MAX - 1, INT64_MAX, INT64_MIN}));

  // The increment is 2^64 - 1, which in unsigned arithmetic acts as -1: 5, 4, 3.
  const std::vector<uint64_t> unsignedParameters = {5, 0xFFFFFFFFFFFFFFFFull};
  AttributeValue unsignedValue;
  unsignedValue.SetArray(DT_ULONGLONG, unsignedParameters.data(), 2);
  // The output still holds the signed result, so this also shows that both its type and its
  // elements are replaced.
  ExpandParameters(unsignedValue, 3, out);
  EXPECT_EQ(out.GetType(), DT_ULONGLONG);
  EXPECT_EQ(ElementsOf<uint64_t>(out), (std::vector<uint64_t>{5, 4, 3}));
}

TEST_F(Expansion, DatesStepBySeconds) {
  TimeStamp128 start;
  start.FromFields(2000, 1, 1, 0, 0, 0, 0.0);
  TimeStamp128 step;
  step.FromFields(0, 0, 0, 0, 0, 30, 0.0);  // a duration of 30 seconds
  AttributeValue out;
  ExpandParameters(Dates({start, step}), 3, out);
  ASSERT_EQ(out.GetType(), DT_DATE);
  const std::vector<TimeStamp128Da> stamps = ElementsOf<TimeStamp128Da>(out);
  ASSERT_EQ(stamps.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The step's 30 seconds are added once per row, giving offsets of 0, 30 and 60 from the start.
    EXPECT_EQ(stamps[i].seconds, start.seconds + 30 * i);
    EXPECT_EQ(stamps[i].fraction, 0u);
  }
  // A single date is a constant, so both rows carry the start itself.
  ExpandParameters(Dates({start}), 2, out);
  const std::vector<TimeStamp128Da> constant = ElementsOf<TimeStamp128Da>(out);
  ASSERT_EQ(constant.size(), 2u);
  EXPECT_EQ(constant[1].seconds, start.seconds);
}

TEST_F(Expansion, OtherTypesAreCopiedWithTheirOwnCount) {
  AttributeValue out;
  // The row count of 5 is ignored: texts have no arithmetic, and two go in and two come out.
  ExpandParameters(Texts({u"a", u"b"}), 5, out);
  EXPECT_EQ(TextsOf(out), (TextList{u"a", u"b"}));
  const std::vector<int8_t> signedBytes = {1, -2};
  AttributeValue sbytes;
  sbytes.SetArray(DT_SBYTE, signedBytes.data(), 2);
  // Signed bytes are copied as well, although they are numbers. An expansion to 4 rows would have
  // given 1, -1, -3, -5.
  ExpandParameters(sbytes, 4, out);
  EXPECT_EQ(out.GetType(), DT_SBYTE);
  EXPECT_EQ(ElementsOf<int8_t>(out), signedBytes);
}

// Numbers of different classes or signs are unequal, so zeros differ by sign and a quiet NaN
// equals another quiet NaN but not a signalling one.
TEST(DoublesEqual, SameClassAndWithinTheFirstNumbersEpsilon) {
  const double eps = std::numeric_limits<double>::epsilon();
  const double inf = std::numeric_limits<double>::infinity();
  const double quiet = std::numeric_limits<double>::quiet_NaN();
  const double signalling = std::numeric_limits<double>::signaling_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    double a;
    double b;
    bool equal;
  };
  // The tolerance scales with the first number: 1.0 admits a difference of eps but not of 2 * eps,
  // while the smallest denormal matches neither its double nor zero.
  const std::vector<Case> cases = {
      {0.0, 0.0, true},
      {-0.0, -0.0, true},
      {0.0, -0.0, false},
      {1.0, 1.0 + eps, true},
      {1.0, 1.0 + 2 * eps, false},
      {-1.0, -1.0, true},
      {1.0, -1.0, false},
      {inf, inf, true},
      {inf, -inf, false},
      {quiet, quiet, true},
      {quiet, signalling, false},
      {signalling, signalling, true},
      {tiny, tiny, true},
      {tiny, 2 * tiny, false},
      {tiny, 0.0, false},
      {1e300, 1e300 * (1 + eps), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoublesEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace rsx_1_0::test
