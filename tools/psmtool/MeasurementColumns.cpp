/*
 * Presents chosen channels of one group as numbered columns, so that writers need not know where
 * the data come from. Each access goes from column to channel number to the open measurement; no
 * values are kept here.
 */
#include "tools/psmtool/MeasurementColumns.h"

#include "tools/psmtool/ProgressBar.h"

namespace psmtool {

// The measurement is held by reference and must outlive this object.
MeasurementColumns::MeasurementColumns(psm::host::Measurement& measurement, size_t group,
                                       std::vector<size_t> channels)
    : measurement_(measurement), group_(group), channels_(std::move(channels)) {}

// With channels {4, 1}, column 0 is channel 4. An index out of range throws at any of the three
// steps.
const psm::host::ChannelInfo& MeasurementColumns::Info(size_t column) const {
  return measurement_.Groups().at(group_).channels.at(channels_.at(column));
}

const std::string& MeasurementColumns::Name(size_t column) const {
  return Info(column).name;
}

const std::string& MeasurementColumns::Unit(size_t column) const {
  return Info(column).unit;
}

uint64_t MeasurementColumns::Count(size_t column) const {
  return Info(column).valueCount;
}

XAxis MeasurementColumns::Axis(size_t column) const {
  return AxisOf(Info(column), measurement_.Root().dateTime);
}

void MeasurementColumns::Read(size_t column, uint64_t first, uint64_t count,
                              std::vector<double>& out) {
  out = measurement_.ReadValues(group_, channels_.at(column), first, count);
}

uint64_t TotalValues(const psm::host::Measurement& measurement) {
  uint64_t total = 0;
  for (const auto& g : measurement.Groups())
    for (const auto& c : g.channels) total += c.valueCount;
  return total;
}

// The bar may be null, and advances only after the sink has taken a chunk.
void ReadChannel(psm::host::Measurement& measurement, size_t group, size_t channel,
                 IValueSink& sink, ProgressBar* progress) {
  measurement.ReadAll(group, channel, kReadChunk, [&](const double* values, size_t n) {
    sink.Put(values, n);
    if (progress) progress->Advance(n);
  });
}

}  // namespace psmtool
