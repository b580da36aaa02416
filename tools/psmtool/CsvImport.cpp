/*
 * Builds a measurement of one group from CSV text and collects warnings about what the file cannot
 * hold. ReadCsvMeasurement takes the header and the units row, settles which column gives X and
 * which become channels, and only then reads values, so a misnamed channel is refused before the
 * long part. X values are gathered whole, because FitX needs the last one to judge their step.
 * CountRecords is a pass of its own that uses up its stream, which must be rewound before values
 * are read from it.
 */
#include "tools/psmtool/CsvImport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "tools/psmtool/CsvReader.h"
#include "tools/psmtool/DateText.h"
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/TimeAxis.h"

namespace psmtool {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Quoted(const std::string& text) {
  std::string q = "\"";
  q += text;
  q += '"';
  return q;
}

bool Blank(const std::string& field) {
  return field.find_first_not_of(" \t") == std::string::npos;
}

std::string Trimmed(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

// "Name [unit]" split; the unit empty without brackets.
std::pair<std::string, std::string> NameAndUnit(const std::string& heading) {
  const std::string h = Trimmed(heading);
  // The last " [" counts: "Speed [km/h]" has 12 characters and the bracket at 5, so the unit is
  // the 12 - 5 - 3 = 4 characters from 7, "km/h". "A [b] [c]" gives the name "A [b]" and the unit
  // "c".
  if (h.size() > 3 && h.back() == ']') {
    const size_t open = h.rfind(" [");
    if (open != std::string::npos && open > 0)
      return {Trimmed(h.substr(0, open)), h.substr(open + 2, h.size() - open - 3)};
  }
  return {heading, ""};
}

// Values of a column that the file cannot hold, for the warning.
struct Unwritable {
  uint64_t count = 0;
  uint64_t firstLine = 0;
};

// X from a column: numbers, or dates and times as seconds from the first.
struct XColumn {
  size_t index = 0;
  bool dates = false;
  psm::host::DateTime first;
  std::vector<double> x;
  // The file's line of each X value, kept where it is not the line after
  // the previous one's (blank lines, records over several lines): (index,
  // line) pairs, so that a file of one record a line keeps none.
  std::vector<std::pair<size_t, uint64_t>> lineJumps;

  void Add(double value, uint64_t line) {
    if (x.empty() || Line(x.size() - 1) + 1 != line) lineJumps.emplace_back(x.size(), line);
    x.push_back(value);
  }
  uint64_t Line(size_t k) const {
    const auto after = std::upper_bound(lineJumps.begin(), lineJumps.end(), k,
                                        [](size_t i, const auto& jump) { return i < jump.first; });
    const auto& [index, line] = *(after - 1);
    return line + (k - index);
  }
};

// X0 and Delta_X of an evenly stepping X column; CsvError naming the line
// where it does not.
void FitX(const XColumn& column, const std::string& name, double& x0, double& dx) {
  const auto& x = column.x;
  if (x.empty()) return;
  x0 = x[0];
  if (x.size() == 1) return;
  const double step = (x.back() - x[0]) / static_cast<double>(x.size() - 1);
  // The step as its texts give it, without the rounding of the division.
  dx = ParseNumber(General(step, 12)).value_or(step);
  // Written as !(dx > 0) so that NaN is refused too. Only the two ends have been compared so far:
  // 0, 5, 3 passes here with a step of 1.5 and fails below at the 5, where 1.5 is due.
  if (!(dx > 0) || !std::isfinite(dx))
    throw CsvError(column.Line(1),
                   "the X column " + Quoted(name) + " does not increase, so it gives no Delta_X");
  for (size_t k = 1; k < x.size(); ++k) {
    const double due = x0 + static_cast<double>(k) * dx;
    // Each due value is computed from x0, not from its predecessor, so rounding does not add up.
    // The tolerance is a millionth of a step plus a share for the size of X itself: with a step of
    // 0.01 at X = 1000 it is 1e-8 + 1e-9.
    if (std::abs(x[k] - due) > dx * 1e-6 + std::abs(due) * 1e-12)
      throw CsvError(column.Line(k), "the X column " + Quoted(name) + " does not step evenly (" +
                                         Shortest(x[k]) + " where " + RelativeText(due) +
                                         " is due): a measurement file holds only an even step");
  }
}

}  // namespace

std::pair<std::string, std::string> ParseUnitOption(std::string_view text) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0)
    throw SelectionError("a unit is given as CHANNEL=UNIT, not \"" + std::string(text) + "\"");
  // Nothing after the '=' is allowed: "Speed=" gives an empty unit, which clears the one from the
  // heading.
  return {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

char SniffDelimiter(std::string_view head) {
  // Whole lines only: the last one may be cut.
  const size_t end = head.find_last_of("\r\n");
  const std::string sample(head.substr(0, end == std::string_view::npos ? head.size() : end));
  char best = ',';
  size_t bestFields = 1;
  // In "a;b;c" followed by "1,5;2;3" the comma yields 1 and then 2 fields and drops out, while the
  // semicolon yields 3 both times and wins. On a tie the earlier candidate stays, since a later
  // one must give more fields.
  for (char candidate : {',', ';', '\t'}) {
    std::istringstream in(sample);
    CsvReader reader(in, candidate);
    std::vector<std::string> fields;
    size_t count = 0, lines = 0;
    bool even = true;
    try {
      while (lines < 20 && reader.Next(fields)) {
        if (fields.empty()) continue;
        if (lines++ == 0)
          count = fields.size();
        else if (fields.size() != count)
          even = false;
      }
    } catch (const CsvError&) {
      // A wrong candidate can make sound text look malformed: "a";"b" read with commas has text
      // after a closing quote. That rules out the candidate, not the file.
      even = false;
    }
    if (even && count > bestFields) best = candidate, bestFields = count;
  }
  return best;
}

uint64_t CountRecords(std::istream& in, char delimiter) {
  CsvReader reader(in, delimiter);
  std::vector<std::string> fields;
  uint64_t records = 0;
  while (reader.Next(fields))
    if (!fields.empty()) ++records;
  return records;
}

std::string AsWritten(std::string_view text) {
  // The characters of 0x80-0x9F in Windows-1252; 0xA0-0xFF are Latin-1.
  static const char32_t kHigh[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                   0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                   0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t cp;
    size_t n;
    if (b < 0x80) {
      out += text[i++];
      continue;
    }
    // The lead byte tells the length of the sequence and gives the top bits. The euro sign E2 82
    // AC starts with 2, becomes 0x82 and then 0x20AC, which is in the table. A byte that cannot
    // lead counts as one unknown character.
    if ((b & 0xE0) == 0xC0)
      cp = b & 0x1F, n = 2;
    else if ((b & 0xF0) == 0xE0)
      cp = b & 0x0F, n = 3;
    else if ((b & 0xF8) == 0xF0)
      cp = b & 0x07, n = 4;
    else
      cp = 0xFFFD, n = 1;
    // A sequence cut off by the end of the text takes what is left. The loop below only shifts
    // 0xFFFD further up, out of reach of the table, so the remainder becomes a single '?'.
    if (i + n > text.size()) n = text.size() - i, cp = 0xFFFD;
    for (size_t k = 1; k < n; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    const bool fits = (cp >= 0xA0 && cp <= 0xFF) ||
                      std::find(std::begin(kHigh), std::end(kHigh), cp) != std::end(kHigh);
    // The original bytes are copied, so the result is still UTF-8 and FitsCodePage can compare it
    // with its input.
    out += fits ? std::string(text.substr(i, n)) : std::string("?");
    i += n;
  }
  return out;
}

bool FitsCodePage(std::string_view text) {
  return AsWritten(text) == text;
}

psm::host::MeasurementSpec ReadCsvMeasurement(std::istream& in, const CsvImportOptions& options,
                                              const std::function<void(uint64_t)>& progress,
                                              CsvImportReport* report, uint64_t records) {
  CsvReader reader(in, options.delimiter);
  std::vector<std::string> fields;
  // The header: the first record that is not an empty line.
  bool header = false;
  while ((header = reader.Next(fields)) && fields.empty()) {
  }
  if (!header) throw CsvError(reader.RecordLine() + 1, "no header row naming the channels");
  const std::vector<std::string> headings = fields;
  const size_t columns = headings.size();
  const TableMetadata* meta = options.metadata;
  // Further down, metadata is applied to columns by position, so the headings must agree in
  // number, order and text before any of it is used.
  if (meta) {
    bool same = meta->columns.size() == columns;
    for (size_t i = 0; same && i < columns; ++i) same = meta->columns[i].heading == headings[i];
    if (!same)
      throw CsvError(reader.RecordLine(),
                     "the header row is not the one that the metadata beside the file names; "
                     "give --no-metadata to read the file without it");
  }

  std::vector<std::string> unitsRow(columns);
  // Unlike the header and the values, this row is not searched for past empty lines: an empty line
  // here has 0 fields and is refused.
  if (options.unitsRow || (meta && meta->unitsRow)) {
    if (!reader.Next(fields)) throw CsvError(reader.RecordLine() + 1, "no units row");
    if (fields.size() != columns)
      throw CsvError(reader.RecordLine(), "the units row has " + std::to_string(fields.size()) +
                                              " fields where the header row has " +
                                              std::to_string(columns));
    unitsRow = fields;
  }

  // Which column gives X, and which become channels.
  std::optional<XColumn> xColumn;
  if (!options.xColumn.empty()) {
    psm::host::GroupInfo names;
    for (const auto& h : headings) {
      names.channels.emplace_back();
      names.channels.back().name = h;
    }
    names.name = options.groupName;
    try {
      xColumn = XColumn{SelectChannels(names, {options.xColumn})[0], false, {}, {}, {}};
      xColumn->x.reserve(records);
    } catch (const SelectionError& e) {
      throw SelectionError("--x-column: " + std::string(e.what()));
    }
  }
  psm::host::GroupSpec group;
  group.name = meta && options.groupName.empty() ? meta->group : options.groupName;
  std::vector<size_t> sourceColumn;  // of each channel
  std::vector<uint64_t> keep;        // values each channel keeps
  psm::host::GroupInfo names;        // for picking channels by name or position
  for (size_t i = 0; i < columns; ++i) {
    // Skipped columns make channel numbers differ from column numbers; sourceColumn leads back
    // from a channel to its field.
    if (xColumn && i == xColumn->index) continue;
    if (meta && meta->columns[i].time) continue;
    psm::host::ChannelSpec channel;
    uint64_t count = std::numeric_limits<uint64_t>::max();
    if (meta) {
      channel = meta->columns[i].channel;
      count = meta->columns[i].values;
    } else {
      auto [name, unit] = NameAndUnit(headings[i]);
      channel.name = name.empty() ? "Channel_" + std::to_string(i + 1) : name;
      channel.unit = unit;
      channel.x0 = options.x0;
      channel.deltaX = options.deltaX;
      channel.xName = options.xName;
      channel.xUnit = options.xUnit;
    }
    // Units override one another in this order: heading or metadata, a filled cell of the units
    // row, then --unit below.
    if (!unitsRow[i].empty()) channel.unit = unitsRow[i];
    names.channels.emplace_back();
    names.channels.back().name = channel.name;
    // A channel that the metadata says is shorter than the table reserves only its own length; 0
    // records means the number is not known.
    if (records) channel.values.reserve(std::min<uint64_t>(records, count));
    group.channels.push_back(std::move(channel));
    sourceColumn.push_back(i);
    keep.push_back(count);
  }
  names.name = group.name;
  // `names` runs parallel to group.channels, so the indices found fit both. The X column and time
  // columns are in neither, so they take no unit and do not count in positions.
  for (const auto& [which, unit] : options.units) {
    try {
      for (size_t i : SelectChannels(names, {which})) group.channels[i].unit = unit;
    } catch (const SelectionError& e) {
      throw SelectionError("--unit " + which + "=" + unit + ": " + e.what());
    }
  }

  std::vector<Unwritable> unwritable(group.channels.size());
  std::string text;
  uint64_t count = 0;
  // NA texts are compared before the decimal sign is replaced, so they are given as the file
  // writes them. `text` lives outside the lambda to reuse its buffer from field to field.
  const auto number = [&](const std::string& field, size_t column) -> double {
    if (Blank(field)) return kNaN;
    const std::string trimmed = Trimmed(field);
    for (const auto& na : options.naValues)
      if (trimmed == na) return kNaN;
    const std::string* source = &field;
    if (options.decimal != '.') {
      text = field;
      std::replace(text.begin(), text.end(), options.decimal, '.');
      source = &text;
    }
    const auto value = ParseNumber(*source);
    if (!value) {
      std::string hint;
      if (options.decimal == '.' && field.find(',') != std::string::npos)
        hint = "; for a decimal comma give --decimal ,";
      else if (!options.naValues.empty() || Trimmed(field).size() <= 4)
        hint = "; for a text that stands for no value give --na-values " + Trimmed(field);
      throw CsvError(reader.RecordLine(), "field " + std::to_string(column + 1) + " (\"" + field +
                                              "\") is not a number" + hint);
    }
    return *value;
  };
  while (reader.Next(fields)) {
    if (fields.empty()) continue;
    if (fields.size() != columns)
      throw CsvError(reader.RecordLine(),
                     std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                         " where the header row has " + std::to_string(columns));
    for (size_t c = 0; c < group.channels.size(); ++c) {
      auto& values = group.channels[c].values;
      const double value = number(fields[sourceColumn[c]], sourceColumn[c]);
      // With 3 values named by the metadata and 5 records in the table, the cells in records 4 and
      // 5 must be blank or NA and are dropped, not stored as NaN. The field is parsed first, so
      // text that is no number is refused there too.
      if (values.size() >= keep[c]) {
        if (!std::isnan(value))
          throw CsvError(reader.RecordLine(), "a value of " + Quoted(group.channels[c].name) +
                                                  " after its " + std::to_string(keep[c]) +
                                                  " values that the metadata names");
        continue;
      }
      // The value is still stored, which keeps the channel in step with the records; here it is
      // only counted for the warning.
      if (std::isinf(value)) {
        if (unwritable[c].count++ == 0) unwritable[c].firstLine = reader.RecordLine();
      }
      values.push_back(value);
    }
    if (xColumn) {
      const std::string& field = fields[xColumn->index];
      double x = kNaN;
      // The first record decides for the whole column, and a text that reads as a number is taken
      // as one before a date is tried. From then on a field of the other kind is an error.
      if (xColumn->x.empty() && !ParseNumber(field) && ParseDateTime(Trimmed(field))) {
        xColumn->dates = true;
        xColumn->first = *ParseDateTime(Trimmed(field));
      }
      if (xColumn->dates) {
        const auto t = ParseDateTime(Trimmed(field));
        if (!t)
          throw CsvError(reader.RecordLine(), "the X column holds " + Quoted(field) +
                                                  ", not a date and time YYYY-MM-DD hh:mm:ss");
        // Seconds count from the first record, so 12:00:00 and 12:00:10 become 0 and 10. X0 comes
        // out as 0, and the clock time goes into startTime below.
        x = SecondsBetween(xColumn->first, *t);
      } else {
        x = number(field, xColumn->index);
        // Blank and NA fields arrive as NaN and are refused here, though a channel may hold them:
        // a gap in X would leave its record without a place.
        if (!std::isfinite(x))
          throw CsvError(reader.RecordLine(), "the X column has no finite value here");
      }
      xColumn->Add(x, reader.RecordLine());
    }
    if (++count % 4096 == 0 && progress) progress(reader.Offset());
  }
  if (progress) progress(reader.Offset());
  // Channels without values would make a file without a segment, which no
  // reader takes.
  if (count == 0) throw CsvError(reader.RecordLine() + 1, "no values after the header row");

  if (xColumn) {
    double x0 = 0, dx = 1;
    FitX(*xColumn, headings[xColumn->index], x0, dx);
    for (auto& c : group.channels) {
      c.x0 = x0;
      c.deltaX = dx;
      if (xColumn->dates) {
        c.xName = "Time";
        c.xUnit = "s";
        c.startTime = xColumn->first;
      } else {
        const auto [name, unit] = NameAndUnit(headings[xColumn->index]);
        c.xName = name;
        // "Distance [m]" always supplies the X name, but its "m" is used only where neither the
        // options nor the metadata gave a unit.
        if (c.xUnit.empty()) c.xUnit = unit;
      }
    }
    if (report && xColumn->dates) report->start = xColumn->first;
  }
  if (report) {
    for (size_t c = 0; c < group.channels.size(); ++c) {
      const auto& ch = group.channels[c];
      if (unwritable[c].count)
        report->warnings.push_back(
            "column " + Quoted(headings[sourceColumn[c]]) + ": " +
            std::to_string(unwritable[c].count) +
            (unwritable[c].count == 1 ? " value" : " values") +
            " that the file cannot hold (infinite, or beyond the range of numbers), first at "
            "line " +
            std::to_string(unwritable[c].firstLine) + ", written as empty cells that read as NaN");
      for (const auto& [what, text] : {std::pair<const char*, const std::string*>{"name", &ch.name},
                                       {"unit", &ch.unit},
                                       {"X name", &ch.xName},
                                       {"X unit", &ch.xUnit}})
        if (!FitsCodePage(*text))
          report->warnings.push_back("column " + Quoted(headings[sourceColumn[c]]) + ": the " +
                                     what + " " + Quoted(*text) +
                                     " has characters outside the file's code page "
                                     "(Windows-1252), written as \"?\"");
    }
    // Names that differ only in what the code page cannot hold become one.
    for (size_t a = 0; a < group.channels.size(); ++a)
      for (size_t b = a + 1; b < group.channels.size(); ++b) {
        const auto& x = group.channels[a].name;
        const auto& y = group.channels[b].name;
        // Headings that are equal from the start are not reported here. "Ω1" and "Δ1" are, as both
        // come out as "?1".
        if (x != y && AsWritten(x) == AsWritten(y))
          report->warnings.push_back("columns " + Quoted(headings[sourceColumn[a]]) + " and " +
                                     Quoted(headings[sourceColumn[b]]) + " are both written as " +
                                     Quoted(AsWritten(x)));
      }
    if (!FitsCodePage(group.name))
      report->warnings.push_back("the group name " + Quoted(group.name) +
                                 " has characters outside the file's code page (Windows-1252), "
                                 "written as \"?\"");
  }

  psm::host::MeasurementSpec measurement;
  if (meta) {
    measurement.description = meta->root.description;
    measurement.author = meta->root.author;
    measurement.dateTime = meta->root.dateTime;
  }
  // Moves the group away, so the warnings that read its names have to come before.
  measurement.groups.push_back(std::move(group));
  return measurement;
}

}  // namespace psmtool
