// What a connection parameter string sets, with the values that hold when it
// does not say otherwise. Of these, the file name, read-only, delimiters,
// create, multi headings and display X channels change what the format does;
// the others are kept for completeness.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"
#include "util/textfiles/CharSet.h"
#include "util/textfiles/Encoding.h"

namespace rsx_1_0 {

struct ConnectionOptions {
  hx::dsc::WString fileName;
  hx::util::file::Encoding encoding = hx::util::file::kEncodingAnsi;
  hx::util::file::CharSet delimiters{u'\t'};
  int64_t startRow = 0;
  bool channelNames = false;
  char16_t decimalPoint = u'.';
  hx::dsc::WString timeFormat{u"MM/DD/YYYY hh:mm:ss.ffffff"};
  // A new file is to be made (the parameters name the data model).
  bool create = false;
  bool readOnly = false;
  bool startRowAbsent = true;
  // Each group of a new file gets a segment of its own.
  bool multiHeadings = true;
  // X columns of the file are shown as channels.
  bool displayXChannels = false;
  // Threads for decoding a section (0: PSM_THREADS or the machine's).
  unsigned threads = 0;
};

}  // namespace rsx_1_0
