// The selected channels of one group of an open measurement, as columns to
// write, and reading a whole channel into a sink.
#pragma once

#include <cstdint>
#include <vector>

#include "host/Client.h"
#include "tools/psmtool/IColumnSource.h"
#include "tools/psmtool/IValueSink.h"

namespace psmtool {

class ProgressBar;

// Values per read from the plug-in.
constexpr uint64_t kReadChunk = 1 << 18;

class MeasurementColumns : public IColumnSource {
 public:
  MeasurementColumns(psm::host::Measurement& measurement, size_t group,
                     std::vector<size_t> channels);

  size_t Columns() const override { return channels_.size(); }
  const std::string& Name(size_t column) const override;
  const std::string& Unit(size_t column) const override;
  uint64_t Count(size_t column) const override;
  XAxis Axis(size_t column) const override;
  const psm::host::ChannelInfo& Info(size_t column) const;
  void Read(size_t column, uint64_t first, uint64_t count, std::vector<double>& out) override;

 private:
  psm::host::Measurement& measurement_;
  size_t group_;
  std::vector<size_t> channels_;
};

// The number of values of all channels of a file.
uint64_t TotalValues(const psm::host::Measurement& measurement);

// Every value of a channel into `sink`, in chunks.
void ReadChannel(psm::host::Measurement& measurement, size_t group, size_t channel,
                 IValueSink& sink, ProgressBar* progress);

}  // namespace psmtool
