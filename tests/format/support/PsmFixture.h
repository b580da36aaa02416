// Files for the measurement file model's tests. Each test gets a fresh data
// folder; for the whole program TMPDIR reads as a private folder (through the
// system-call table) that must be empty after every test, so that spill files
// of the output stream cannot be left behind unnoticed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "DataCache/Errors.h"
#include "format/IDataChannel.h"
#include "hx/dsc/StringBase.h"
#include "util/conv/TimeStamp.h"

namespace hx::test {

class PsmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Path(const std::string& name) const { return data_ / name; }
  dsc::WString WidePath(const std::string& name) const;
  // Writes the bytes as the file `name` and returns its wide path.
  dsc::WString Put(const std::string& name, std::string_view bytes) const;

  static void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
  static std::string ReadBytes(const std::filesystem::path& path);

 private:
  std::filesystem::path data_;
};

// Lines written with "\n" and fields with "\t", as the file holds them with
// CR LF line ends.
std::string Crlf(std::string_view text);

dsc::WString W(std::string_view ascii);
std::string Narrow(const dsc::WString& text);

// The bare host code the action throws; 0 when it throws nothing. Any other
// exception fails the test.
template <class Action>
uint32_t ThrownCode(Action&& action) {
  try {
    action();
  } catch (DataCache::cErrCodeDa code) {
    return code;
  } catch (...) {
    ADD_FAILURE() << "an exception other than a host code";
    return 0xFFFFFFFFu;
  }
  return 0;
}

util::conv::TimeStamp Stamp(int32_t year, int32_t month, int32_t day, int32_t hour = 0,
                            int32_t minute = 0, int32_t second = 0, double fraction = 0.0);

// Everything a channel tells, for comparing two channels.
struct ChannelSnapshot {
  uint32_t kind = 0;
  uint32_t dataType = 0;
  std::string name, unit, xDimension, xUnit;
  util::conv::TimeStamp date;
  double x0 = 0.0, deltaX = 0.0;
  uint32_t samples = 0;
  std::vector<double> values;
};
ChannelSnapshot Snapshot(IDataChannel& channel);
// All values of the channel in one read.
std::vector<double> ReadAll(IDataChannel& channel);

// Bitwise equality for numbers, any NaN for NaN.
::testing::AssertionResult SameValues(const std::vector<double>& expected,
                                      const std::vector<double>& actual);

}  // namespace hx::test

namespace hx::util::conv {
// Readable time stamps in failure messages (found by argument lookup).
void PrintTo(const TimeStamp& time, std::ostream* out);
}  // namespace hx::util::conv
