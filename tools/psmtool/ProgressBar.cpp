/*
 * Counts finished work and redraws a single terminal line when the share done, in permille,
 * changes. Advance does the counting and decides, Draw builds the whole line anew from the
 * counters and the clock, and Finish blanks it. The destructor calls Finish too, so the line also
 * disappears when an exception ends the work.
 */
#include "tools/psmtool/ProgressBar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace psmtool {

namespace {

// A steady clock, so that setting the system time cannot make the elapsed time jump.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "12.3 M values/s", "850 k values/s", "48.5 MB/s".
std::string Rate(double perSecond, const std::string& unit) {
  char text[64];
  const bool bytes = unit == "bytes";
  const char* name = bytes ? "B" : unit.c_str();
  const char* gap = bytes ? "" : " ";
  if (perSecond >= 1e6)
    std::snprintf(text, sizeof text, "%.1f M%s%s/s", perSecond / 1e6, gap, name);
  else if (perSecond >= 1e3)
    std::snprintf(text, sizeof text, "%.0f k%s%s/s", perSecond / 1e3, gap, name);
  else
    std::snprintf(text, sizeof text, "%.0f %s/s", perSecond, bytes ? "B" : unit.c_str());
  return text;
}

// "4 s", "2 min 5 s", "1 h 3 min".
std::string Duration(double seconds) {
  // Rounded up, so work that remains never reads "0 s": 0.2 gives "1 s" and 59.2 gives "1 min 0
  // s".
  const auto s = static_cast<long long>(std::ceil(seconds));
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, std::string label, uint64_t total, bool enabled,
                         std::string unit, std::function<double()> clock)
    : out_(out),
      label_(std::move(label)),
      total_(total),
      enabled_(enabled),
      unit_(std::move(unit)),
      clock_(clock ? std::move(clock) : std::function<double()>(SteadySeconds)) {
  start_ = clock_();
  if (enabled_) Draw(0);
}

ProgressBar::~ProgressBar() {
  Finish();
}

void ProgressBar::Advance(uint64_t n) {
  done_ += n;
  if (!enabled_) return;
  // Clamped because more may be reported than announced. Beyond 1000 permille the count of blanks
  // in Draw would turn negative. A total of zero counts as complete.
  const uint64_t done = std::min(done_, total_);
  const int permille = total_ ? static_cast<int>(done * 1000 / total_) : 1000;
  if (permille != shown_) Draw(permille);
}

void ProgressBar::Draw(int permille) {
  shown_ = permille;
  // 455 permille fill 455 * 30 / 1000 = 13 of the 30 places and read "45.5%".
  const int filled = permille * kWidth / 1000;
  std::string line = "\r" + label_ + " [";
  line.append(filled, '#');
  line.append(kWidth - filled, ' ');
  line += "] " + std::to_string(permille / 10) + "." + std::to_string(permille % 10) + "%";
  const double elapsed = clock_() - start_;
  if (elapsed >= kRateAfter && done_ > 0) {
    const double rate = static_cast<double>(done_) / elapsed;
    line += "  " + Rate(rate, unit_);
    if (done_ < total_)
      line += ", " + Duration(static_cast<double>(total_ - done_) / rate) + " left";
  }
  // A shorter line than the one before blanks out the rest of that one.
  const size_t length = line.size() - 1;
  // Lengths leave out the leading carriage return, which takes no column.
  if (length < lineLength_) line.append(lineLength_ - length, ' ');
  lineLength_ = std::max(lineLength_, length);
  out_ << line << std::flush;
}

void ProgressBar::Finish() {
  if (!enabled_) return;
  // Cleared first, so that a second call, such as the destructor's, writes nothing.
  enabled_ = false;
  out_ << '\r' << std::string(lineLength_, ' ') << '\r' << std::flush;
}

}  // namespace psmtool
