// A one-line progress bar for long reads and writes, redrawn in place with a
// carriage return, and only when what it shows changes: what it does (with
// the file's name), the share done, and once a moment has passed the rate
// and the time left.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace psmtool {

class ProgressBar {
 public:
  // Operations on more values than this show a bar (on a terminal).
  static constexpr uint64_t kThreshold = 3'000'000;
  static bool Wanted(uint64_t total, bool terminal) { return terminal && total > kThreshold; }

  // Draws nothing at all unless `enabled`. `unit` names what is counted
  // ("values", "bytes"); `clock` gives seconds (default: a steady clock).
  ProgressBar(std::ostream& out, std::string label, uint64_t total, bool enabled,
              std::string unit = "values", std::function<double()> clock = {});
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Advance(uint64_t n);
  // Clears the line; later calls draw nothing.
  void Finish();

 private:
  void Draw(int permille);

  static constexpr int kWidth = 30;
  // The rate is shown once this many seconds have passed.
  static constexpr double kRateAfter = 0.5;
  std::ostream& out_;
  std::string label_;
  uint64_t total_;
  uint64_t done_ = 0;
  bool enabled_;
  int shown_ = -1;  // permille last drawn
  size_t lineLength_ = 0;
  std::string unit_;
  std::function<double()> clock_;
  double start_ = 0;
};

}  // namespace psmtool
