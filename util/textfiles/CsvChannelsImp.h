// The column reader over a block reader. Every read starts with GoToLine,
// which resumes at the line where the last read started (A) or stopped (B)
// before it falls back to counting lines from the section start.
#pragma once

#include <cstdint>
#include <vector>

#include "util/textfiles/ICsvChannels.h"

namespace hx::util::file {

class CsvChannelsImp final : public ICsvChannels {
 public:
  // One reference to the block is taken; the block must not be null.
  CsvChannelsImp(const uint64_t& start, ICsvBlock* block);
  CsvChannelsImp(const uint64_t& start, ICsvBlock* block, const uint64_t& lineCount);
  CsvChannelsImp(const CsvChannelsImp&) = delete;
  CsvChannelsImp& operator=(const CsvChannelsImp&) = delete;

  void ResetChannels(const uint64_t& start, const uint64_t& lineCount) override;
  uint32_t Release() override;
  uint32_t AddRef() override { return ++refCount_; }
  uint64_t GetNumberOfLines() override;
  uint64_t GetStartPosition() override { return cursor_.start; }
  void ReadChannelPeriodic(const uint64_t& column, const uint64_t& period, const uint64_t& samples,
                           const uint64_t& skip, const uint64_t& request, uint64_t& count,
                           double* values, ICsvFormatter* formatter) override;
  void ReadTimes(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                 uint64_t& readCount, conv::TimeStamp* values, ICsvFormatter* formatter) override;
  void ReadTimesVector(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                       std::vector<conv::TimeStamp>& values, ICsvFormatter* formatter) override;
  void ReadInt8(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                uint64_t& readCount, int8_t* values, ICsvFormatter* formatter) override;
  void ReadUInt8(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                 uint64_t& readCount, uint8_t* values, ICsvFormatter* formatter) override;
  void ReadTexts(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                 uint64_t& readCount, dsc::WString* values, ICsvFormatter* formatter) override;
  void ReadInt64(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                 uint64_t& readCount, int64_t* values, ICsvFormatter* formatter) override;
  void ReadInt32(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                 uint64_t& readCount, int32_t* values, ICsvFormatter* formatter) override;
  void ReadInt16(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                 uint64_t& readCount, int16_t* values, ICsvFormatter* formatter) override;
  void ReadDoubles(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                   uint64_t& readCount, double* values, ICsvFormatter* formatter) override;
  void ReadFloats(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                  uint64_t& readCount, float* values, ICsvFormatter* formatter) override;
  void GetValueStatus(const uint64_t& column, ValueType type, const uint64_t& startLine,
                      const uint64_t& count, std::vector<int32_t>& statuses,
                      ICsvFormatter* formatter) override;
  ICsvBlock* GetBlock() override { return cursor_.block; }

 private:
  ~CsvChannelsImp();

  // Where the block is and where reads resume.
  struct LineCursor {
    uint64_t lineA = 0;  // the line most recently reached by GoToLine
    uint64_t positionA = 0;
    uint64_t lineB = 0;  // where the last complete read stopped
    uint64_t positionB = 0;
    uint64_t counter = 0;  // the line the block is on
    uint64_t start = 0;    // the section's first line
    ICsvBlock* block = nullptr;
  };

  // The statuses of the last typed read and what it read.
  struct StatusCache {
    bool valid = false;
    std::vector<int32_t> statuses;
    uint64_t column = 0;
    uint64_t startLine = 0;
    uint64_t count = 0;
    ValueType type = kValueNone;
  };

  // Puts the block on the line (from A, B or the section start). Throws -8
  // "Number of lines not enough for request!" beyond the section.
  void GoToLine(uint64_t line);
  // One value of the column per line from startLine into values; the
  // statuses go into the cache under the type.
  template <class Value>
  void ReadColumn(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                  uint64_t& readCount, Value* values, ValueType type, ICsvFormatter* formatter);
  // Visits the lines of a typed read: for each, skips the column's leading
  // tokens and calls readValue(index), which reads (or skips) one token and
  // returns its status, appended to statuses. Updates B unless the section
  // ended before count lines.
  template <class ReadValue>
  void ScanColumn(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                  uint64_t& readCount, std::vector<int32_t>& statuses, ReadValue readValue);

  uint32_t refCount_ = 1;
  LineCursor cursor_;
  bool lineCountKnown_ = false;
  uint64_t lineCount_ = 0;
  StatusCache cache_;
};

}  // namespace hx::util::file
