// The global header of a measurement file, read from the file or new for
// writing. It owns the block reader over the file, the segments and the
// channel groups presented for them, and knows the settings every segment
// reads and writes with: separator, decimal separator, multi headings, X
// column mode and the date and time notations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "format/IFileHeader.h"
#include "format/psmLineCounter.h"
#include "hx/dsc/Ref.h"
#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/conv/ITimeFormat.h"
#include "util/conv/TimeStamp.h"
#include "util/textfiles/CharSet.h"
#include "util/textfiles/CsvFormatterImp.h"
#include "util/textfiles/ICsvBlock.h"

namespace hx {

class psmChannelGroup;
class psmLogicalChannelGroup;

// X column modes.
inline constexpr uint32_t kXColumnsNo = 0;
inline constexpr uint32_t kXColumnsOne = 1;
inline constexpr uint32_t kXColumnsMulti = 2;

class psmGlobalHeader final : public IFileHeader {
 public:
  // States.
  static constexpr uint32_t kNew = 0;      // values may be set
  static constexpr uint32_t kValid = 1;    // read and valid, or written
  static constexpr uint32_t kPending = 4;  // to be read

  // A header to be read from the file (ReadHeader).
  psmGlobalHeader(util::file::IFileIO* file, bool hideXChannels, bool hideCommentChannels);
  // A new header for writing: separator comma when the first delimiter is a
  // comma, else Tab; the current local time; the slash notation of dates.
  psmGlobalHeader(util::file::IFileIO* file, bool hideXChannels, bool hideCommentChannels,
                  const util::file::CharSet& delimiters, bool multiHeadings, uint32_t xColumnMode);
  ~psmGlobalHeader() override;

  // Reads the header lines and all segments. eErrFile for a header that is
  // not valid, a text layer failure while reading it and a file without
  // segments; eErrInvalidArgument for a segment whose header cannot be used.
  void ReadHeader() override;
  // Only while the header is new.
  void SetDateTime(const util::conv::TimeStamp& dateTime) override;
  void SetValue(const dsc::WString& key, const dsc::WString& value) override;
  uint32_t GetChannelGroupCount() override;
  IChannelGroup* GetChannelGroup(uint32_t index) override;
  // Null when the file has no multi headings and a group exists already.
  IChannelGroup* CreateChannelGroup(uint32_t& index) override;
  // Writes a new header at the start of the file (a header read from the
  // file stays as it is on disk), then lets each segment write itself.
  void Save() override;

  // eErrBadContent when the group is not in the list.
  uint32_t IndexOf(const psmLogicalChannelGroup* group) const;
  // eErrInvalidArgument when the format is missing.
  void FormatDate(dsc::WString& out, const util::conv::TimeStamp& time) const;
  void FormatTime(dsc::WString& out, const util::conv::TimeStamp& time) const;

  // For the segments.
  uint32_t GetState() const { return state_; }
  bool GetMultiHeadings() const { return multiHeadings_; }
  uint32_t GetXColumnMode() const { return xColumnMode_; }
  char16_t GetSeparator() const { return separator_; }
  bool GetHideXChannels() const { return hideXChannels_; }
  bool GetHideCommentChannels() const { return hideCommentChannels_; }
  util::file::ICsvBlock* GetBlock() const { return block_.get(); }
  // Reads a segment's date entry under the header's date-time notation.
  util::conv::TimeStamp ParseDate(const dsc::WString& text) const;
  // Reads a time of day ("hh:mm:ss.ffffff"): hour, minute, second, fraction.
  util::conv::TimeStamp ParseTime(const dsc::WString& text) const;
  // The formatter of data fields: numbers under the header's decimal
  // separator, and NaN for fields that hold no number.
  util::file::ICsvFormatter* GetDataFormatter() { return &dataFormatter_; }
  // The file the header and its segments read and write.
  util::file::IFileIO* GetFile() const { return file_; }
  // The threads a segment's decoding pass may use; 0 (the default) takes
  // PSM_THREADS or the machine's hardware threads.
  void SetDecodeThreads(unsigned threads) { decodeThreads_ = threads; }
  unsigned GetDecodeThreads() const;
  // The bytes a thread counts the lines of at a time while a segment is
  // opened (for tests: small files counted on several threads).
  void SetCountStretchBytes(uint64_t bytes) { countStretchBytes_ = bytes; }
  uint64_t GetCountStretchBytes() const { return countStretchBytes_; }
  // The text as one field: separators, CR and LF become spaces.
  dsc::WString ToFieldText(const dsc::WString& text) const;
  uint32_t GetSegmentCount() const { return static_cast<uint32_t>(segments_.size()); }
  psmChannelGroup* GetSegment(uint32_t index) const;

 private:
  void ReadHeaderLines();
  void SelectDatePatterns(const dsc::WString& dateText);
  void MakeFormats(const dsc::WString& dateTimePattern, const dsc::WString& datePattern);
  void LoadSegments();
  void WriteHeader();

  uint32_t state_;
  uint64_t dataStart_ = 0;
  bool multiHeadings_ = true;
  uint32_t xColumnMode_ = kXColumnsNo;
  std::vector<std::unique_ptr<psmChannelGroup>> segments_;
  std::vector<std::unique_ptr<psmLogicalChannelGroup>> channelGroups_;
  bool hideXChannels_;
  unsigned decodeThreads_ = 0;
  uint64_t countStretchBytes_ = psmLineCounter::kStretchBytes;
  bool hideCommentChannels_;
  dsc::Ref<util::file::ICsvBlock> block_;
  dsc::Ref<util::conv::ITimeFormat> timeOfDayFormat_;
  dsc::Ref<util::conv::ITimeFormat> dateFormat_;
  // Readers of dates (the first pattern) and of times of day.
  dsc::Ref<util::conv::ITimeFormat> dateTimeReader_;
  dsc::Ref<util::conv::ITimeFormat> timeOfDayReader_;
  util::file::CsvFormatterImp dataFormatter_;
  bool segmentsLoaded_ = false;
  // Whether the header's text is in the file already.
  bool headerInFile_ = false;
};

}  // namespace hx
