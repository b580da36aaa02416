// The settings a block reader shares with the writers it creates: character
// classes, the encoding given at creation and the formatter. Owned by the
// block; writers keep a pointer and must not outlive it.
#pragma once

#include "util/textfiles/CharSet.h"
#include "util/textfiles/CsvFormatterImp.h"
#include "util/textfiles/Encoding.h"

namespace hx::util::file {

class ICsvOStream;

struct CsvConfiguration {
  explicit CsvConfiguration(Encoding encodingGiven) : encoding(encodingGiven) {}
  CsvConfiguration(const CsvConfiguration&) = delete;
  CsvConfiguration& operator=(const CsvConfiguration&) = delete;

  CharSet separators;    // token delimiters; a writer uses the first
  CharSet lineEnds;      // a writer uses the one unit when there is exactly one, else "\r\n"
  CharSet quotes;        // a writer quotes texts with the first
  CharSet whitespace;    // skipped before, trimmed after an unquoted token
  CharSet commentSigns;  // a writer uses the first
  // The encoding given at creation: what writers encode to. The reader's own
  // encoding lives in its stream and may be changed separately.
  Encoding encoding;
  CsvFormatterImp formatter;
};

// A new writer (reference count 1) over the configuration, defined with the
// writer (CsvOStreamImp.cpp). Throws -21 "Csv configuration not O.K.!" when
// there is no separator or no line end; std::bad_alloc when out of memory.
ICsvOStream* CreateCsvOStream(CsvConfiguration& configuration);

}  // namespace hx::util::file
