#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace conv_test {

// Kinds of number texts that stress a decimal-to-double conversion.
enum class DecimalCaseKind {
  RandomDigits,   // 1 to 17 random digits, random exponent across the whole double range
  RandomDouble,   // a random finite double printed with 1 to 17 digits
  NearHalfway,    // within a unit of the 17th digit of a point halfway between two doubles
  ExactTie,       // an integer exactly halfway between two doubles
  PowerOfTwo,     // a power of two, its neighbours and the halfway points around them
  Subnormal,      // subnormal values and their halfway points
  OverflowEdge,   // around the largest double and the exponent limit 308
  UnderflowEdge,  // around half the smallest subnormal and the exponent limit -340
  LongDigits,     // 18 to 40 significant digits, random or near a halfway point
};

inline constexpr DecimalCaseKind kAllDecimalCaseKinds[] = {
    DecimalCaseKind::RandomDigits, DecimalCaseKind::RandomDouble,  DecimalCaseKind::NearHalfway,
    DecimalCaseKind::ExactTie,     DecimalCaseKind::PowerOfTwo,    DecimalCaseKind::Subnormal,
    DecimalCaseKind::OverflowEdge, DecimalCaseKind::UnderflowEdge, DecimalCaseKind::LongDigits};

const char* KindName(DecimalCaseKind kind);

// Deterministic generator of number texts; the notation (fixed or with exponent, sign, leading
// zeros, exponent spelling) varies at random, always in a form the C library reads alike.
class DecimalCaseGenerator {
 public:
  explicit DecimalCaseGenerator(uint64_t seed) : random_(seed) {}
  std::string Next(DecimalCaseKind kind);

 private:
  std::string Notation(bool negative, std::string_view digits, int64_t pointExponent);
  std::string FromDouble(double value, int significantDigits);
  std::string FromLongDouble(long double value, int significantDigits, int lastDigitOffset);
  std::string Halfway(double value, int significantDigits, int lastDigitOffset);
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::mt19937_64 random_;
};

// The text with every significant digit after the first `keep` ones dropped (integer digits
// become '0'), which is what a conversion limited to `keep` digits reads.
std::string CutToSignificantDigits(std::string_view text, int keep);

// Compares DecimalToDouble with strtod (of the text cut to 17 significant digits) bit for bit
// on `count` generated texts of one kind; returns the number of mismatches and keeps the first
// few of them as "text: got ... expected ...".
uint64_t CompareWithStrtod(DecimalCaseKind kind, uint64_t count, uint64_t seed,
                           std::vector<std::string>& firstMismatches);

}  // namespace conv_test
