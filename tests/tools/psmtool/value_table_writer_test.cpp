// Columns of values as TSV, CSV and JSON, read in blocks from a source.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/psmtool/CsvReader.h"
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/ValueTableWriter.h"

namespace psmtool {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Columns in memory; counts the reads so that the blocks can be checked.
class FakeColumns : public IColumnSource {
 public:
  struct Column {
    std::string name, unit;
    std::vector<double> values;
    XAxis axis = {};
  };
  explicit FakeColumns(std::vector<Column> columns) : columns_(std::move(columns)) {}

  size_t Columns() const override { return columns_.size(); }
  // Here and in the other accessors, at() throws on a column index out of range instead of reading
  // outside the vector.
  const std::string& Name(size_t c) const override { return columns_.at(c).name; }
  const std::string& Unit(size_t c) const override { return columns_.at(c).unit; }
  uint64_t Count(size_t c) const override { return columns_.at(c).values.size(); }
  XAxis Axis(size_t c) const override { return columns_.at(c).axis; }
  void Read(size_t c, uint64_t first, uint64_t count, std::vector<double>& out) override {
    const auto& v = columns_.at(c).values;
    // A short column must not be asked for rows once it has ended, even while longer columns go
    // on.
    EXPECT_LT(first, v.size()) << "read at or past the end";
    EXPECT_LE(count, ValueTableWriter::kBlockRows);
    largestRead = std::max(largestRead, count);
    ++reads;
    // Replaces what out held and stops at the column's end: four values read from 1 with a count
    // of 100 give three.
    out.assign(v.begin() + first, v.begin() + std::min<uint64_t>(v.size(), first + count));
  }

  uint64_t largestRead = 0;
  int reads = 0;

