/*
 * Turns a connection string into changes on a ConnectionOptions object that the caller already
 * holds. ApplyConnectionParameters chooses the path: IsMarkup probes the text with a reader of its
 * own, and only markup goes on to ParseConnectionParameters, which starts a second reader and asks
 * it for one element after another. An option whose element yields empty text keeps the value it
 * had, so defaults or the results of an earlier call show through.
 */
#include "format/ConnectionParameters.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "DataCache/EntryPoints.h"
#include "DataCache/Errors.h"
#include "format/MarkupReader.h"

namespace rsx_1_0 {
namespace {

using hx::dsc::WString;

bool IsSpace(char16_t unit) {
  return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

// The decimal integer at the start of the text after white space, with an
// optional sign; 0 without digits, the nearest limit when it does not fit.
int64_t LeadingInteger(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Accumulated as a negative number, which reaches the lowest value.
  constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const int digit = text[i] - u'0';
    // The division truncates toward zero, so this bound is the lowest value that can still take
    // the digit. With value -922337203685477580, digit 8 passes and gives exactly kLowest, while
    // digit 9 has the bound -922337203685477579 and overflows.
    if (value < (kLowest + digit) / 10) {
      overflow = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? kLowest : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  // Text 9223372036854775808 without a minus arrives here as kLowest, whose negation does not fit
  // in int64_t.
  return value == kLowest ? std::numeric_limits<int64_t>::max() : -value;
}

}  // namespace

bool IsMarkup(const WString& text) {
  MarkupReader reader(text);
  return reader.NextElement();
}

void ParseConnectionParameters(ConnectionOptions& options, const WString& text) {
  MarkupReader reader(text, true);

  WString fileName;
  bool readOnly = false;
  reader.GetFileName(fileName, readOnly);
  if (!fileName.empty()) {
    options.fileName = fileName;
    // Taken over only together with a name, so a read-only mark without a file name changes
    // nothing.
    options.readOnly = readOnly;
  }

  const WString encoding = reader.GetElement(u"encoding");
  if (!encoding.empty()) {
    options.encoding =
        encoding == u"utf16" ? hx::util::file::kEncodingUtf16 : hx::util::file::kEncodingAnsi;
  }

  if (reader.HasElement(u"delimiter")) {
    const WString delimiter = reader.Content();
    if (delimiter == u"comma" || delimiter == u"komma") {
      options.delimiters.Assign(u',');
    } else if (delimiter == u"tab") {
      options.delimiters.Assign(u'\t');
    }
  }

  const WString startRow = reader.GetElement(u"startrow");
  if (!startRow.empty()) options.startRow = LeadingInteger(startRow.View());

  const WString channelNames = reader.GetElement(u"channelnames");
  if (!channelNames.empty()) options.channelNames = channelNames != u"no";

  const WString decimalPoint = reader.GetElement(u"decimalpoint");
  if (!decimalPoint.empty()) options.decimalPoint = decimalPoint[0];

  const WString timeFormat = reader.GetElement(u"timeformat");
  if (!timeFormat.empty()) options.timeFormat = timeFormat;

  const WString model = reader.GetElement(u"model");
  if (!model.empty()) {
    // Thrown before create is set; the options handled further down then keep their earlier values
    // too.
    if (model != DataCache::kModelAddress) throw DataCache::eErrRefused;
    options.create = true;
  }

  const WString multiHeader = reader.GetElement(u"multiheader");
  if (!multiHeader.empty()) options.multiHeadings = multiHeader == u"yes";

  if (reader.HasElement(u"startrow")) options.startRowAbsent = false;

  // A positive count; anything else keeps the default.
  const WString threads = reader.GetElement(u"threads");
  // Four digits at most keep the count within 9999, so the sum below cannot overflow: "0012" gives
  // 12, "12345" is ignored.
  if (!threads.empty() && threads.size() <= 4 &&
      std::all_of(threads.begin(), threads.end(),
                  [](char16_t u) { return u >= u'0' && u <= u'9'; })) {
    unsigned count = 0;
    for (const char16_t unit : threads) count = count * 10 + (unit - u'0');
    options.threads = count;
  }

  const WString displayX = reader.GetElement(u"DisplayXChannels");
  if (!displayX.empty()) options.displayXChannels = displayX == u"yes";
}

void ApplyConnectionParameters(ConnectionOptions& options, const WString& text) {
  if (text.empty()) return;
  if (!IsMarkup(text)) {
    options.fileName = text;
    // Cleared because the options may still hold true from earlier markup.
    options.readOnly = false;
    return;
  }
  ParseConnectionParameters(options, text);
}

}  // namespace rsx_1_0
