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
  LongHalfway,    // 18 to 800 significant digits (some with a tail beyond) at or within a unit
                  // of the last digit of a halfway point, in any binade, subnormals included
};

inline constexpr DecimalCaseKind kAllDecimalCaseKinds[] = {
    DecimalCaseKind::RandomDigits, DecimalCaseKind::RandomDouble,  DecimalCaseKind::NearHalfway,
    DecimalCaseKind::ExactTie,     DecimalCaseKind::PowerOfTwo,    DecimalCaseKind::Subnormal,
    DecimalCaseKind::OverflowEdge, DecimalCaseKind::UnderflowEdge, DecimalCaseKind::LongDigits,
    DecimalCaseKind::LongHalfway};

// The ways a text reaches the conversion: DecimalToDouble of the narrow or the UTF-16 text
// (the end is compared too), or the numeric format's ToDouble of the UTF-16 text read in place,
// with the decimal comma (every '.' written as ','), narrowed first (a unit from 0x80 on
// follows the number, so the in-place read gives way), or ToDoubleBytes of the narrow text.
enum class ConversionPath { Narrow, Wide, InPlace, DecimalComma, NarrowedFirst, Bytes };

inline constexpr ConversionPath kAllConversionPaths[] = {
    ConversionPath::Narrow,       ConversionPath::Wide,          ConversionPath::InPlace,
    ConversionPath::DecimalComma, ConversionPath::NarrowedFirst, ConversionPath::Bytes};

const char* PathName(ConversionPath path);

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
  std::string FromLongDouble(long double value, int significantDigits, int lastDigitOffset,
                             std::string_view tail = {});
  std::string Halfway(double value, int significantDigits, int lastDigitOffset,
                      std::string_view tail = {});
  std::string LongHalfway(bool negative);
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::mt19937_64 random_;
};

// Compares the conversion on one path with the C library's strtod of the whole text, bit for
// bit, on `count` generated texts of one kind; returns the number of mismatches and keeps the
// first few of them as "text: got ... expected ...".
uint64_t CompareWithStrtod(DecimalCaseKind kind, ConversionPath path, uint64_t count, uint64_t seed,
                           std::vector<std::string>& firstMismatches);

}  // namespace conv_test
