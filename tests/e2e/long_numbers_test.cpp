// Numbers written with more digits than a double needs, as other programs write exact decimals,
// read through the loaded library: data values and the X0 and Delta_X rows come back as the
// double nearest to the whole text (the C library's strtod being the reference), with a decimal
// point and with a decimal comma.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/support/ClientTest.h"

namespace psm::e2e {
namespace {

// Texts that a conversion limited to 17 digits or 60 characters reads as a neighbour of the
// right double, or as a value far off.
const std::vector<std::string> kValues = {
    "1.0192394256591796875e-05",  // exactly representable, one unit too low from 17 digits
    "9007199254740993.000000000000000000000000000000000000000000000000000000001",
    "0.1000000000000000055511151231257827021181583404541015625",  // the exact value of 0.1
    "1" + std::string(69, '0'),                                   // 70 digits
    "2" + std::string(64, '0') + "e-64",                          // exponent after 60 characters
    "-4.9406564584124654417656879286822137236505980e-324",
    "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319"
    "094181060791015625e-46",
};

// Above the tie between 2^53 and 2^53 + 2 by a digit far after the 17th; exactly representable.
const char kX0[] = "9007199254740993.00000000000000000000001";
const char kDeltaX[] = "1.0192394256591796875e-05";

double Strtod(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

uint64_t Bits(double value) {
  return std::bit_cast<uint64_t>(value);
}

std::string WithComma(std::string text) {
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

struct Notation {
  const char* name;
  bool decimalComma;
};

class LongNumbers : public ClientTest, public ::testing::WithParamInterface<Notation> {};

TEST_P(LongNumbers, ReadAsTheNearestDouble) {
  const bool comma = GetParam().decimalComma;
  auto written = [&](const std::string& text) { return comma ? WithComma(text) : text; };
  std::vector<std::string> lines = {"Plimsor Measurement|", "Writer_Version|0.92",
                                    "Reader_Version|1", "Separator|Tab"};
  if (comma) lines.push_back("Decimal_Separator|,");
  for (const char* line :
       {"Multi_Headings|Yes", "X_Columns|One", "Time_Pref|Relative", "Date|2024/03/05",
        "Time|14:07:09.250", "***End_of_Header***|", "", "Channels|1|", "Samples|7|",
        "Date|2024/03/05|", "Time|14:07:09.250|", "Y_Unit_Label|V|", "X_Dimension|Time|"}) {
    lines.emplace_back(line);
  }
  lines.push_back("X0|" + written(kX0) + "|");
  lines.push_back("Delta_X|" + written(kDeltaX) + "|");
  lines.emplace_back("***End_of_Header***");
  lines.emplace_back("X_Value|A|Comment");
  for (size_t i = 0; i < kValues.size(); ++i) {
    lines.push_back(std::to_string(i) + "|" + written(kValues[i]) + (i == 0 ? "|Run1" : "|"));
  }
  const std::string path = scratch_.File("long.psm");
  WriteBytes(path, PsmText(lines));

  const auto file = Client().Open(path);
  ASSERT_EQ(1u, file->Groups().size());
  ASSERT_EQ(1u, file->Groups()[0].channels.size());
  const host::ChannelInfo& channel = file->Groups()[0].channels[0];
  EXPECT_EQ(Bits(Strtod(kX0)), Bits(channel.x0));
  EXPECT_EQ(Bits(Strtod(kDeltaX)), Bits(channel.deltaX));
  const std::vector<double> values = file->ReadValues(0, 0, 0, kValues.size());
  ASSERT_EQ(kValues.size(), values.size());
  for (size_t i = 0; i < kValues.size(); ++i) {
    EXPECT_EQ(Bits(Strtod(kValues[i])), Bits(values[i])) << kValues[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, LongNumbers,
                         ::testing::Values(Notation{"DecimalPoint", false},
                                           Notation{"DecimalComma", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace psm::e2e
