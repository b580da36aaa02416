/*
 * Picks the opening that a channel is read through: the caller's listing up to 64 MiB or when the
 * size cannot be had, else a private opening replaced whenever the group or channel asked for
 * changes.
 */
#include "tools/psmtool/ChannelByChannel.h"

#include <filesystem>

#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/ToolContext.h"

namespace psmtool {

ChannelByChannel::ChannelByChannel(ToolContext& context, std::string path,
                                   psm::host::Measurement& listing)
    : context_(context), path_(std::move(path)), listing_(listing) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path_, ec);
  reopen_ = !ec && bytes > kReopenBytes;
}

ChannelByChannel::~ChannelByChannel() = default;

// The reference from a private opening dies with the next call for another channel, and
// alternating between two channels reopens the file each time.
psm::host::Measurement& ChannelByChannel::For(size_t group, size_t channel) {
  if (!reopen_) return listing_;
  if (!current_ || group != group_ || channel != channel_) {
    current_.reset();  // the last channel's opening goes first
    current_ = context_.Open(path_);
    // Noted only after a successful opening; if Open throws, current_ is empty and the next call
    // tries again.
    group_ = group;
    channel_ = channel;
  }
  return *current_;
}

void ChannelByChannel::ReadAll(size_t group, size_t channel, IValueSink& sink,
                               ProgressBar* progress) {
  ReadChannel(For(group, channel), group, channel, sink, progress);
}

std::vector<double> ChannelByChannel::ReadValues(size_t group, size_t channel, uint64_t first,
                                                 uint64_t count) {
  return For(group, channel).ReadValues(group, channel, first, count);
}

}  // namespace psmtool
