// The subcommands of psmtool: their options as parsed from the command line
// and the functions that carry them out. Each returns the exit status;
// usage errors throw SelectionError, failures ToolError.
#pragma once

#include <string>
#include <vector>

#include "tools/psmtool/ToolContext.h"
#include "tools/psmtool/ValueTableWriter.h"

namespace psmtool {

struct InfoOptions {
  std::vector<std::string> files;
  bool stats = false;
  bool json = false;  // one JSON object per file, on one line
};
int RunInfo(ToolContext& context, const InfoOptions& options);

struct DumpOptions {
  std::string file;
  std::string group;  // empty: the first
  std::vector<std::string> channels;
  std::string range;  // empty: all values
  std::string format = "tsv";
  std::string time = "relative";
  bool align = false;
  std::string out = "-";
};
int RunDump(ToolContext& context, const DumpOptions& options);

// The table layout that --time, --align and --units-row ask for. Throws
// SelectionError for an unknown time mode.
TableOptions TableOptionsOf(const std::string& time, bool align, bool unitsRow);

struct ExportOptions {
  std::vector<std::string> files;
  std::string out;
  std::string format = "csv";
  std::string time = "relative";
  bool align = false;
  bool unitsRow = false;
  int jobs = 1;
};
int RunExport(ToolContext& context, const ExportOptions& options);

struct ImportOptions {
  std::vector<std::string> inputs;  // one group each
  std::string out;
  std::string group;  // empty: the input's file name without extension
  std::vector<std::string> units;
  std::string x0;  // empty: 0, or what the metadata or the X column say
  std::string dx;  // empty: 1, or what the metadata or the X column say
  std::string xName;
  std::string xUnit;
  std::string date;  // empty: now
  bool comma = false;
  std::string delimiter;  // empty: found in the first lines
  std::string decimal;    // empty: '.'
  std::string naValues;   // comma-separated texts read as NaN
  bool unitsRow = false;
  std::string xColumn;
  bool strict = false;
  bool noMetadata = false;
};
int RunImport(ToolContext& context, const ImportOptions& options);

struct PlotOptions {
  std::string file;
  std::string out;
  std::string group;  // empty: every group, one panel each
  std::vector<std::string> channels;
  int width = 960;
  int height = 0;                  // 0: 300 per panel
  std::string layout = "by-unit";  // shared (a panel per group), by-unit, per-channel
  std::string from, to;            // the X range; empty: all
  std::string title;               // empty: the file's name
};
int RunPlot(ToolContext& context, const PlotOptions& options);

struct ValidateOptions {
  std::vector<std::string> files;
  bool strict = false;  // warnings refuse the file (exit 2)
  int jobs = 1;
};
int RunValidate(ToolContext& context, const ValidateOptions& options);

struct ProbeOptions {
  std::string plugin;  // empty: --plugin, or the one next to the program
};
int RunProbe(ToolContext& context, const ProbeOptions& options);

}  // namespace psmtool
