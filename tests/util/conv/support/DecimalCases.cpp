/*
 * Generates decimal texts that are hard to round and compares a conversion with strtod on them,
 * bit for bit. Next picks a value or raw digits for the kind, the helpers turn these into digits
 * and a decimal exponent, through printf's %e where they start from a binary value, and Notation
 * spells the result in a random style. CompareWithStrtod then hands each text to Convert and to
 * strtod. One random engine feeds every choice, so a text depends on all draws before it. Both
 * printf and strtod have to use '.' as the decimal point of the C locale, since SplitScientific
 * drops only that.
 */
#include "util/conv/support/DecimalCases.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "util/conv/DecimalToDouble.h"
#include "util/conv/INumericFormat.h"

namespace conv_test {

namespace {

struct DecimalDigits {
  bool negative = false;
  std::string digits;    // significant digits, the first one not '0'
  int64_t exponent = 0;  // value = d1.d2d3... * 10^exponent
};

// Splits the output of printf's %e into sign, digits and exponent.
DecimalDigits SplitScientific(const char* text) {
  DecimalDigits result;
  const char* p = text;
  if (*p == '-') {
    result.negative = true;
    ++p;
  }
  // Runs to the 'e' without looking for the end of the text, so it needs the complete output for a
  // finite value: "inf" and "nan" have no 'e'. "-1.25e-07" gives the digits 125 and the exponent
  // -7.
  for (; *p != 'e'; ++p) {
    if (*p != '.') result.digits.push_back(*p);
  }
  result.exponent = std::strtol(p + 1, nullptr, 10);
  return result;
}

// Adds +1 or -1 to the last digit, keeping the first digit non-zero.
void OffsetLastDigit(DecimalDigits& d, int offset) {
  if (offset == 0) return;
  std::string& s = d.digits;
  int i = static_cast<int>(s.size()) - 1;
  if (offset > 0) {
    // The carry turns trailing nines into zeros: 1299 becomes 1300. If it runs off the front, 999
    // becomes 1000, one digit longer, and the exponent rises by one because the point stays after
    // the first digit.
    for (; i >= 0 && s[i] == '9'; --i) s[i] = '0';
    if (i < 0) {
      s.insert(s.begin(), '1');
      ++d.exponent;
    } else {
      ++s[i];
    }
  } else {
    // The borrow is the mirror image: 1300 becomes 1299, while 100 becomes 099, which loses its
    // leading zero and leaves 99 with the exponent one lower.
    for (; i >= 0 && s[i] == '0'; --i) s[i] = '9';
    if (i >= 0) --s[i];
    if (s[0] == '0') {
      s.erase(s.begin());
      --d.exponent;
      // A single 1 lowered by one leaves no digit, and Notation needs at least one.
      if (s.empty()) s = "0";
    }
  }
}

}  // namespace

// There is no default label, so compilers that warn about unhandled enumerators can point here
// when a kind is added; "?" is left for values outside the enum.
const char* KindName(DecimalCaseKind kind) {
  switch (kind) {
    case DecimalCaseKind::RandomDigits:
      return "RandomDigits";
    case DecimalCaseKind::RandomDouble:
      return "RandomDouble";
    case DecimalCaseKind::NearHalfway:
      return "NearHalfway";
    case DecimalCaseKind::ExactTie:
      return "ExactTie";
    case DecimalCaseKind::PowerOfTwo:
      return "PowerOfTwo";
    case DecimalCaseKind::Subnormal:
      return "Subnormal";
    case DecimalCaseKind::OverflowEdge:
      return "OverflowEdge";
    case DecimalCaseKind::UnderflowEdge:
      return "UnderflowEdge";
    case DecimalCaseKind::LongDigits:
      return "LongDigits";
    case DecimalCaseKind::LongHalfway:
      return "LongHalfway";
  }
  return "?";
}

const char* PathName(ConversionPath path) {
  switch (path) {
    case ConversionPath::Narrow:
      return "Narrow";
    case ConversionPath::Wide:
      return "Wide";
    case ConversionPath::InPlace:
      return "InPlace";
    case ConversionPath::DecimalComma:
      return "DecimalComma";
    case ConversionPath::NarrowedFirst:
      return "NarrowedFirst";
    case ConversionPath::Bytes:
      return "Bytes";
  }
  return "?";
}

std::string DecimalCaseGenerator::Notation(bool negative, std::string_view digits,
                                           int64_t exponent) {
  std::string out;
  // strtod skips leading white space but its end pointer still counts it, so the compared read
  // length includes these characters.
  if (Uniform(0, 15) == 0) out += Uniform(0, 1) == 0 ? " " : "\t\n ";
  if (negative) {
    out += '-';
  } else if (Uniform(0, 7) == 0) {
    out += '+';
  }
  const int n = static_cast<int>(digits.size());
  const int style = Uniform(0, 3);
  // The range keeps the runs of zeros short. Outside it style 0 ends in the last branch below, as
  // style 2 does for a single digit.
  if (style == 0 && exponent >= -25 && exponent < 25) {
    // Fixed notation: leading zeros after the point, or trailing zeros before it.
    if (Uniform(0, 3) == 0) out += "00";
    if (exponent < 0) {
      out += "0.";
      // Digits 12 with exponent -3 take two zeros after the point: 0.0012.
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 >= n) {
      out += digits;
      // Digits 12 with exponent 3 need four places before the point, hence two zeros: 1200.
      out.append(static_cast<size_t>(exponent + 1 - n), '0');
      if (Uniform(0, 2) == 0) out += ".0";
    } else {
      out += digits.substr(0, static_cast<size_t>(exponent + 1));
      out += '.';
      out += digits.substr(static_cast<size_t>(exponent + 1));
    }
    return out;
  }
  int64_t written = exponent;
  if (style == 1) {
    // All digits before the point.
    out += digits;
    // Moving the point behind all n digits lowers the exponent by n - 1: 1234 with exponent 5
    // becomes 1234e2.
    written = exponent - (n - 1);
  } else if (style == 2 && n > 1) {
    // Point after a random digit.
    const int point = Uniform(1, n - 1);
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
    // With the point after two digits, 1234 with exponent 5 becomes 12.34e4.
    written = exponent - (point - 1);
  } else {
    out += digits.substr(0, 1);
    if (n > 1) {
      out += '.';
      out += digits.substr(1);
    }
  }
  char exponentText[32];
  const char* format = Uniform(0, 1) == 0 ? "e%s%lld" : "E%s%03lld";
  const char* sign = written < 0 ? "-" : (Uniform(0, 1) == 0 ? "+" : "");
  // Sign and magnitude are printed apart, so that %03lld pads the digits alone: -5 becomes E-005.
  std::snprintf(exponentText, sizeof exponentText, format, sign,
                static_cast<long long>(written < 0 ? -written : written));
  out += exponentText;
  return out;
}

std::string DecimalCaseGenerator::FromDouble(double value, int significantDigits) {
  char text[64];
  // %e prints one digit before the point, so the precision is one less than the digits wanted.
  std::snprintf(text, sizeof text, "%.*e", significantDigits - 1, value);
  const DecimalDigits d = SplitScientific(text);
  return Notation(d.negative, d.digits, d.exponent);
}

std::string DecimalCaseGenerator::FromLongDouble(long double value, int significantDigits,
                                                 int lastDigitOffset, std::string_view tail) {
  // The C library prints the exact decimal expansion, rounded to the digits asked for.
  char text[1024];
  std::snprintf(text, sizeof text, "%.*Le", significantDigits - 1, value);
  DecimalDigits d = SplitScientific(text);
  // The offset comes before the tail, so it changes the last printed digit and not the end of the
  // tail.
  OffsetLastDigit(d, lastDigitOffset);
  d.digits += tail;
  return Notation(d.negative, d.digits, d.exponent);
}

std::string DecimalCaseGenerator::Halfway(double value, int significantDigits, int lastDigitOffset,
                                          std::string_view tail) {
  // The long double holds the 54-bit halfway point exactly.
  const long double next = value == DBL_MAX
                               ? std::ldexp(1.0L, 1024)
                               : static_cast<long double>(std::nextafter(value, INFINITY));
  // The neighbour is the one towards +infinity, so for a negative value the point lies on the side
  // of zero. Above DBL_MAX there is no finite double; 2^1024 takes that place, as an infinite
  // neighbour would print without digits.
  const long double halfway = (static_cast<long double>(value) + next) / 2;
  return FromLongDouble(halfway, significantDigits, lastDigitOffset, tail);
}

std::string DecimalCaseGenerator::LongHalfway(bool negative) {
  // Any binade alike: a biased exponent from 0 (the subnormals, and zero, whose halfway point
  // above is half the smallest subnormal) to 2046.
  const uint64_t bits =
      (static_cast<uint64_t>(Uniform(0, 2046)) << 52) | (random_() & ((uint64_t{1} << 52) - 1));
  const double value = (negative ? -1.0 : 1.0) * std::bit_cast<double>(bits);
  // Short and long lengths have cases of their own, so 18 to 60 digits come up as often as the
  // much wider range from 61 to 800.
  switch (Uniform(0, 3)) {
    case 0:
      return Halfway(value, Uniform(18, 60), Uniform(-1, 1));
    case 1:
      return Halfway(value, Uniform(61, 800), Uniform(-1, 1));
    case 2: {
      // Every halfway point has at most 767 significant digits: at 800 it is exact, the tie
      // kept by zeros after it and broken by a last 1 far beyond.
      std::string tail(static_cast<size_t>(Uniform(1, 400)), '0');
      if (Uniform(0, 1) == 0) tail += '1';
      return Halfway(value, 800, 0, tail);
    }
    default:
      // Around the length of the longest halfway points: exact, or off by one in the last digit.
      return Halfway(value, Uniform(740, 800), Uniform(-1, 1));
  }
}

// A seed repeats its texts within one build. Another toolchain may give others, because
// uniform_int_distribution and the order in which call arguments are evaluated are left to the
// implementation.
std::string DecimalCaseGenerator::Next(DecimalCaseKind kind) {
  const bool negative = Uniform(0, 3) == 0;
  const double sign = negative ? -1.0 : 1.0;
  auto randomDouble = [&] {
    for (;;) {
      // Clearing the sign bit and drawing from the bit pattern makes all binades about equally
      // likely; infinities, NaNs and zero are drawn again.
      const double d = std::bit_cast<double>(random_() & 0x7FFFFFFFFFFFFFFFull);
      if (std::isfinite(d) && d != 0) return d;
    }
  };
  auto randomDigits = [&](int count) {
    std::string s(static_cast<size_t>(count), '0');
    for (char& c : s) c = static_cast<char>('0' + Uniform(0, 9));
    // The first digit is drawn again from 1 to 9, since Notation's exponent belongs to a non-zero
    // first digit. The count must be at least 1.
    s[0] = static_cast<char>('1' + Uniform(0, 8));
    return s;
  };
  switch (kind) {
    case DecimalCaseKind::RandomDigits:
      // The exponents reach past both ends of the double range, so some texts read as zero or
      // infinity.
      return Notation(negative, randomDigits(Uniform(1, 17)), Uniform(-345, 310));
    case DecimalCaseKind::RandomDouble:
      return FromDouble(sign * randomDouble(), Uniform(1, 17));
    case DecimalCaseKind::NearHalfway: {
      const double d = std::min(randomDouble(), DBL_MAX);
      return Halfway(sign * d, Uniform(0, 3) == 0 ? Uniform(10, 16) : 17, Uniform(-1, 1));
    }
    case DecimalCaseKind::ExactTie: {
      for (;;) {
        const uint64_t m = (uint64_t{1} << 52) | (random_() & ((uint64_t{1} << 52) - 1));
        // m has 53 bits, so 2m + 1 lies midway between the doubles 2m and 2m + 2; m = 2^52 gives
        // 9007199254740993. The shift scales all three alike and keeps the tie. Results from 10^17
        // on are drawn again, which leaves at most 17 digits.
        const uint64_t tie = (2 * m + 1) << Uniform(0, 3);
        if (tie >= 100000000000000000ull) continue;
        std::string s = std::to_string(tie);
        while (s.size() > 1 && s.back() == '0') s.pop_back();
        // The exponent comes from the unstripped number, because dropping trailing zeros must not
        // change the value.
        return Notation(negative, s, static_cast<int64_t>(std::to_string(tie).size()) - 1);
      }
    }
    case DecimalCaseKind::PowerOfTwo: {
      const double p = sign * std::ldexp(1.0, Uniform(-1074, 1023));
      const double around[] = {p, std::nextafter(p, 0.0), std::nextafter(p, sign * INFINITY)};
      const double d = around[Uniform(0, 2)];
      if (Uniform(0, 1) == 0) return FromDouble(d, Uniform(15, 17));
      // For a positive d these are the halfway points just above and just below it, as Halfway
      // looks upwards from the value it gets.
      return Halfway(Uniform(0, 1) == 0 ? d : std::nextafter(d, 0.0), 17, Uniform(-1, 1));
    }
    case DecimalCaseKind::Subnormal: {
      // The exponent field stays 0, and the lowest bit is set so that the value is never zero.
      const double d = sign * std::bit_cast<double>((random_() & ((uint64_t{1} << 52) - 1)) | 1);
      if (Uniform(0, 1) == 0) return FromDouble(d, Uniform(1, 17));
      return Halfway(d, Uniform(1, 17), Uniform(-1, 1));
    }
    case DecimalCaseKind::OverflowEdge:
      switch (Uniform(0, 3)) {
        case 0:
          return Halfway(sign * DBL_MAX, Uniform(14, 17), Uniform(-1, 1));
        case 1:
          // At 15 or 16 digits this rounds up beyond the overflow threshold, to
          // 1.797693134862316e308 for 16, and reads as infinity; 17 digits keep it finite.
          return FromDouble(sign * std::nextafter(DBL_MAX, 0.0), Uniform(15, 17));
        case 2:
          // The last three digits decide: 157 and 158 read as the largest double, 159 as infinity.
          return Notation(negative, "17976931348623" + randomDigits(3), 308);
        default:
          return Notation(negative, randomDigits(Uniform(1, 17)), Uniform(306, 309));
      }
    case DecimalCaseKind::UnderflowEdge:
      switch (Uniform(0, 3)) {
        case 0:
          return Halfway(sign * 0.0, Uniform(1, 17), Uniform(-1, 1));
        case 1:
          return Halfway(sign * std::nextafter(0.0, 1.0) * Uniform(1, 3), 17, Uniform(-1, 1));
        case 2:
          return Notation(negative, randomDigits(Uniform(1, 17)), Uniform(-327, -322));
        default:
          // Far below half the smallest subnormal, so the expected result is a zero that keeps its
          // sign.
          return Notation(negative, randomDigits(Uniform(1, 17)), Uniform(-343, -337));
      }
    case DecimalCaseKind::LongDigits:
      if (Uniform(0, 1) == 0) {
        return Notation(negative, randomDigits(Uniform(18, 40)), Uniform(-340, 308));
      }
      return Halfway(sign * randomDouble(), Uniform(18, 40), Uniform(-1, 1));
    case DecimalCaseKind::LongHalfway:
      return LongHalfway(negative);
  }
  return "0";
}

namespace {

struct FormatRelease {
  void operator()(hx::util::conv::INumericFormat* format) const { format->Release(); }
};

// The conversion of `text` on `path`; `read` receives the characters read, or -1 where the path
// does not tell.
double Convert(ConversionPath path, hx::util::conv::INumericFormat& format, const std::string& text,
               ptrdiff_t& read) {
  // The generated texts are plain ASCII, so each char widens to one UTF-16 unit.
  std::u16string units(text.begin(), text.end());
  read = -1;
  switch (path) {
    case ConversionPath::Narrow: {
      const char* end = nullptr;
      const double value = hx::util::conv::DecimalToDouble(text.c_str(), &end);
      read = end - text.c_str();
      return value;
    }
    case ConversionPath::Wide: {
      const char16_t* end = nullptr;
      const double value = hx::util::conv::DecimalToDouble(units.c_str(), &end);
      read = end - units.c_str();
      return value;
    }
    case ConversionPath::InPlace:
      break;
    case ConversionPath::DecimalComma:
      std::replace(units.begin(), units.end(), u'.', u',');
      break;
    case ConversionPath::NarrowedFirst:
      units += u'\u00B5';
      break;
    case ConversionPath::Bytes:
      return format.ToDoubleBytes(text.data(), static_cast<uint32_t>(text.size()));
  }
  return format.ToDouble(units.c_str(), static_cast<uint32_t>(units.size()));
}

}  // namespace

uint64_t CompareWithStrtod(DecimalCaseKind kind, ConversionPath path, uint64_t count, uint64_t seed,
                           std::vector<std::string>& firstMismatches) {
  const std::unique_ptr<hx::util::conv::INumericFormat, FormatRelease> format(
      hx::util::conv::CreateNumericFormat());
  // Convert writes commas on this path and relies on the separator set here.
  if (path == ConversionPath::DecimalComma) format->SetDecimalSeparator(u',');
  DecimalCaseGenerator generator(seed);
  uint64_t mismatches = 0;
  for (uint64_t n = 0; n < count; ++n) {
    const std::string text = generator.Next(kind);
    char* expectedEnd = nullptr;
    const double expected = std::strtod(text.c_str(), &expectedEnd);
    const ptrdiff_t expectedRead = expectedEnd - text.c_str();
    ptrdiff_t read = -1;
    const double got = Convert(path, *format, text, read);
    // Comparing bits tells -0.0 from 0.0, which == would not. A read of -1 means the path reports
    // no length.
    if (std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(expected) ||
        (read >= 0 && read != expectedRead)) {
      // The limit counts what the caller's vector already holds, while mismatches goes on
      // counting.
      if (firstMismatches.size() < 10) {
        char values[160];
        std::snprintf(values, sizeof values, ": got %.17g (read %td), expected %.17g (read %td)",
                      got, read, expected, expectedRead);
        firstMismatches.push_back(std::string(KindName(kind)) + " " + PathName(path) + " \"" +
                                  text + "\"" + values);
      }
      ++mismatches;
    }
  }
  return mismatches;
}

}  // namespace conv_test
