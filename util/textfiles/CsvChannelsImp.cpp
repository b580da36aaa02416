/*
 * Reads values of one column, line by line, from a section of delimited text through a shared
 * block reader. The typed reads pass through ReadColumn into ScanColumn, which stores one status
 * per visited line; GetValueStatus can then hand those statuses out without parsing the lines
 * again. ReadChannelPeriodic instead picks values from repeating groups of lines. All of them move
 * the same block, so a read first positions it with GoToLine, whose remembered positions spare a
 * recount from the section start.
 */
#include "util/textfiles/CsvChannelsImp.h"

#include <algorithm>
#include <new>

#include "util/binaryfiles/Exception.h"

namespace hx::util::file {

namespace {

constexpr uint64_t kAllLines = 0xFFFFFFFFFFFFFFFFull;
// Status vectors grow beyond this as they fill, so that a huge count asked
// of a short section does not reserve memory it never uses.
constexpr uint64_t kReserveLimit = 1u << 20;

[[noreturn]] void ThrowLinesNotEnough() {
  HX_FILE_THROW(kStatusOutOfRange, u"Number of lines not enough for request!");
}

}  // namespace

// The null check has to come first because the constructor calls AddRef on the block. Only a
// failed allocation is translated into a file exception here; others pass through unchanged. The
// caller owns the one reference the new object starts with.
ICsvChannels* CreateCsvChannels(const uint64_t& start, ICsvBlock* block) {
  if (block == nullptr) HX_FILE_THROW(kStatusInternal, u"No block given!");
  try {
    return new CsvChannelsImp(start, block);
  } catch (const std::bad_alloc&) {
    HX_FILE_THROW(kStatusOutOfMemory, u"Unable to create ICsvChannels!");
  }
}

ICsvChannels* CreateCsvChannels(const uint64_t& start, ICsvBlock* block,
                                const uint64_t& lineCount) {
  if (block == nullptr) HX_FILE_THROW(kStatusInternal, u"No block given!");
  try {
    return new CsvChannelsImp(start, block, lineCount);
  } catch (const std::bad_alloc&) {
    HX_FILE_THROW(kStatusOutOfMemory, u"Unable to create ICsvChannels!");
  }
}

// Takes a reference that the destructor gives back, so the block outlives this reader even if the
// caller releases its own.
CsvChannelsImp::CsvChannelsImp(const uint64_t& start, ICsvBlock* block) {
  cursor_.start = start;
  cursor_.block = block;
  block->AddRef();
}

// The given count is stored unchecked, and GetNumberOfLines then returns it without reading the
// file.
CsvChannelsImp::CsvChannelsImp(const uint64_t& start, ICsvBlock* block, const uint64_t& lineCount)
    : CsvChannelsImp(start, block) {
  lineCountKnown_ = true;
  lineCount_ = lineCount;
}

CsvChannelsImp::~CsvChannelsImp() {
  cursor_.block->Release();
}

// After the delete the members are gone, so the literal 0 is returned rather than the counter.
uint32_t CsvChannelsImp::Release() {
  if (--refCount_ != 0) return refCount_;
  delete this;
  return 0;
}

// Moves the reader to another section of the same block. The positions of A and B belong to the
// old section, so the whole cursor is cleared; the block pointer is carried across and its
// reference count stays as it is. Cached statuses are dropped for the same reason.
void CsvChannelsImp::ResetChannels(const uint64_t& start, const uint64_t& lineCount) {
  ICsvBlock* const block = cursor_.block;
  cursor_ = LineCursor{};
  cursor_.start = start;
  cursor_.block = block;
  lineCountKnown_ = true;
  lineCount_ = lineCount;
  cache_.valid = false;
  cache_.statuses.clear();
}

uint64_t CsvChannelsImp::GetNumberOfLines() {
  if (!lineCountKnown_) {
    cursor_.block->Seek(cursor_.start);
    // Skipping counts the moves from line to line, so the line the block ends on is added: three
    // lines take two skips and give 3. The block is left at the end, which is harmless because
    // reads seek before they start.
    lineCount_ = cursor_.block->SkipLinesCount(kAllLines) + 1;
    lineCountKnown_ = true;
  }
  return lineCount_;
}

void CsvChannelsImp::GoToLine(uint64_t line) {
  ICsvBlock& block = *cursor_.block;
  if (line != 0 && line == cursor_.lineA) {
    block.Seek(cursor_.positionA);
  } else if (line != 0 && line == cursor_.lineB) {
    block.Seek(cursor_.positionB);
  } else {
    block.Seek(cursor_.start);
    if (!block.SkipLines(line)) ThrowLinesNotEnough();
  }
  // Reached only once the line was found; after a throw A still describes the earlier line.
  cursor_.counter = line;
  cursor_.lineA = line;
  cursor_.positionA = block.GetPosition();
}

template <class ReadValue>
void CsvChannelsImp::ScanColumn(const uint64_t& column, const uint64_t& startLine,
                                const uint64_t& count, uint64_t& readCount,
                                std::vector<int32_t>& statuses, ReadValue readValue) {
  ICsvBlock& block = *cursor_.block;
  statuses.clear();
  GoToLine(startLine);
  statuses.reserve(std::min(count, kReserveLimit));
  readCount = 0;
  while (readCount < count) {
    const uint64_t index = readCount++;
    // The result is ignored: on a line with too few tokens the following read reports the status,
    // so statuses and values keep the same index.
    block.SkipTokens(column);
    statuses.push_back(readValue(index));
    // The section (or the file) ended: B stays where the last complete
    // read left it.
    if (!block.SkipLine()) return;
    ++cursor_.counter;
  }
  cursor_.lineB = cursor_.counter;
  cursor_.positionB = block.GetPosition();
}

template <class Value>
void CsvChannelsImp::ReadColumn(const uint64_t& column, const uint64_t& startLine,
                                const uint64_t& count, uint64_t& readCount, Value* values,
                                ValueType type, ICsvFormatter* formatter) {
  // Invalid until the scan is over, so an exception midway cannot leave partial statuses that look
  // complete.
  cache_.valid = false;
  ICsvBlock& block = *cursor_.block;
  ScanColumn(column, startLine, count, readCount, cache_.statuses,
             [&](uint64_t index) { return block.GetNextToken(values[index], formatter); });
  cache_.column = column;
  cache_.startLine = startLine;
  cache_.count = count;
  cache_.type = type;
  cache_.valid = true;
}

// The type code only keys the status cache; the conversion follows from the pointer type, which
// selects the GetNextToken overload.
void CsvChannelsImp::ReadTimes(const uint64_t& column, const uint64_t& startLine,
                               const uint64_t& count, uint64_t& readCount, conv::TimeStamp* values,
                               ICsvFormatter* formatter) {
  ReadColumn(column, startLine, count, readCount, values, kValueTimeStamp, formatter);
}

// Entries are default time stamps beforehand, and the vector is cut to the lines actually visited.
void CsvChannelsImp::ReadTimesVector(const uint64_t& column, const uint64_t& startLine,
                                     const uint64_t& count, std::vector<conv::TimeStamp>& values,
                                     ICsvFormatter* formatter) {
  values.assign(count, conv::TimeStamp{});
  uint64_t readCount = 0;
  ReadColumn(column, startLine, count, readCount, values.data(), kValueTimeStamp, formatter);
  values.resize(readCount);
}

// The type codes have no 8-bit integer: 8-bit reads key the status cache
// with the time stamps' code, so a caller that asks GetValueStatus for that
// code after an 8-bit read gets the statuses of that read, as callers of
// this reader always have.
constexpr ValueType kStatusKeyOf8Bit = kValueTimeStamp;

void CsvChannelsImp::ReadInt8(const uint64_t& column, const uint64_t& startLine,
                              const uint64_t& count, uint64_t& readCount, int8_t* values,
                              ICsvFormatter* formatter) {
  ReadColumn(column, startLine, count, readCount, values, kStatusKeyOf8Bit, formatter);
}

void CsvChannelsImp::ReadUInt8(const uint64_t& column, const uint64_t& startLine,
                               const uint64_t& count, uint64_t& readCount, uint8_t* values,
                               ICsvFormatter* formatter) {
  ReadColumn(column, startLine, count, readCount, values, kStatusKeyOf8Bit, formatter);
}

void CsvChannelsImp::ReadTexts(const uint64_t& column, const uint64_t& startLine,
                               const uint64_t& count, uint64_t& readCount, dsc::WString* values,
                               ICsvFormatter* formatter) {
  ReadColumn(column, startLine, count, readCount, values, kValueText, formatter);
}

void CsvChannelsImp::ReadInt64(const uint64_t& column, const uint64_t& startLine,
                               const uint64_t& count, uint64_t& readCount, int64_t* values,
                               ICsvFormatter* formatter) {
  ReadColumn(column, startLine, count, readCount, values, kValueInt64, formatter);
}

void CsvChannelsImp::ReadInt32(const uint64_t& column, const uint64_t& startLine,
                               const uint64_t& count, uint64_t& readCount, int32_t* values,
                               ICsvFormatter* formatter) {
  ReadColumn(column, startLine, count, readCount, values, kValueInt32, formatter);
}

void CsvChannelsImp::ReadInt16(const uint64_t& column, const uint64_t& startLine,
                               const uint64_t& count, uint64_t& readCount, int16_t* values,
                               ICsvFormatter* formatter) {
  ReadColumn(column, startLine, count, readCount, values, kValueInt16, formatter);
}

void CsvChannelsImp::ReadDoubles(const uint64_t& column, const uint64_t& startLine,
                                 const uint64_t& count, uint64_t& readCount, double* values,
                                 ICsvFormatter* formatter) {
  ReadColumn(column, startLine, count, readCount, values, kValueDouble, formatter);
}

void CsvChannelsImp::ReadFloats(const uint64_t& column, const uint64_t& startLine,
                                const uint64_t& count, uint64_t& readCount, float* values,
                                ICsvFormatter* formatter) {
  ReadColumn(column, startLine, count, readCount, values, kValueFloat, formatter);
}

// The cache matches on the requested count, not on the number of lines read. Otherwise the lines
// are scanned again, skipping values instead of storing them, and the cache stays untouched.
void CsvChannelsImp::GetValueStatus(const uint64_t& column, ValueType type,
                                    const uint64_t& startLine, const uint64_t& count,
                                    std::vector<int32_t>& statuses, ICsvFormatter* formatter) {
  if (cache_.valid && cache_.column == column && cache_.startLine == startLine &&
      cache_.count == count && cache_.type == type) {
    // Swapping avoids a copy but leaves the caller's old contents in the cache, so it must be
    // invalidated; a second identical call scans the file.
    statuses.swap(cache_.statuses);
    cache_.valid = false;
    return;
  }
  ICsvBlock& block = *cursor_.block;
  uint64_t readCount = 0;
  ScanColumn(column, startLine, count, readCount, statuses,
             [&](uint64_t) { return block.SkipValue(type, formatter); });
}

void CsvChannelsImp::ReadChannelPeriodic(const uint64_t& column, const uint64_t& period,
                                         const uint64_t& samples, const uint64_t& skip,
                                         const uint64_t& request, uint64_t& count, double* values,
                                         ICsvFormatter* formatter) {
  count = 0;
  if (period == 0) HX_FILE_THROW(kStatusOutOfRange, u"0 is not a valid number for maxsamples!");
  if (samples == 0) {
    if (skip == 0) return;
    HX_FILE_THROW(kStatusOutOfRange, u"If samples is 0 you cannot skip anything!");
  }
  // Integer division leaves out an incomplete last group: 105 lines with period 10 give 10 groups.
  const uint64_t periods = GetNumberOfLines() / period;
  const uint64_t available = periods * samples;
  if (skip > available) HX_FILE_THROW(kStatusOutOfRange, u"Not enough values to be skipped!");
  const uint64_t want = std::min(request, available - skip);
  if (want == 0) return;

  ICsvBlock& block = *cursor_.block;
  uint64_t p = skip / samples;
  uint64_t r = skip % samples;
  GoToLine(period * p);
  if (p >= periods) return;
  for (;;) {
    const uint64_t n = std::min(want - count, samples - r);
    if (n == 0) return;
    // Only the first group read has r above 0. Missing lines here are an error, whereas running
    // out after a value ends the read quietly with `count` telling how many values were visited.
    if (!block.SkipLines(r)) ThrowLinesNotEnough();
    cursor_.counter += r;
    for (uint64_t i = 0; i < n; ++i) {
      block.SkipTokens(column);
      // A value whose status is not 0 keeps what the destination held.
      block.GetNextToken(values[count], formatter);
      ++count;
      if (!block.SkipLine()) return;
      ++cursor_.counter;
    }
    if (count == want) return;
    const uint64_t rest = period - n - r;
    if (!block.SkipLines(rest)) return;
    cursor_.counter += rest;
    r = 0;
    if (++p >= periods) return;
  }
}

}  // namespace hx::util::file
