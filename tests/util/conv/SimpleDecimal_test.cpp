// The eight-at-a-time digit reading of ReadSimpleDecimal against one digit after the other.
#include "util/conv/SimpleDecimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace hx::util::conv {
namespace {

struct Digits {
  uint32_t count = 0;
  uint64_t value = 0;
};

Digits OneByOne(const uint8_t (&bytes)[8]) {
  Digits digits;
  while (digits.count < 8 && bytes[digits.count] >= '0' && bytes[digits.count] <= '9') {
    digits.value = digits.value * 10 + (bytes[digits.count++] - '0');
  }
  return digits;
}

void ExpectLikeOneByOne(const uint8_t (&bytes)[8]) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  uint64_t value = 0;
  const uint32_t count = detail::LeadingDigits(word, value);
  const Digits expected = OneByOne(bytes);
  ASSERT_EQ(count, expected.count) << std::string(bytes, bytes + 8);
  ASSERT_EQ(value, expected.value) << std::string(bytes, bytes + 8);
}

TEST(SimpleDecimal, LeadingDigitsAreThoseReadOneByOne) {
  // Every byte value at every place after digits (the borrows and carries of the bytes
  // above the first non-digit must not matter), then random words mostly of digits.
  for (int place = 0; place < 8; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      uint8_t bytes[8] = {'9', '0', '8', '1', '7', '2', '6', '3'};
      bytes[place] = static_cast<uint8_t>(byte);
      ExpectLikeOneByOne(bytes);
    }
  }
  std::mt19937_64 random(20261226);
  for (int n = 0; n < 2000000; ++n) {
    const uint64_t bits = random();
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
      const uint8_t b = static_cast<uint8_t>(bits >> (8 * i));
      bytes[i] = b < 200 ? static_cast<uint8_t>('0' + b % 10) : b;
    }
    ExpectLikeOneByOne(bytes);
  }
}

TEST(SimpleDecimal, ReadsTheSameNumberWhetherDigitsStandForThemselvesOrNot) {
  // The same table but for the mark: the byte loop alone, then eight at a time.
  uint8_t table[kDigitsAsTheyAre + 1];
  for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<uint8_t>(byte);
  const char* const texts[] = {"0",
                               "-7",
                               "12345678",
                               "123456789",
                               "-58025.4455",
                               "+1.25\t3",
                               "0.000000000001",
                               "1234567890123456789",
                               "12345678901234567890",
                               "9.\r\n",
                               ".5x",
                               "87654321.12345678;"};
  for (const char* text : texts) {
    const auto* begin = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = begin + std::strlen(text);
    SimpleDecimal slow;
    SimpleDecimal fast;
    table[kDigitsAsTheyAre] = 0;
    const bool slowRead = ReadSimpleDecimal(begin, end, table, slow);
    table[kDigitsAsTheyAre] = 1;
    const bool fastRead = ReadSimpleDecimal(begin, end, table, fast);
    ASSERT_EQ(fastRead, slowRead) << text;
    if (!slowRead) continue;
    EXPECT_EQ(fast.value, slow.value) << text;
    EXPECT_EQ(fast.stop, slow.stop) << text;
    EXPECT_EQ(fast.point, slow.point) << text;
    EXPECT_EQ(fast.wholeDigits, slow.wholeDigits) << text;
  }
}

}  // namespace
}  // namespace hx::util::conv
