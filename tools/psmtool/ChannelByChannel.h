// Reads the channels of a file one after the other within bounded memory.
// While a file is open the plug-in keeps what it has learnt of it (where
// lines begin, values read), which for a large file grows with every
// channel read; so for a file above kReopenBytes each channel is read
// through an opening of its own, closed when the next channel starts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/Client.h"
#include "tools/psmtool/IValueSink.h"

namespace psmtool {

class ProgressBar;
class ToolContext;

class ChannelByChannel {
 public:
  static constexpr uint64_t kReopenBytes = 64ull << 20;

  // `listing` is the open file whose groups and channels are read.
  ChannelByChannel(ToolContext& context, std::string path, psm::host::Measurement& listing);
  ~ChannelByChannel();

  // Every value of a channel into `sink`, in chunks.
  void ReadAll(size_t group, size_t channel, IValueSink& sink, ProgressBar* progress);
  // Up to `count` values of a channel from `first`.
  std::vector<double> ReadValues(size_t group, size_t channel, uint64_t first, uint64_t count);

 private:
  psm::host::Measurement& For(size_t group, size_t channel);

  ToolContext& context_;
  std::string path_;
  psm::host::Measurement& listing_;
  bool reopen_ = false;
  std::unique_ptr<psm::host::Measurement> current_;
  size_t group_ = SIZE_MAX, channel_ = SIZE_MAX;
};

}  // namespace psmtool
