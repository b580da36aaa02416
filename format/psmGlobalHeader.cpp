#include "format/psmGlobalHeader.h"

#include <new>

#include "DataCache/Errors.h"
#include "format/psmChannelGroup.h"
#include "format/psmDataNumericFormat.h"
#include "format/psmFileLayerGuard.h"
#include "format/psmKeys.h"
#include "format/psmLocalNow.h"
#include "format/psmLogicalChannelGroup.h"
#include "hx/dsc/CompareNoCase.h"
#include "hx/dsc/ThreadPool.h"
#include "util/binaryfiles/Exception.h"
#include "util/textfiles/CvsDataTypeGuesser.h"
#include "util/textfiles/Encoding.h"
#include "util/textfiles/ICsvOStream.h"

namespace hx {

namespace {

using dsc::WString;
using util::file::CharSet;
using util::file::ICsvBlock;
using util::file::kTokenRead;
namespace keys = psmKeys;

constexpr char16_t kSlashDateTime[] = u"YYYY/MM/DD hh:mm:ss.ffffff";
constexpr char16_t kSlashDate[] = u"YYYY/MM/DD";
constexpr char16_t kDotDateTime[] = u"YYYY.MM.DD hh:mm:ss.ffffff";
constexpr char16_t kDotDate[] = u"YYYY.MM.DD";
// Times are written to the millisecond and read to the microsecond.
constexpr char16_t kTimeWritten[] = u"hh:mm:ss.fff";
constexpr char16_t kTimeRead[] = u"hh:mm:ss.ffffff";
// A header holds its settings within this many lines.
constexpr int kMaxHeaderLines = 200;
// Separator, Multi_Headings, X_Columns (or Multi_X_Cols) and Date.
constexpr int kCountedSettings = 4;

bool Is(const WString& text, const char16_t* word) {
  return dsc::CompareNoCase(text, word) == 0;
}

// A Channels count: an optional sign, then a digit.
bool HoldsInteger(const WString& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
}

void WriteLine(util::file::ICsvOStream& out, const char16_t* key, const WString& value) {
  out.Write(WString(key));
  out.Write(value);
  out.EndLine();
}

}  // namespace

psmGlobalHeader::psmGlobalHeader(util::file::IFileIO* file, bool hideXChannels,
                                 bool hideCommentChannels)
    : IFileHeader(file),
      state_(kPending),
      hideXChannels_(hideXChannels),
      hideCommentChannels_(hideCommentChannels),
      headerInFile_(true) {
  block_.reset(util::file::CreateCsvBlock(file, util::file::kEncodingAnsi, 0, u'\t'));
  dataFormatter_.SetNumericFormat(psmDataNumericFormat::Create(block_->GetNumericFormat()));
  timeOfDayReader_.reset(util::conv::CreateTimeFormat(WString(kTimeRead)));
}

psmGlobalHeader::psmGlobalHeader(util::file::IFileIO* file, bool hideXChannels,
                                 bool hideCommentChannels, const CharSet& delimiters,
                                 bool multiHeadings, uint32_t xColumnMode)
    : IFileHeader(file),
      state_(kNew),
      multiHeadings_(multiHeadings),
      xColumnMode_(xColumnMode <= kXColumnsMulti ? xColumnMode : kXColumnsOne),
      hideXChannels_(hideXChannels),
      hideCommentChannels_(hideCommentChannels),
      segmentsLoaded_(true) {
  separator_ = !delimiters.empty() && delimiters.front() == u',' ? u',' : u'\t';
  dateTimePatterns_.emplace_back(kSlashDateTime);
  dateTime_ = psmLocalNow();
  block_.reset(util::file::CreateCsvBlock(file, util::file::kEncodingAnsi, 0, separator_));
  // Values written are read back through the block as from a file.
  block_->SetWhitespace(CharSet{u' '});
  dataFormatter_.SetNumericFormat(psmDataNumericFormat::Create(block_->GetNumericFormat()));
  timeOfDayReader_.reset(util::conv::CreateTimeFormat(WString(kTimeRead)));
  MakeFormats(WString(kSlashDateTime), WString(kSlashDate));
}

psmGlobalHeader::~psmGlobalHeader() {
  channelGroups_.clear();
  segments_.clear();
  timeOfDayFormat_.reset();
  dateFormat_.reset();
  dateTimeReader_.reset();
  timeOfDayReader_.reset();
  block_.reset();
}

unsigned psmGlobalHeader::GetDecodeThreads() const {
  return decodeThreads_ != 0 ? decodeThreads_ : dsc::DefaultThreadCount();
}

void psmGlobalHeader::ReadHeader() {
  try {
    ReadHeaderLines();
  } catch (const util::file::Exception&) {
    throw DataCache::eErrFile;
  } catch (const DataCache::cErrCodeDa& code) {
    if (code == DataCache::eErrBadContent) throw DataCache::eErrFile;
    throw;
  } catch (const std::bad_alloc&) {
    throw DataCache::eErrNoMemory;
  }
  if (state_ != kValid) throw DataCache::eErrFile;
  if (GetChannelGroupCount() == 0) throw DataCache::eErrFile;
}

void psmGlobalHeader::ReadHeaderLines() {
  ICsvBlock& block = *block_;
  // Until the Separator line both Tab and comma separate fields.
  block.SetSeparators(CharSet{u'\t', u','});
  block.SetWhitespace(CharSet{u' '});
  bool separatorRead = false;
  int counted = 0;
  bool more = block.NextLine();
  for (int line = 0; more && line < kMaxHeaderLines; ++line) {
    WString key;
    if (block.GetNextToken(key) != kTokenRead || key.empty()) {
      more = block.NextLine();
      continue;
    }
    WString value;
    if (block.GetNextToken(value) != kTokenRead || value.empty()) {
      more = block.NextLine();
      continue;
    }
    if (Is(key, keys::kSeparator)) {
      separator_ = Is(value, keys::kSeparatorComma) ? u',' : u'\t';
      block.SetSeparators(CharSet{separator_});
      separatorRead = true;
      ++counted;
    } else if (Is(key, keys::kDecimalSeparator)) {
      decimalSeparator_ = value == u"," ? u',' : u'.';
      block.SetDecimalSeparator(decimalSeparator_);
    } else if (Is(key, keys::kMultiHeadings)) {
      multiHeadings_ = Is(value, keys::kYes);
      ++counted;
    } else if (Is(key, keys::kXColumns)) {
      xColumnMode_ = Is(value, keys::kXColumnsNoValue)    ? kXColumnsNo
                     : Is(value, keys::kXColumnsOneValue) ? kXColumnsOne
                                                          : kXColumnsMulti;
      ++counted;
    } else if (Is(key, keys::kMultiXCols)) {
      xColumnMode_ = Is(value, keys::kNo) ? kXColumnsOne : kXColumnsMulti;
      ++counted;
    } else if (Is(key, keys::kDate)) {
      SelectDatePatterns(value);
      dateTime_ = ParseDate(value);
      ++counted;
    } else if (Is(key, keys::kTime)) {
      // The time of day replaces the date's time, read so that the hour
      // lands in the hour.
      const util::conv::TimeStamp time = ParseTime(value);
      dateTime_.hour = time.hour;
      dateTime_.minute = time.minute;
      dateTime_.second = time.second;
      dateTime_.fraction = time.fraction;
      // The end-of-header line follows; the segments start after it.
      if (block.NextLine() && block.NextLine() && counted == kCountedSettings) state_ = kValid;
      break;
    } else {
      keys_[key] = value;
    }
    more = block.NextLine();
  }
  dataStart_ = block.GetPosition();
  if (state_ != kValid) return;
  // Without a Separator line the format's default holds for the rest.
  if (!separatorRead) block.SetSeparators(CharSet{u'\t'});
  // Without a Date line the segments' dates are read in the slash notation.
  if (dateTimePatterns_.empty()) {
    dateTimePatterns_.emplace_back(kSlashDateTime);
    MakeFormats(WString(kSlashDateTime), WString(kSlashDate));
  }
}

void psmGlobalHeader::SelectDatePatterns(const WString& dateText) {
  const util::file::TimePatternList candidates = {
      WString(u"YYYY/MM/DD hh:mm:ss.ffffff"), WString(u"YYYY/M/DD hh:mm:ss.ffffff"),
      WString(u"YYYY/MM/D hh:mm:ss.ffffff"),  WString(u"YYYY.MM.DD hh:mm:ss.ffffff"),
      WString(u"YYYY.M.DD hh:mm:ss.ffffff"),  WString(u"YYYY.MM.D hh:mm:ss.ffffff")};
  const uint32_t index = util::file::CvsDataTypeGuesser::GetTimePatternIndex(dateText, candidates);
  const bool dots = index >= 3;
  dateTimePatterns_.emplace_back(dots ? kDotDateTime : kSlashDateTime);
  MakeFormats(dateTimePatterns_.front(), WString(dots ? kDotDate : kSlashDate));
}

void psmGlobalHeader::MakeFormats(const WString& dateTimePattern, const WString& datePattern) {
  block_->SetTimeFormat(dateTimePattern);
  dateTimeReader_.reset(util::conv::CreateTimeFormat(dateTimePattern));
  timeOfDayFormat_.reset(util::conv::CreateTimeFormat(WString(kTimeWritten)));
  dateFormat_.reset(util::conv::CreateTimeFormat(datePattern));
}

util::conv::TimeStamp psmGlobalHeader::ParseDate(const WString& text) const {
  util::conv::TimeStamp date;
  if (dateTimeReader_) dateTimeReader_->Parse(date, text);
  return date;
}

util::conv::TimeStamp psmGlobalHeader::ParseTime(const WString& text) const {
  util::conv::TimeStamp time;
  timeOfDayReader_->Parse(time, text);
  return time;
}

void psmGlobalHeader::SetDateTime(const util::conv::TimeStamp& dateTime) {
  if (state_ == kNew) dateTime_ = dateTime;
}

void psmGlobalHeader::SetValue(const WString& key, const WString& value) {
  if (state_ == kNew) keys_[key] = value;
}

uint32_t psmGlobalHeader::GetChannelGroupCount() {
  if (channelGroups_.empty() && state_ == kValid && !segmentsLoaded_) {
    segmentsLoaded_ = true;
    try {
      psmGuardFileLayer([&] { LoadSegments(); });
    } catch (...) {
      channelGroups_.clear();
      segments_.clear();
      throw;
    }
  }
  return static_cast<uint32_t>(channelGroups_.size());
}

void psmGlobalHeader::LoadSegments() {
  ICsvBlock& block = *block_;
  block.SetWhitespace(CharSet{u' '});
  block.SetTimeFormat(dateTimePatterns_.front());
  WString key;
  for (;;) {
    bool found = false;
    for (;;) {
      if (block.GetNextToken(key) == kTokenRead && Is(key, keys::kChannels)) {
        found = true;
        break;
      }
      if (!block.NextLine()) break;
      // Up to the next line that may start a segment (or the end).
      block.CountLinesBefore(UINT64_MAX, keys::kChannels);
    }
    if (!found) break;
    // A count that is no integer ends the list of segments.
    WString countText;
    if (block.GetNextToken(countText) != kTokenRead || !HoldsInteger(countText)) break;
    const int32_t count = block.GetNumericFormat()->ToInt32(countText.data(), countText.size());
    if (!block.NextLine()) break;
    // Every channel takes at least a digit and a separator in the Samples
    // row: a larger count cannot be right, and would size the rows by it.
    if (count < 0 || uint64_t(count) > file_->GetSize() / 2) throw DataCache::eErrInvalidArgument;
    auto segment = std::make_unique<psmChannelGroup>(static_cast<uint32_t>(count), this);
    if (!segment->Parse(&block)) throw DataCache::eErrInvalidArgument;
    segments_.push_back(std::move(segment));
  }
  for (const auto& segment : segments_) {
    channelGroups_.push_back(std::make_unique<psmLogicalChannelGroup>(this, segment.get()));
  }
}

IChannelGroup* psmGlobalHeader::GetChannelGroup(uint32_t index) {
  return index < GetChannelGroupCount() ? channelGroups_[index].get() : nullptr;
}

IChannelGroup* psmGlobalHeader::CreateChannelGroup(uint32_t& index) {
  // A file without multi headings holds a single segment.
  if (!multiHeadings_ && GetChannelGroupCount() != 0) return nullptr;
  try {
    auto segment = std::make_unique<psmChannelGroup>(this);
    auto group = std::make_unique<psmLogicalChannelGroup>(this);
    segments_.reserve(segments_.size() + 1);
    channelGroups_.reserve(channelGroups_.size() + 1);
    group->AddSegment(segment.get());
    segments_.push_back(std::move(segment));
    channelGroups_.push_back(std::move(group));
  } catch (const std::bad_alloc&) {
    throw DataCache::eErrNoMemory;
  }
  index = static_cast<uint32_t>(channelGroups_.size() - 1);
  return channelGroups_.back().get();
}

void psmGlobalHeader::Save() {
  psmGuardFileLayer([&] {
    // The file's size after the last complete piece. On a failure the file
    // is cut back to it, so that a half-written segment can neither be read
    // as one nor stand between segments written by a later Save; complete
    // segments keep their lines (they no longer hold them in memory), and a
    // failed flush cuts nothing.
    uint64_t complete = headerInFile_ ? file_->GetSize() : 0;
    try {
      // A header in the file stays as it is: text of another length would
      // overwrite the data after it.
      if (!headerInFile_) {
        WriteHeader();
        complete = file_->GetSize();
      }
      for (const auto& segment : segments_) {
        segment->Write(block_.get(), file_);
        complete = file_->GetSize();
      }
      // Success means the data is on the disk, not in a cache.
      file_->Flush();
    } catch (...) {
      try {
        if (file_->GetSize() > complete) file_->Resize(complete);
      } catch (const util::file::Exception&) {
        // The first failure is the one to report.
      }
      throw;
    }
  });
}

void psmGlobalHeader::WriteHeader() {
  state_ = kValid;
  dsc::Ref<util::file::ICsvOStream> stream(block_->CreateOStream());
  util::file::ICsvOStream& out = *stream;
  out.Write(WString(keys::kIdentification));
  out.NextField();
  out.EndLine();
  WriteLine(out, keys::kWriterVersion, WString(keys::kWriterVersionValue));
  WriteLine(out, keys::kReaderVersion, WString(keys::kReaderVersionValue));
  WriteLine(out, keys::kSeparator,
            WString(separator_ == u',' ? keys::kSeparatorComma : keys::kSeparatorTab));
  WriteLine(out, keys::kMultiHeadings, WString(multiHeadings_ ? keys::kYes : keys::kNo));
  const char16_t* mode = xColumnMode_ == kXColumnsNo      ? keys::kXColumnsNoValue
                         : xColumnMode_ == kXColumnsMulti ? keys::kXColumnsMultiValue
                                                          : keys::kXColumnsOneValue;
  WriteLine(out, keys::kXColumns, WString(mode));
  WriteLine(out, keys::kTimePref, WString(keys::kTimePrefValue));
  for (const char16_t* key : {keys::kOperator, keys::kProject, keys::kDescription}) {
    WString value;
    GetValue(WString(key), value);
    if (!value.empty()) WriteLine(out, key, ToFieldText(value));
  }
  WString text;
  FormatDate(text, dateTime_);
  WriteLine(out, keys::kDate, text);
  FormatTime(text, dateTime_);
  WriteLine(out, keys::kTime, text);
  out.Write(WString(keys::kEndOfHeader));
  out.NextField();
  out.EndLine();
  file_->Seek(0);
  out.WriteTo(file_);
  headerInFile_ = true;
}

uint32_t psmGlobalHeader::IndexOf(const psmLogicalChannelGroup* group) const {
  for (size_t i = 0; i < channelGroups_.size(); ++i) {
    if (channelGroups_[i].get() == group) return static_cast<uint32_t>(i);
  }
  throw DataCache::eErrBadContent;
}

void psmGlobalHeader::FormatDate(WString& out, const util::conv::TimeStamp& time) const {
  if (!dateFormat_) throw DataCache::eErrInvalidArgument;
  dateFormat_->Format(out, time);
}

void psmGlobalHeader::FormatTime(WString& out, const util::conv::TimeStamp& time) const {
  if (!timeOfDayFormat_) throw DataCache::eErrInvalidArgument;
  timeOfDayFormat_->Format(out, time);
}

WString psmGlobalHeader::ToFieldText(const WString& text) const {
  WString field(text);
  for (char16_t& unit : field) {
    if (unit == separator_ || unit == u'\r' || unit == u'\n') unit = u' ';
  }
  return field;
}

psmChannelGroup* psmGlobalHeader::GetSegment(uint32_t index) const {
  return index < segments_.size() ? segments_[index].get() : nullptr;
}

}  // namespace hx
