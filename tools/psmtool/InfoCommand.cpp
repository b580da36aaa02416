// psmtool info: root attributes and a table of channels per group.
#include <cmath>
#include <nlohmann/json.hpp>

#include "tools/psmtool/ChannelByChannel.h"
#include "tools/psmtool/Commands.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Statistics.h"
#include "tools/psmtool/TablePrinter.h"
#include "tools/psmtool/TimeAxis.h"

namespace psmtool {

namespace {

using psm::host::ChannelInfo;
using psm::host::Measurement;
using Align = TablePrinter::Align;

// NaN is shown as a dash, to stand apart from real numbers in the table.
std::string Number(double v) {
  return std::isnan(v) ? "-" : Shortest(v);
}

// The order must match the cells that PrintMeasurement puts in a row: four that every channel has,
// six for the waveform and, with statistics, four more.
TablePrinter ChannelTable(bool stats) {
  TablePrinter table;
  table.AddColumn("#", Align::kRight);
  table.AddColumn("Channel");
  table.AddColumn("Unit");
  table.AddColumn("Values", Align::kRight);
  table.AddColumn("Samples", Align::kRight);
  table.AddColumn("X0", Align::kRight);
  table.AddColumn("Delta_X", Align::kRight);
  table.AddColumn("X name");
  table.AddColumn("X unit");
  table.AddColumn("Start time");
  if (stats) {
    table.AddColumn("Min", Align::kRight);
    table.AddColumn("Max", Align::kRight);
    table.AddColumn("Mean", Align::kRight);
    table.AddColumn("NaN", Align::kRight);
  }
  return table;
}

// Everything is gathered (and the values read) before anything is printed,
// so that a failing read leaves no half-written report.
void PrintMeasurement(ToolContext& context, const std::string& path, Measurement& m, bool stats,
                      bool blankLineFirst) {
  // Without statistics no values are read, so the total is 0 and the bar has nothing to count.
  const uint64_t total = stats ? TotalValues(m) : 0;
  ProgressBar progress(context.Err(), "reading " + path, total, context.ProgressWanted(total));
  ChannelByChannel reader(context, path, m);
  std::vector<TablePrinter> tables;
  for (size_t g = 0; g < m.Groups().size(); ++g) {
    const auto& group = m.Groups()[g];
    TablePrinter table = ChannelTable(stats);
    for (size_t c = 0; c < group.channels.size(); ++c) {
      const ChannelInfo& ch = group.channels[c];
      std::vector<std::string> row{std::to_string(c), ch.name, ch.unit,
                                   std::to_string(ch.valueCount)};
      if (ch.hasWaveform) {
        row.insert(row.end(), {std::to_string(ch.samples), Shortest(ch.x0), Shortest(ch.deltaX),
                               ch.xName, ch.xUnit, psm::host::FormatDateTime(ch.startTime)});
      } else {
        // A channel without a waveform gets six blank cells, one for each waveform column. Without
        // them the statistics would slide left under the wrong headings.
        row.resize(row.size() + 6);
      }
      if (stats) {
        // A fresh object for each channel keeps the figures of one from running into the next.
        Statistics s;
        reader.ReadAll(g, c, s, &progress);
        row.insert(row.end(), {Number(s.Min()), Number(s.Max()),
                               std::isnan(s.Mean()) ? "-" : General(s.Mean(), 10),
                               std::to_string(s.NanCount())});
      }
      table.AddRow(std::move(row));
    }
    tables.push_back(std::move(table));
  }
  // The bar is finished before the report starts, so that the two do not mix on a terminal.
  progress.Finish();

  std::ostream& out = context.Out();
  if (blankLineFirst) out << '\n';
  const auto& root = m.Root();
  // Values start at column 13: "File" is followed by nine spaces and "Description" by two. A key
  // must not be longer than 13 characters, or the unsigned subtraction wraps round. An empty value
  // leaves the key without trailing spaces.
  const auto field = [&](const char* key, const std::string& value) {
    std::string line = key;
    if (!value.empty()) line += std::string(13 - line.size(), ' ') + value;
    out << line << '\n';
  };
  field("File", path);
  field("Name", root.name);
  field("Description", root.description);
  field("Author", root.author);
  field("Date", psm::host::FormatDateTime(root.dateTime));
  field("Groups", std::to_string(m.Groups().size()));
  for (size_t g = 0; g < m.Groups().size(); ++g) {
    const auto& group = m.Groups()[g];
    out << "\nGroup " << g << ": " << group.name << " (" << group.channels.size()
        << (group.channels.size() == 1 ? " channel)\n" : " channels)\n");
    // The tables were added in group order, so the same index finds the one that belongs to this
    // heading.
    tables[g].Print(out);
  }
}

// JSON has no notation for NaN or infinity, so both become null.
nlohmann::json JsonNumber(double v) {
  return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

// A date that is not set becomes null, so the key is there in either case.
nlohmann::json Date(const psm::host::DateTime& t) {
  return t.valid ? nlohmann::json(IsoDateTime(t)) : nlohmann::json(nullptr);
}

// The whole listing as one JSON object on one line.
void PrintJson(ToolContext& context, const std::string& path, Measurement& m, bool stats) {
  const uint64_t total = stats ? TotalValues(m) : 0;
  ProgressBar progress(context.Err(), "reading " + path, total, context.ProgressWanted(total));
  ChannelByChannel reader(context, path, m);
  const auto& root = m.Root();
  nlohmann::json doc{{"file", path},
                     {"name", root.name},
                     {"description", root.description},
                     {"author", root.author},
                     {"date", Date(root.dateTime)}};
  // The reference points into doc, so each group appended below lands in the document directly.
  auto& groups = doc["groups"] = nlohmann::json::array();
  for (size_t g = 0; g < m.Groups().size(); ++g) {
    const auto& group = m.Groups()[g];
    nlohmann::json channels = nlohmann::json::array();
    for (size_t c = 0; c < group.channels.size(); ++c) {
      const ChannelInfo& ch = group.channels[c];
      nlohmann::json j{{"name", ch.name}, {"unit", ch.unit}, {"values", ch.valueCount}};
      // For a channel without a waveform these keys are left out altogether, not set to null. A
      // null x0 therefore means a waveform whose start is not finite.
      if (ch.hasWaveform) {
        j["samples"] = ch.samples;
        j["x0"] = JsonNumber(ch.x0);
        j["deltaX"] = JsonNumber(ch.deltaX);
        j["xName"] = ch.xName;
        j["xUnit"] = ch.xUnit;
        j["startTime"] = Date(ch.startTime);
      }
      if (stats) {
        Statistics s;
        reader.ReadAll(g, c, s, &progress);
        j["min"] = JsonNumber(s.Min());
        j["max"] = JsonNumber(s.Max());
        j["mean"] = JsonNumber(s.Mean());
        j["nan"] = s.NanCount();
      }
      channels.push_back(std::move(j));
    }
    groups.push_back({{"name", group.name}, {"channels", std::move(channels)}});
  }
  progress.Finish();
  // An indent of -1 keeps the output on one line. Names come from the file and may hold bytes that
  // are not valid UTF-8; the replace handler substitutes them, where the default one would throw
  // and lose the whole listing.
  context.Out() << doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace

// A file that fails is reported and the next one is still tried. With three files of which the
// second is broken, the first and third are listed and the status is kExitFailed.
int RunInfo(ToolContext& context, const InfoOptions& options) {
  int status = kExitOk;
  bool first = true;
  for (const auto& path : options.files) {
    try {
      // The measurement is opened inside the loop and released at the end of each round, so that
      // files are not held open together.
      auto m = context.Open(path);
      if (options.json)
        PrintJson(context, path, *m, options.stats);
      else
        PrintMeasurement(context, path, *m, options.stats, !first);
      // Reached only after a listing succeeded, so a failed first file does not put a blank line
      // at the top of the output.
      first = false;
    } catch (const ToolError& e) {
      context.Report(e.what());
      status = kExitFailed;
    } catch (const psm::host::Error& e) {
      context.Report(ToolContext::FileMessage(path, e));
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace psmtool