 private:
  std::vector<Column> columns_;
};

// Columns of 4, 2 and 3 values, so rows run past the end of the shorter ones. The names hold a
// comma, quotes and a tab, which the formats treat differently, and the values include NaN,
// infinity and negative zero.
FakeColumns Sample() {
  return FakeColumns({{"A", "V", {1.5, kNaN, 0.1, -2}},
                      {"B, \"quoted\"", "", {1e20, -0.0}},
                      {"T\tab", "s", {HUGE_VAL, 3, 4}}});
}

std::string Delimited(IColumnSource& source, TextFormat format, RowRange range = {}) {
  std::ostringstream out;
  ValueTableWriter(source).WriteDelimited(out, format, range);
  return out.str();
}

TEST(ValueTableWriter, Tsv) {
  auto s = Sample();
  // A tab separates fields here, so the one in the third name becomes a space, while comma and
  // quotes stay as they are. NaN and cells past a column's end both give an empty field, and the
  // separators are kept: the last row is -2 and two tabs.
  EXPECT_EQ(Delimited(s, TextFormat::kTsv),
            "A\tB, \"quoted\"\tT ab\n"
            "1.5\t1e+20\tinf\n"
            "\t-0\t3\n"
            "0.1\t\t4\n"
            "-2\t\t\n");
}

TEST(ValueTableWriter, CsvQuotesNamesAndLeavesNaNEmpty) {
  auto s = Sample();
  // The second name is enclosed in quotes for its comma and quotes, with the inner quotes doubled.
  // The tab needs no quoting in CSV.
  EXPECT_EQ(Delimited(s, TextFormat::kCsv),
            "A,\"B, \"\"quoted\"\"\",T\tab\n"
            "1.5,1e+20,inf\n"
            ",-0,3\n"
            "0.1,,4\n"
            "-2,,\n");
}

TEST(ValueTableWriter, Ranges) {
  // A range is a first row, counted from 0, and a number of rows; without a number it runs to the
  // end of the longest column. {3, 100} is cut to the one row left, and a start past the end
  // leaves just the heading.
  const struct {
    RowRange range;
    const char* rows;
  } cases[] = {
      {{1, 2}, "\t-0\t3\n0.1\t\t4\n"},
      {{2, std::nullopt}, "0.1\t\t4\n-2\t\t\n"},
      {{3, 100}, "-2\t\t\n"},
      {{4, std::nullopt}, ""},
      {{0, 0}, ""},
      {{9, 1}, ""},
  };
  for (const auto& c : cases) {
    auto s = Sample();
    EXPECT_EQ(Delimited(s, TextFormat::kTsv, c.range),
              "A\tB, \"quoted\"\tT ab\n" + std::string(c.rows))
        << c.range.first;
  }
}

TEST(ValueTableWriter, ValuesInCountsWhatTheRangeCovers) {
  auto s = Sample();
  EXPECT_EQ(ValueTableWriter::ValuesIn(s, {}), 9u);
  // Rows 1 and 2 hold two values of A, one of B and two of the third column. The NaN in A counts
  // as a value.
  EXPECT_EQ(ValueTableWriter::ValuesIn(s, {1, 2}), 5u);
  EXPECT_EQ(ValueTableWriter::ValuesIn(s, {3, std::nullopt}), 1u);
  EXPECT_EQ(ValueTableWriter::ValuesIn(s, {7, 2}), 0u);
}

TEST(ValueTableWriter, OneColumnOfNaNStaysARowInCsv) {
  FakeColumns s({{"only", "", {1, kNaN, 2}}});
  // An unquoted NaN would leave a blank line here, so the empty field is written as a pair of
  // quotes.
  EXPECT_EQ(Delimited(s, TextFormat::kCsv), "only\n1\n\"\"\n2\n");
}

// Longer than a block: read in blocks, and the CSV reads back value for
// value, the shorter column padded with empty fields.
TEST(ValueTableWriter, CsvOfSeveralBlocksReadsBack) {
  // Two full blocks and 17 rows more, so the longer column ends in a partly filled block.
  const size_t n = ValueTableWriter::kBlockRows * 2 + 17;
  std::vector<double> a(n), b(n / 3);
  for (size_t i = 0; i < n; ++i) a[i] = i % 1000 == 0 ? kNaN : std::sin(i * 0.001) * 1e3;
  for (size_t i = 0; i < b.size(); ++i) b[i] = 1.0 / (i + 1);
  FakeColumns s({{"a", "", a}, {"b", "", b}});
  const std::string text = Delimited(s, TextFormat::kCsv);
  EXPECT_EQ(s.largestRead, ValueTableWriter::kBlockRows);
  // Three reads for a: two whole blocks and the last 17 rows. The other column, a third as long,
  // fits in one block and is not read again after it.
  EXPECT_EQ(s.reads, 3 + 1);

  std::istringstream in(text);
  CsvReader reader(in);
  std::vector<std::string> fields;
  ASSERT_TRUE(reader.Next(fields));
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b"}));
  for (size_t i = 0; i < n; ++i) {
    ASSERT_TRUE(reader.Next(fields));
    ASSERT_EQ(fields.size(), 2u);
    // NaN equals nothing, itself included, so it is checked by its empty field. The other values
    // are compared exactly: the text must read back to the same double.
    if (std::isnan(a[i]))
      ASSERT_EQ(fields[0], "");
    else
      ASSERT_EQ(ParseNumber(fields[0]), a[i]) << i;
    if (i < b.size())
      ASSERT_EQ(ParseNumber(fields[1]), b[i]) << i;
    else
      ASSERT_EQ(fields[1], "");
  }
  // No extra row may follow the last line end.
  EXPECT_FALSE(reader.Next(fields));
}

TEST(ValueTableWriter, Json) {
  auto s = Sample();
  std::ostringstream out;
  ValueTableWriter(s).WriteJson(out, {"f.psm", "Run \"1\""}, {1, 2});
  const auto doc = nlohmann::json::parse(out.str());
  EXPECT_EQ(doc["file"], "f.psm");
  EXPECT_EQ(doc["group"], "Run \"1\"");
  EXPECT_EQ(doc["first"], 1);
  ASSERT_EQ(doc["channels"].size(), 3u);
  EXPECT_EQ(doc["channels"][0]["name"], "A");
  EXPECT_EQ(doc["channels"][0]["unit"], "V");
  // JSON has no NaN, so null takes its place.
  EXPECT_EQ(doc["channels"][0]["values"], nlohmann::json::parse("[null, 0.1]"));
  EXPECT_EQ(doc["channels"][1]["name"], "B, \"quoted\"");
  // Unlike the delimited formats, a short column is not padded: its array just ends, here after
  // the one value in rows 1 and 2.
  EXPECT_EQ(doc["channels"][1]["values"].size(), 1u);
  EXPECT_EQ(doc["channels"][2]["name"], "T\tab");
  EXPECT_EQ(doc["channels"][2]["values"], nlohmann::json::parse("[3, 4]"));
  // Numbers are the shortest texts, as in the other formats.
  EXPECT_NE(out.str().find("[null,0.1]"), std::string::npos);
  // Checked in the text because a parsed -0 compares equal to 0.
  EXPECT_NE(out.str().find("\"values\":[-0]"), std::string::npos);
}

TEST(ValueTableWriter, JsonOfInvalidUtf8NamesStaysValid) {
  FakeColumns s({{"bad \xB0", "\xFF", {HUGE_VAL}}});
  std::ostringstream out;
  ValueTableWriter(s).WriteJson(out, {"f", "g"}, {});
  const auto doc = nlohmann::json::parse(out.str());
  EXPECT_EQ(doc["channels"][0]["name"], "bad \xEF\xBF\xBD");
  // Infinity has no JSON number either and becomes null, whereas the delimited formats write inf.
  EXPECT_EQ(doc["channels"][0]["values"], nlohmann::json::parse("[null]"));
}

// Without a start argument the axis allows relative times but not absolute ones, which the test of
// refused tables relies on.
XAxis Axis(double x0, double dx, std::string unit = "s", psm::host::DateTime start = {}) {
  XAxis a;
  a.present = true;
  a.x0 = x0;
  a.deltaX = dx;
  a.name = "Time";
  a.unit = std::move(unit);
  a.start = start;
  return a;
}

// The day is fixed, so two results differ by their time of day alone.
psm::host::DateTime Date(int hour, int minute, int second, double fraction) {
  psm::host::DateTime t;
  t.year = 2024, t.month = 3, t.day = 5, t.hour = hour, t.minute = minute, t.second = second;
  t.fraction = fraction;
  t.valid = true;
  return t;
}

// A time column before the channels of each X axis, or one for all with
// --align: rows hold values at the same X only.
TEST(ValueTableWriter, TimeColumns) {
  const auto start = Date(14, 7, 9, 0.25);
  // Relative time is x0 plus row times deltaX: with x0 5 and deltaX 2, row 1 is at 7. An offset is
  // scaled by its unit before it is added to the start: 250 ms after 09.250 is 09.500. When
  // aligned, A at 0, 1, 2 and B at 1, 3 give rows at 0, 1, 2 and 3. The range then counts these
  // merged rows, so {1, nullopt} drops the row at 09.250 and keeps the one at 10.250 that both
  // channels share.
  const struct {
    const char* what;
    std::vector<FakeColumns::Column> columns;
    TableOptions options;
    RowRange range;
    const char* csv;
  } cases[] = {
      {"one axis, one time column",
       {{"A", "V", {1, 2}, Axis(0, 0.001)}, {"B", "V", {3, kNaN}, Axis(0, 0.001)}},
       {TimeMode::kRelative},
       {},
       "Time [s],A,B\n0,1,3\n0.001,2,\n"},
      {"two axes, each its own time column",
       {{"D", "mm", {1, 2, 3}, Axis(0, 0.1)}, {"F", "N", {5, 6}, Axis(10, 0.5)}},
       {TimeMode::kRelative},
       {},
       "Time [s],D,Time [s] (F),F\n0,1,10,5\n0.1,2,10.5,6\n0.2,3,,\n"},
      {"a range starts the time at its first row",
       {{"D", "", {1, 2, 3}, Axis(5, 2, "")}},
       {TimeMode::kRelative},
       {1, 1},
       "Time,D\n7,2\n"},
      {"channels of one axis go together, in the order of their axes",
       {{"A", "", {1}, Axis(0, 1)}, {"B", "", {2}, Axis(1, 1)}, {"C", "", {3}, Axis(0, 1)}},
       {TimeMode::kRelative},
       {},
       "Time [s],A,C,Time [s] (B),B\n0,1,3,1,2\n"},
      {"absolute times from the start time, in milliseconds",
       {{"A", "", {1, 2, 3}, Axis(0, 0.5, "s", start)}, {"B", "", {4}, Axis(250, 1, "ms", start)}},
       {TimeMode::kAbsolute},
       {},
       "Time,A,Time (B),B\n2024-03-05T14:07:09.250,1,2024-03-05T14:07:09.500,4\n"
       "2024-03-05T14:07:09.750,2,,\n2024-03-05T14:07:10.250,3,,\n"},
      {"aligned: a row at every X of any channel",
       {{"A", "", {1, 2, 3}, Axis(0, 1)}, {"B", "", {5, 6}, Axis(1, 2)}},
       {TimeMode::kRelative, true},
       {},
       "Time [s],A,B\n0,1,\n1,2,5\n2,3,\n3,,6\n"},
      {"aligned absolute times over different start times",
       {{"A", "", {1, 2}, Axis(0, 1, "s", start)},
        {"B", "", {7}, Axis(0, 1, "s", Date(14, 7, 10, 0.25))}},
       {TimeMode::kAbsolute, true},
       {1, std::nullopt},
       "Time,A,B\n2024-03-05T14:07:10.250,2,7\n"},
      {"a units row under the names",
       {{"A", "V", {1}, Axis(0, 1)}},
       {TimeMode::kRelative, false, true},
       {},
       "Time [s],A\ns,V\n0,1\n"},
      {"no time column",
       {{"A", "", {1}, Axis(0, 1)}, {"B", "", {2}, Axis(3, 1)}},
       {TimeMode::kNone},
       {},
       "A,B\n1,2\n"},
  };
  for (const auto& c : cases) {
    FakeColumns s(c.columns);
    std::ostringstream out;
    ValueTableWriter(s, nullptr, c.options).WriteDelimited(out, TextFormat::kCsv, c.range);
    EXPECT_EQ(out.str(), c.csv) << c.what;
  }
}

TEST(ValueTableWriter, TimeColumnsThatCannotBeMadeAreRefused) {
  // Each case has a single reason to be refused: the first has a start but a unit of length, the
  // second a unit of time but no start, and the third asks for relative times, which need no
  // start, on two units.
  const struct {
    const char* what;
    std::vector<FakeColumns::Column> columns;
    TableOptions options;
  } cases[] = {
      {"absolute times of an X that is not time",
       {{"A", "", {1}, Axis(0, 1, "m", Date(1, 0, 0, 0))}},
       {TimeMode::kAbsolute}},
      {"absolute times without a start", {{"A", "", {1}, Axis(0, 1)}}, {TimeMode::kAbsolute}},
      {"aligning different X units",
       {{"A", "", {1}, Axis(0, 1, "s")}, {"B", "", {1}, Axis(0, 1, "m")}},
       {TimeMode::kRelative, true}},
  };
  for (const auto& c : cases) {
    FakeColumns s(c.columns);
    // The constructor itself must throw, so a refused table has written nothing.
    EXPECT_THROW(ValueTableWriter(s, nullptr, c.options), SelectionError) << c.what;
  }
}

TEST(ValueTableWriter, JsonCarriesTheXAxis) {
  // -5 and 0.125 are exact in binary, so they can be compared for equality after the trip through
  // text.
  FakeColumns s({{"A", "V", {1}, Axis(-5, 0.125, "s", Date(14, 7, 9, 0.25))}});
  std::ostringstream out;
  ValueTableWriter(s).WriteJson(out, {"f", "g"}, {});
  // Copies the channel out, as the parsed document is a temporary that ends with this statement.
  const auto ch = nlohmann::json::parse(out.str())["channels"][0];
  EXPECT_EQ(ch["x0"], -5);
  EXPECT_EQ(ch["deltaX"], 0.125);
  EXPECT_EQ(ch["xName"], "Time");
  EXPECT_EQ(ch["xUnit"], "s");
  // The start is written as given, not moved by x0, which would make it 14:07:04.250.
  EXPECT_EQ(ch["startTime"], "2024-03-05T14:07:09.250");
}

}  // namespace
}  // namespace psmtool
