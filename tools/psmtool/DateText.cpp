/*
 * Reads a date and optional time strictly from left to right with one cursor, `at`, which the
 * helpers move only when they succeed. The text may end after the date, the minutes, the seconds
 * or the fraction; each of these ends returns what has been filled in so far, and text left over
 * is refused.
 */
#include "tools/psmtool/DateText.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "tools/psmtool/NumberText.h"

namespace psmtool {

namespace {

// Exactly `digits` decimal digits at `at`, moved past.
std::optional<int32_t> Digits(std::string_view text, size_t& at, size_t digits) {
  // `at` never passes the end of the text, so this unsigned subtraction cannot wrap.
  if (text.size() - at < digits) return std::nullopt;
  int32_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += digits;
  return value;
}

bool Take(std::string_view text, size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::optional<psm::host::DateTime> ParseDateTime(std::string_view text) {
  psm::host::DateTime t;
  size_t at = 0;
  const auto year = Digits(text, at, 4);
  if (!year || !Take(text, at, '-')) return std::nullopt;
  const auto month = Digits(text, at, 2);
  if (!month || !Take(text, at, '-')) return std::nullopt;
  const auto day = Digits(text, at, 2);
  if (!day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // ok() refuses days such as 2023-02-29, but it accepts year 0, hence the separate test.
  if (*year < 1 || !date.ok()) return std::nullopt;
  t.year = *year;
  t.month = *month;
  t.day = *day;
  t.valid = true;
  if (at == text.size()) return t;

  // A failed Take leaves `at` in place, so 'T' is tried at the same position as the space.
  if (!Take(text, at, ' ') && !Take(text, at, 'T')) return std::nullopt;
  const auto hour = Digits(text, at, 2);
  if (!hour || *hour > 23 || !Take(text, at, ':')) return std::nullopt;
  const auto minute = Digits(text, at, 2);
  if (!minute || *minute > 59) return std::nullopt;
  t.hour = *hour;
  t.minute = *minute;
  if (at == text.size()) return t;

  if (!Take(text, at, ':')) return std::nullopt;
  const auto second = Digits(text, at, 2);
  if (!second || *second > 59) return std::nullopt;
  t.second = *second;
  if (at == text.size()) return t;

  if (!Take(text, at, '.') || at == text.size()) return std::nullopt;
  const std::string_view digits = text.substr(at);
  // Signs and exponents stop here: "5e3" would otherwise be read as part of a number.
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Rounded once, as a number; nines only may round up to 1, the end of
  // the same second.
  t.fraction = std::min(*ParseNumber("0." + std::string(digits)), 0.9999999999999999);
  return t;
}

}  // namespace psmtool
