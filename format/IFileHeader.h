// The global header of a measurement file: the file's separators, the date
// and time notation, the header's date and time, its other keys and values,
// and the channel groups of the file.
//
// The virtual operations keep this order; the destructor comes first.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "hx/dsc/CompareNoCase.h"
#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/conv/TimeStamp.h"

namespace hx {

class IChannelGroup;

class IFileHeader {
 public:
  // The file is not owned.
  explicit IFileHeader(util::file::IFileIO* file);
  IFileHeader(const IFileHeader&) = delete;
  IFileHeader& operator=(const IFileHeader&) = delete;
  virtual ~IFileHeader();

  virtual void ReadHeader() = 0;
  // The file's name as it was opened.
  virtual void GetFilePath(dsc::WString& out);
  virtual void GetDateTime(util::conv::TimeStamp& out);
  virtual void SetDateTime(const util::conv::TimeStamp& dateTime) = 0;
  virtual void SetValue(const dsc::WString& key, const dsc::WString& value) = 0;
  virtual uint32_t GetChannelGroupCount() = 0;
  virtual IChannelGroup* GetChannelGroup(uint32_t index) = 0;
  virtual IChannelGroup* CreateChannelGroup(uint32_t& index) = 0;
  virtual void Save() = 0;

  // The value stored under the key (case ignored), or an empty text.
  void GetValue(const dsc::WString& key, dsc::WString& out) const;

 protected:
  util::file::IFileIO* file_;
  char16_t separator_ = u'\t';
  char16_t decimalSeparator_ = u'.';
  // The first pattern reads the dates and times of the segments.
  std::vector<dsc::WString> dateTimePatterns_;
  util::conv::TimeStamp dateTime_;
  std::map<dsc::WString, dsc::WString, dsc::LessNoCase> keys_;
};

}  // namespace hx
