// The in-memory store of a channel being written: settable properties and a
// contiguous run of values. A new block has empty texts (X dimension "Time"),
// no samples, an all-zero date, X0 0, Delta_X 1 and no values. Large runs of
// values are copied in on up to `threads` threads (the first touch of fresh
// memory costs the kernel's page work, which threads share).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "DataCache/Errors.h"
#include "format/IChannelDataBlock.h"
#include "hx/dsc/ThreadPool.h"

namespace hx {

class psmChannelMemoryBlock final : public IChannelDataBlock {
 public:
  explicit psmChannelMemoryBlock(bool multiHeadings, unsigned threads = 1);

  void SetName(const dsc::WString& name) override { name_ = name; }
  uint32_t GetValueCount() override;
  void SetSamples(uint32_t samples) override { samples_ = samples; }
  // Error eErrIndex when start is not below the number of values.
  void ReadValues(uint32_t start, uint32_t count, uint32_t& read, double* buffer) override;
  // Error eErrIndex when start lies beyond the values (no gaps). Afterwards samples
  // is start + count, except that without multi headings the first write
  // fixes it.
  void WriteValues(uint32_t start, uint32_t count, const double* data) override;
  void SetUnit(const dsc::WString& unit) override { unit_ = unit; }
  void SetDate(const util::conv::TimeStamp& date) override { date_ = date; }
  // Error eErrBadContent for a number that is not finite: a header has no text for it
  // (an empty field there makes the file unreadable).
  void SetX0(double x0) override { x0_ = Finite(x0); }
  void SetDeltaX(double deltaX) override { deltaX_ = Finite(deltaX); }
  void SetXDimension(const dsc::WString& xDimension) override { xDimension_ = xDimension; }
  void SetXUnit(const dsc::WString& xUnit) override { xUnit_ = xUnit; }
  void ClearValues() override { size_ = 0; }
  // Makes `data` the values, `count` of them, as a first write of them
  // would; the block gives the array back with `release`. False, and nothing
  // changes, when the block already holds values.
  bool AdoptValues(uint32_t count, double* data, void (*release)(double*));
  // The values, GetValueCount() of them.
  const double* Data() const { return values_.get(); }

 private:
  static double Finite(double value) {
    if (!std::isfinite(value)) throw DataCache::eErrBadContent;
    return value;
  }

  // Copies on the block's threads where the run is large.
  void CopyIn(const double* from, size_t count, double* to);

  using Values = std::unique_ptr<double[], void (*)(double*)>;
  static void Delete(double* values) { std::default_delete<double[]>()(values); }

  // Not zeroed: every value up to size_ has been written. The block's own
  // or adopted.
  Values values_{nullptr, &Delete};
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool multiHeadings_;
  unsigned threads_;
  // Taken at the first copy on threads and held from then on: a pool lives
  // while it is held, and is not started again for every copy.
  std::shared_ptr<dsc::ThreadPool> pool_;
};

}  // namespace hx
