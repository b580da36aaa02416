// Pieces of measurement files for the reading tests, written with "\t"
// between fields and "\n" at line ends (Crlf makes the file's CR LF).
#pragma once

#include <string>

#include "tests/format/support/PsmFixture.h"

namespace hx::test {

// A global header with the given settings lines (each ending in "\n").
inline std::string HeaderWith(const std::string& settings) {
  return "Plimsor Measurement\t\n" + settings + "***End_of_Header***\t\n";
}

inline std::string StandardSettings(const std::string& mode = "One",
                                    const std::string& multiHeadings = "Yes") {
  return "Writer_Version\t0.92\nSeparator\tTab\nMulti_Headings\t" + multiHeadings +
         "\nX_Columns\t" + mode + "\nDate\t2024/03/05\nTime\t14:07:09.250\n";
}

// A mode One segment of two channels A and B with two samples each.
inline std::string TwoChannelSegment(const std::string& name = "G") {
  return "\nChannels\t2\t\t\n"
         "Samples\t2\t2\t\n"
         "Date\t2024/03/05\t2024/03/05\t\n"
         "Time\t14:07:09.250\t14:07:09.250\t\n"
         "X_Dimension\tTime\tTime\t\n"
         "X0\t0\t0\t\n"
         "Delta_X\t0.5\t0.5\t\n"
         "***End_of_Header***\n"
         "X_Value\tA\tB\tComment\n"
         "0\t1\t2\t" +
         name +
         "\n"
         "0.5\t3\t4\t\n";
}

inline std::string StandardFile() {
  return Crlf(HeaderWith(StandardSettings()) + TwoChannelSegment());
}

}  // namespace hx::test
