// The column reader of a data section: a run of lines from a start position in
// which every column is one channel. A read positions the block at a line,
// skips the tokens before the wanted column, reads one converted token and
// goes on to the next line. It remembers where reads started (A) and stopped
// (B), so that a channel read in consecutive chunks resumes there instead of
// rescanning the section; it counts the section's lines once and keeps the
// per-value statuses of the last typed read.
//
// Lines are counted as the block sees them (comment and empty lines do not
// count), from 0 at the section start. Column c skips c tokens. Per-value
// status: 0 a value, -1 no value (empty field, end of line, no-value marker),
// 1 the line ended before the column. A value whose status is not 0 is left
// as it was in the destination. Reading past the last line is no error: the
// read stops and readCount tells how many lines were visited.
//
// Where an operation takes a formatter, null means the block's own one.
// Lifetime by AddRef/Release (count 1 at creation); no virtual destructor.
// The virtual operations keep this order (the numbers are the slots).
#pragma once

#include <cstdint>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "util/conv/TimeStamp.h"
#include "util/textfiles/ICsvBlock.h"
#include "util/textfiles/ICsvFormatter.h"
#include "util/textfiles/ValueType.h"

namespace hx::util::file {

class ICsvChannels {
 public:
  // 0: a new section: start, its line count (now known); the resume
  // positions and the status cache are dropped.
  virtual void ResetChannels(const uint64_t& start, const uint64_t& lineCount) = 0;
  // 1, 2: at 0 the block is released and the reader deleted.
  virtual uint32_t Release() = 0;
  virtual uint32_t AddRef() = 0;
  // 3: the known line count, or counted once from the start (a section of
  // no lines reports 1).
  virtual uint64_t GetNumberOfLines() = 0;
  // 4: the byte position of the section's first line.
  virtual uint64_t GetStartPosition() = 0;
  // 5: the section's lines form periods of `period` lines whose first
  // `samples` lines carry this channel's values; `skip` values are passed
  // over and at most `request` read as doubles into values; count is the
  // number of values read. Throws -8 for period 0 ("0 is not a valid number
  // for maxsamples!"), for samples 0 with a skip ("If samples is 0 you cannot
  // skip anything!") and for a skip beyond the values ("Not enough values to
  // be skipped!"). Its statuses are not kept for GetValueStatus.
  virtual void ReadChannelPeriodic(const uint64_t& column, const uint64_t& period,
                                   const uint64_t& samples, const uint64_t& skip,
                                   const uint64_t& request, uint64_t& count, double* values,
                                   ICsvFormatter* formatter = nullptr) = 0;
  // 6 to 15: `count` lines from startLine, one value each; readCount is the
  // number of lines visited. Throws -8 "Number of lines not enough for
  // request!" when startLine is beyond the section's lines. The status cache
  // key is the column, startLine, count and the ValueType named at each.
  // 6: kValueTimeStamp.
  virtual void ReadTimes(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                         uint64_t& readCount, conv::TimeStamp* values,
                         ICsvFormatter* formatter = nullptr) = 0;
  // 7: kValueTimeStamp; the vector is sized to count (zero stamps), filled,
  // then cut to the lines visited.
  virtual void ReadTimesVector(const uint64_t& column, const uint64_t& startLine,
                               const uint64_t& count, std::vector<conv::TimeStamp>& values,
                               ICsvFormatter* formatter = nullptr) = 0;
  // 8, 9: kValueTimeStamp (the code that 8-bit integers share).
  virtual void ReadInt8(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                        uint64_t& readCount, int8_t* values,
                        ICsvFormatter* formatter = nullptr) = 0;
  virtual void ReadUInt8(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                         uint64_t& readCount, uint8_t* values,
                         ICsvFormatter* formatter = nullptr) = 0;
  // 10: kValueText; an empty field is an empty text with status 0.
  virtual void ReadTexts(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                         uint64_t& readCount, dsc::WString* values,
                         ICsvFormatter* formatter = nullptr) = 0;
  // 11: kValueInt64.
  virtual void ReadInt64(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                         uint64_t& readCount, int64_t* values,
                         ICsvFormatter* formatter = nullptr) = 0;
  // 12: kValueInt32.
  virtual void ReadInt32(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                         uint64_t& readCount, int32_t* values,
                         ICsvFormatter* formatter = nullptr) = 0;
  // 13: kValueInt16.
  virtual void ReadInt16(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                         uint64_t& readCount, int16_t* values,
                         ICsvFormatter* formatter = nullptr) = 0;
  // 14: kValueDouble.
  virtual void ReadDoubles(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                           uint64_t& readCount, double* values,
                           ICsvFormatter* formatter = nullptr) = 0;
  // 15: kValueFloat.
  virtual void ReadFloats(const uint64_t& column, const uint64_t& startLine, const uint64_t& count,
                          uint64_t& readCount, float* values,
                          ICsvFormatter* formatter = nullptr) = 0;
  // 16: the per-value statuses of `count` lines from startLine for a value
  // of the type. Right after a typed read with the same column, type,
  // startLine and count they are that read's statuses, handed over without
  // reading (once); otherwise the lines are scanned.
  virtual void GetValueStatus(const uint64_t& column, ValueType type, const uint64_t& startLine,
                              const uint64_t& count, std::vector<int32_t>& statuses,
                              ICsvFormatter* formatter = nullptr) = 0;
  // 17: the block (no reference added).
  virtual ICsvBlock* GetBlock() = 0;

 protected:
  ~ICsvChannels() = default;
};

// A column reader over the block (one reference taken) for the section at
// start, its line count counted on first demand or given. Throws -21 "No
// block given!" for a null block and -1 "Unable to create ICsvChannels!"
// when out of memory.
ICsvChannels* CreateCsvChannels(const uint64_t& start, ICsvBlock* block);
ICsvChannels* CreateCsvChannels(const uint64_t& start, ICsvBlock* block, const uint64_t& lineCount);

}  // namespace hx::util::file
