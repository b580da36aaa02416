// The keys and fixed texts of the file format, one table for the header's and
// the segments' readers and writers, so that what is written is what is
// looked for. Keys are compared without regard to case when read.
#pragma once

namespace hx::psmKeys {

// Identification line (the first field of the file's first line).
inline constexpr char16_t kIdentification[] = u"Plimsor Measurement";
inline constexpr char16_t kIdentificationOld[] = u"Plimsor Datafile";
// The first line of a format this reader does not take.
inline constexpr char16_t kUnsupported[] = u"waveform";

// Global header.
inline constexpr char16_t kWriterVersion[] = u"Writer_Version";
inline constexpr char16_t kWriterVersionValue[] = u"0.92";
inline constexpr char16_t kReaderVersion[] = u"Reader_Version";
inline constexpr char16_t kReaderVersionValue[] = u"1";
inline constexpr char16_t kSeparator[] = u"Separator";
inline constexpr char16_t kSeparatorComma[] = u"Comma";
inline constexpr char16_t kSeparatorTab[] = u"Tab";
inline constexpr char16_t kDecimalSeparator[] = u"Decimal_Separator";
inline constexpr char16_t kMultiHeadings[] = u"Multi_Headings";
inline constexpr char16_t kYes[] = u"Yes";
inline constexpr char16_t kNo[] = u"No";
inline constexpr char16_t kXColumns[] = u"X_Columns";
inline constexpr char16_t kXColumnsNoValue[] = u"No";
inline constexpr char16_t kXColumnsOneValue[] = u"One";
inline constexpr char16_t kXColumnsMultiValue[] = u"Multi";
// The older name of X_Columns: "No" means one X column, anything else Multi.
inline constexpr char16_t kMultiXCols[] = u"Multi_X_Cols";
inline constexpr char16_t kTimePref[] = u"Time_Pref";
inline constexpr char16_t kTimePrefValue[] = u"Relative";
inline constexpr char16_t kOperator[] = u"Operator";
inline constexpr char16_t kProject[] = u"Project";
inline constexpr char16_t kDescription[] = u"Description";
// Header and segment rows alike.
inline constexpr char16_t kDate[] = u"Date";
inline constexpr char16_t kTime[] = u"Time";
inline constexpr char16_t kEndOfHeader[] = u"***End_of_Header***";

// Segment header rows, in the order they are read.
inline constexpr char16_t kChannels[] = u"Channels";
inline constexpr char16_t kSamples[] = u"Samples";
inline constexpr char16_t kYUnitLabel[] = u"Y_Unit_Label";
inline constexpr char16_t kXUnitLabel[] = u"X_Unit_Label";
inline constexpr char16_t kXDimension[] = u"X_Dimension";
inline constexpr char16_t kX0[] = u"X0";
inline constexpr char16_t kDeltaX[] = u"Delta_X";

// Heading line.
inline constexpr char16_t kXValueHeading[] = u"X_Value";
inline constexpr char16_t kCommentHeading[] = u"Comment";

// What an empty X name reads and writes as, and the X unit written where a
// channel has none but another has one.
inline constexpr char16_t kDefaultXDimension[] = u"Time";
inline constexpr char16_t kDefaultXUnit[] = u"s";
// The name of a group whose first data line names none.
inline constexpr char16_t kDefaultGroupName[] = u"Plimsor_Data";

}  // namespace hx::psmKeys
