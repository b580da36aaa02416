// Decides what the fields of a text file hold: for a token, whether it is an
// integer, a floating-point number, a time stamp under one of a list of
// candidate patterns, or text; for a block, one type per column; for a date
// and time text, which candidate pattern it is written in.
#pragma once

#include <cstdint>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "util/textfiles/ICsvBlock.h"
#include "util/textfiles/ValueType.h"

namespace hx::util::file {

// Candidate time patterns in order of preference; an index into the list
// names a pattern.
using TimePatternList = std::vector<dsc::WString>;

class CvsDataTypeGuesser {
 public:
  // kValueNone for an empty text, kValueInt32 for an integer (only spaces
  // and tabs after it), kValueDouble for a floating-point number written with
  // decimalSeparator or '.' (or one of the words "1.#INF", "-1.#INF", "NaN"),
  // kValueTimeStamp when a pattern reproduces it (patternIndex is then set),
  // otherwise kValueText.
  static ValueType GuessTokenType(const dsc::WString& text, const TimePatternList& patterns,
                                  uint32_t& patternIndex, char16_t decimalSeparator);

  // The first pattern under which the text, parsed and formatted again, is
  // found in the formatted text. False (index unchanged) when none does.
  static bool MatchTimePattern(const dsc::WString& text, const TimePatternList& patterns,
                               uint32_t& index);

  // The index MatchTimePattern finds; throws -6 "Unable to determine time
  // format string!" when no pattern matches.
  static uint32_t GetTimePatternIndex(const dsc::WString& text, const TimePatternList& patterns);

  // One type per column over the first lineCount lines from the block's
  // current line: the types of a column's tokens combine so that integers
  // widen to floating point, integers followed by time stamps become time
  // stamps and any other mixture becomes text; empty fields leave a column's
  // type as it is. patternIndex is the smallest pattern index matched by a
  // time stamp, or the last index (patterns.size() - 1, 0xFFFFFFFF for an
  // empty list) when none was.
  // A null block throws the bare status kStatusInternal (tStatus).
  static void GuessColumnTypes(ICsvBlock* block, uint64_t lineCount,
                               const TimePatternList& patterns, std::vector<ValueType>& types,
                               uint32_t& patternIndex);

  // The type of a column that held `held` once a token of type `next` is
  // seen in it.
  static ValueType CombineTypes(ValueType held, ValueType next);
};

}  // namespace hx::util::file
