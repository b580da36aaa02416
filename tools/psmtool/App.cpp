/*
 * Turns a command line into one call of a subcommand's Run function and an exit status. The
 * arguments are first rewritten or refused by Prepare, which handles the word "help" and suggests
 * a name for a mistyped subcommand. CLI11 then parses what is left straight into option structs
 * that live on RunTool's stack, and the struct of the chosen subcommand goes to its Run function
 * together with the shared context. Help and version requests leave by the same exception path as
 * usage errors and differ from them by their code.
 */
#include "tools/psmtool/App.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "tools/psmtool/Commands.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/SvgPlot.h"

namespace psmtool {

namespace {

// Prepare refuses a word that is not listed here before CLI11 sees it, so a new subcommand needs
// an entry as well as its add_subcommand call. The order matters: it settles ties in Nearest, and
// "probe" is expected last when the list is printed.
const char* const kSubcommands[] = {"info", "dump",     "export", "import",
                                    "plot", "validate", "probe"};

// Counts the insertions, deletions and substitutions that turn a into b, keeping a single row of
// the usual table. After round i, row[j] is the distance between the first i characters of a and
// the first j of b. "dmp" to "dump" gives 1.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's row[j - 1], which the inner loop has overwritten by the time a
    // substitution needs it.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The subcommand a mistyped word most likely means: the nearest by edit
// distance, or one that starts with it; empty when none is near.
std::string Nearest(const std::string& word) {
  std::string best;
  // With a strict comparison below, this limit accepts distances up to 2, and the earlier name
  // wins a tie. "exprt" finds "export" at distance 1; "p" finds "plot" at 0 as a prefix, and
  // "probe", also 0, comes too late to replace it.
  size_t bestDistance = 3;
  for (const char* name : kSubcommands) {
    const std::string n = name;
    const size_t d = n.rfind(word, 0) == 0 ? 0 : EditDistance(word, n);
    if (d < bestDistance) best = n, bestDistance = d;
  }
  return best;
}

// The arguments with "help [SUBCOMMAND]" turned into "[SUBCOMMAND] --help";
// an error message for a word where a subcommand belongs that names none.
std::string Prepare(std::vector<std::string>& args) {
  // Starts after the program name and decides on the first word that is neither an option nor the
  // value of --plugin; later words are left to CLI11.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The path after --plugin is a separate argument and would otherwise be taken for a
    // subcommand. The form --plugin=PATH is one argument and is passed over by the test for a
    // leading dash.
    if (a == "--plugin") {
      ++i;
      continue;
    }
    if (!a.empty() && a[0] == '-') continue;
    if (a == "help") {
      // "psmtool help dump" becomes "psmtool dump --help", and a lone "help" becomes "--help". The
      // erase changes the vector that `a` refers into, so `a` must not be used after it.
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      args.push_back("--help");
      return {};
    }
    for (const char* name : kSubcommands)
      if (a == name) return {};
    std::string text = "psmtool: \"" + a + "\" is not a subcommand";
    const std::string near = Nearest(a);
    if (!near.empty()) text += "; did you mean \"" + near + "\"?";
    text += "\nThe subcommands: ";
    // The last name gets no comma, and it is recognised by its text rather than its position.
    for (const char* name : kSubcommands)
      text += std::string(name) + (name == std::string("probe") ? "" : ", ");
    return text + ". Run psmtool --help for more information.\n";
  }
  // No word was found, so CLI11 deals with the options alone, such as --help, or with the absence
  // of a subcommand.
  return {};
}

}  // namespace

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
            bool errIsTerminal) {
  ToolContext context(argc > 0 ? argv[0] : "psmtool", out, err, errIsTerminal);
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.push_back("psmtool");
  // Has to come before parsing, since it may change args and its message replaces the one CLI11
  // would give for an unknown word.
  if (const std::string problem = Prepare(args); !problem.empty()) {
    err << problem;
    return kExitUsage;
  }
  CLI::App app(
      "Opens, inspects, exports, plots and writes Plimsor Measurement files (.psm) "
      "through the plug-in.",
      "psmtool");
  // Exactly one: CLI11 takes a positive number here as both the minimum and the maximum.
  app.require_subcommand(1);
  // The literals are joined by the compiler, so PSMTOOL_VERSION must expand to a string literal.
  app.set_version_flag("--version", "psmtool " PSMTOOL_VERSION);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "psmtool: " + std::string(e.what()) + "\nRun with --help for more information.\n";
  });
  // Lets an option unknown to a subcommand go up to the program, so --plugin also works after
  // "info FILE". Subcommands copy this setting and the failure message from their parent when they
  // are added, so both are set before the first add_subcommand.
  app.fallthrough();
  app.add_option("--plugin", context.pluginPath,
                 "The plug-in library (default: libpsm_plugin.so next to the program or in "
                 "../lib)");
  app.add_flag("--display-x", context.displayX, "Show X columns as channels of their own");

  // CLI11 keeps references to these fields and writes to them during parse, so each option struct
  // has to outlive the parse call.
  InfoOptions info;
  auto* infoCmd = app.add_subcommand("info", "Root attributes and a table of channels per group");
  infoCmd->add_option("FILE", info.files, "Measurement files")->required();
  infoCmd->add_flag("--stats", info.stats,
                    "Add the minimum, maximum, mean and count of NaN values of each channel");
  infoCmd->add_flag("--json", info.json,
                    "The whole listing as JSON for scripts: one object per file, on one line");

  DumpOptions dump;
  auto* dumpCmd =
      app.add_subcommand("dump", "Values of one group to standard output, one column per channel");
  dumpCmd->add_option("FILE", dump.file, "Measurement file")->required();
  dumpCmd->add_option("--group", dump.group, "Group name or 0-based position (default: the first)");
  // A vector option would normally take all the words that follow. One value per use keeps FILE
  // out of the channels in "dump --channel 0 run.psm"; a second channel needs a second --channel.
  dumpCmd
      ->add_option("--channel", dump.channels,
                   "Channel name or 0-based position, repeatable (default: all)")
      ->allow_extra_args(false);
  dumpCmd->add_option("--range", dump.range,
                      "FIRST:COUNT values from 0-based FIRST; FIRST: to the end; :COUNT from the "
                      "start");
  // Other spellings end in a usage error before RunDump is called. The default shown in the help
  // is the value the field holds at this point, so it is set in DumpOptions alone.
  dumpCmd->add_option("--format", dump.format, "Output format")
      ->check(CLI::IsMember({"tsv", "csv", "json"}))
      ->capture_default_str();
  dumpCmd
      ->add_option("--time", dump.time,
                   "The time column before the channels of each X axis: relative (X0 + k * "
                   "Delta_X in the X unit), absolute (start time plus that, ISO 8601) or none")
      ->check(CLI::IsMember({"relative", "absolute", "none"}))
      ->capture_default_str();
  dumpCmd->add_flag("--align", dump.align,
                    "One time column for all channels: a row at every X of any channel, empty "
                    "cells where a channel has no value there");
  dumpCmd->add_option("-o,--output", dump.out, "The file to write, - for standard output")
      ->capture_default_str();

  ExportOptions exportOpts;
  auto* exportCmd = app.add_subcommand(
      "export",
      "One CSV file per group (a time column before the channels of each X axis, NaN empty) "
      "with its metadata in NAME.csv.json beside it, or one HDF5 file per measurement");
  exportCmd->add_option("FILE", exportOpts.files, "Measurement files")->required();
  exportCmd
      ->add_option("-o,--output", exportOpts.out,
                   "A .csv file (one group; with several, OUT_GROUP.csv beside it) or a folder "
                   "that gets GROUP.csv per group; - for standard output (one group); with "
                   "several files a folder that gets one folder per file")
      ->required();
  exportCmd->add_option("--format", exportOpts.format, "csv, or hdf5 (a .h5 file, or a folder)")
      ->check(CLI::IsMember({"csv", "hdf5"}))
      ->capture_default_str();
  exportCmd
      ->add_option("--time", exportOpts.time,
                   "The time column: relative (X0 + k * Delta_X in the X unit), absolute (ISO "
                   "8601) or none")
      ->check(CLI::IsMember({"relative", "absolute", "none"}))
      ->capture_default_str();
  exportCmd->add_flag("--align", exportOpts.align,
                      "One time column for all channels, empty cells where a channel has no "
                      "value");
  exportCmd->add_flag("--units-row", exportOpts.unitsRow, "A second header row with the units");
  // Both bounds are included: 0 and 257 are usage errors.
  exportCmd->add_option("-j,--jobs", exportOpts.jobs, "Files exported at the same time")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();

  ImportOptions import;
  auto* importCmd = app.add_subcommand(
      "import",
      "A new measurement file from CSV files (one group each) whose header row names the "
      "channels; the metadata that export writes beside a CSV file (NAME.csv.json) is read "
      "back");
  importCmd->add_option("IN", import.inputs, "CSV files (RFC 4180)")->required();
  importCmd
      ->add_option("-o,--output", import.out,
                   "The measurement file to write, - for "
                   "standard output")
      ->required();
  importCmd->add_option("--group", import.group,
                        "Group name (default: the CSV file's name without extension)");
  // One CHANNEL=UNIT per use, for the same reason as --channel: a following CSV file name must not
  // be read as a unit.
  importCmd->add_option("--unit", import.units, "CHANNEL=UNIT, repeatable")
      ->allow_extra_args(false);
  importCmd->add_option("--x0", import.x0, "X of the first value (default 0)");
  importCmd->add_option("--dx", import.dx, "X step between values, above 0 (default 1)");
  importCmd->add_option("--xname", import.xName, "What X measures (default Time)");
  importCmd->add_option("--xunit", import.xUnit, "The unit of X");
  importCmd->add_option("--x-column", import.xColumn,
                        "The column that gives X (numbers, or dates and times that give the "
                        "start time too): X0 and Delta_X from it; an uneven step is refused");
  importCmd->add_option("--date", import.date,
                        "When the measurement began: YYYY-MM-DD[ hh:mm[:ss[.fff]]] "
                        "(default: now)");
  // Neither this option nor --decimal has a check here, so RunImport receives the text as typed.
  importCmd->add_option("--delimiter", import.delimiter,
                        "The field separator: \",\", \";\" or tab (default: found in the first "
                        "lines)");
  importCmd->add_option("--decimal", import.decimal, "The decimal separator: . or ,");
  importCmd->add_option("--na-values", import.naValues,
                        "Texts that stand for no value (NaN), comma-separated: NA,n/a");
  importCmd->add_flag("--units-row", import.unitsRow, "The second row holds the units");
  importCmd->add_flag("--strict", import.strict,
                      "Refuse values and names that the file cannot hold instead of warning");
  importCmd->add_flag("--no-metadata", import.noMetadata,
                      "Leave aside the metadata beside the CSV file");
  importCmd->add_flag("--comma", import.comma,
                      "Separate the fields of the measurement file with commas instead of Tabs");

  PlotOptions plot;
  auto* plotCmd = app.add_subcommand(
      "plot",
      "Line plots: one panel per unit (channels of a unit share its y axis), stacked over one "
      "X axis; SVG, PNG or PDF by the output's extension");
  plotCmd->add_option("FILE", plot.file, "Measurement file")->required();
  plotCmd
      ->add_option("-o,--output", plot.out,
                   "A .svg, .png or .pdf file; - for SVG on standard "
                   "output")
      ->required();
  plotCmd->add_option("--group", plot.group,
                      "Group name or 0-based position (default: every group)");
  plotCmd
      ->add_option("--channel", plot.channels,
                   "Channel name or 0-based position, repeatable (default: all)")
      ->allow_extra_args(false);
  plotCmd
      ->add_option("--layout", plot.layout,
                   "by-unit: a panel per unit; shared: a panel per group; per-channel: a "
                   "panel per channel")
      ->check(CLI::IsMember({"by-unit", "shared", "per-channel"}))
      ->capture_default_str();
  plotCmd->add_option("--from", plot.from, "The smallest X to show");
  plotCmd->add_option("--to", plot.to, "The largest X to show");
  plotCmd->add_option("--title", plot.title, "The title over the panels (default: the file name)");
  plotCmd->add_option("--width", plot.width, "Width in pixels")
      ->check(CLI::Range(SvgPlot::kMinWidth, 20000))
      ->capture_default_str();
  // The default depends on the number of panels, so unlike the width no fixed value is captured
  // for the help.
  plotCmd->add_option("--height", plot.height, "Height in pixels (default: 300 per panel)")
      ->check(CLI::Range(SvgPlot::kMinHeight, 20000));

  ValidateOptions validate;
  auto* validateCmd = app.add_subcommand(
      "validate",
      "Opens each file and reads every value; warns of segments cut short, a last line without "
      "line end, fields that are not numbers, channels of the same name. Exit 0 clean, 3 with "
      "warnings, 2 refused");
  validateCmd->add_option("FILE", validate.files, "Measurement files")->required();
  validateCmd->add_flag("--strict", validate.strict, "Warnings refuse the file (exit 2)");
  validateCmd->add_option("-j,--jobs", validate.jobs, "Files checked at the same time")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();

  ProbeOptions probe;
  auto* probeCmd = app.add_subcommand(
      "probe", "Load the plug-in, initialise it and show the driver it hands out");
  // Not required, so "probe" may be run without a path.
  probeCmd->add_option("PLUGIN", probe.plugin, "The plug-in library (default: as --plugin)");

  try {
    // These pointers borrow the strings in args, which must stay unchanged until parse returns.
    std::vector<const char*> pointers;
    for (const auto& a : args) pointers.push_back(a.c_str());
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    // Help goes to standard output with status 0, usage errors to standard
    // error with status 1.
    const int code = app.exit(e, out, err);
    // CLI11 has its own codes for errors, such as 106 for a missing required option; callers see
    // just the tool's own usage status instead.
    return code == 0 ? kExitOk : kExitUsage;
  }

  // One subcommand has been parsed by now, so the order of these tests does not matter. The last
  // return gives the lambda a value on every path, and its cast is there because all returns of a
  // lambda must deduce to one type.
  return context.Reporting([&] {
    if (infoCmd->parsed()) return RunInfo(context, info);
    if (dumpCmd->parsed()) return RunDump(context, dump);
    if (exportCmd->parsed()) return RunExport(context, exportOpts);
    if (importCmd->parsed()) return RunImport(context, import);
    if (plotCmd->parsed()) return RunPlot(context, plot);
    if (validateCmd->parsed()) return RunValidate(context, validate);
    if (probeCmd->parsed()) return RunProbe(context, probe);
    return static_cast<int>(kExitUsage);
  });
}

}  // namespace psmtool
