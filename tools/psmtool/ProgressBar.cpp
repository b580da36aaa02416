#include "tools/psmtool/ProgressBar.h"

#include <algorithm>

namespace psmtool {

ProgressBar::ProgressBar(std::ostream& out, std::string label, uint64_t total, bool enabled)
    : out_(out), label_(std::move(label)), total_(total), enabled_(enabled) {
  if (enabled_) Draw(0);
}

ProgressBar::~ProgressBar() {
  Finish();
}

void ProgressBar::Advance(uint64_t n) {
  done_ += n;
  if (!enabled_) return;
  const uint64_t done = std::min(done_, total_);
  const int permille = total_ ? static_cast<int>(done * 1000 / total_) : 1000;
  if (permille != shown_) Draw(permille);
}

void ProgressBar::Draw(int permille) {
  shown_ = permille;
  const int filled = permille * kWidth / 1000;
  std::string line = "\r" + label_ + " [";
  line.append(filled, '#');
  line.append(kWidth - filled, ' ');
  line += "] " + std::to_string(permille / 10) + "." + std::to_string(permille % 10) + "%";
  lineLength_ = line.size() - 1;
  out_ << line << std::flush;
}

void ProgressBar::Finish() {
  if (!enabled_) return;
  enabled_ = false;
  out_ << '\r' << std::string(lineLength_, ' ') << '\r' << std::flush;
}

}  // namespace psmtool
