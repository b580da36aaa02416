#include "tools/psmtool/App.h"

#include <CLI/CLI.hpp>

#include "tools/psmtool/Commands.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/SvgPlot.h"

namespace psmtool {

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
            bool errIsTerminal) {
  ToolContext context(argc > 0 ? argv[0] : "psmtool", out, err, errIsTerminal);
  CLI::App app(
      "Opens, inspects, exports, plots and writes Plimsor Measurement files (.psm) "
      "through the plug-in.",
      "psmtool");
  app.require_subcommand(1);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "psmtool: " + std::string(e.what()) + "\nRun with --help for more information.\n";
  });
  app.fallthrough();
  app.add_option("--plugin", context.pluginPath,
                 "The plug-in library (default: libpsm_plugin.so next to the program or in "
                 "../lib)");
  app.add_flag("--display-x", context.displayX, "Show X columns as channels of their own");

  InfoOptions info;
  auto* infoCmd = app.add_subcommand("info", "Root attributes and a table of channels per group");
  infoCmd->add_option("FILE", info.files, "Measurement files")->required();
  infoCmd->add_flag("--stats", info.stats,
                    "Add the minimum, maximum, mean and count of NaN values of each channel");

  DumpOptions dump;
  auto* dumpCmd =
      app.add_subcommand("dump", "Values of one group to standard output, one column per channel");
  dumpCmd->add_option("FILE", dump.file, "Measurement file")->required();
  dumpCmd->add_option("--group", dump.group, "Group name or 0-based position (default: the first)");
  dumpCmd
      ->add_option("--channel", dump.channels,
                   "Channel name or 0-based position, repeatable (default: all)")
      ->allow_extra_args(false);
  dumpCmd->add_option("--range", dump.range,
                      "FIRST:COUNT values from 0-based FIRST; FIRST: to the end; :COUNT from the "
                      "start");
  dumpCmd->add_option("--format", dump.format, "Output format")
      ->check(CLI::IsMember({"tsv", "csv", "json"}))
      ->capture_default_str();

  ExportOptions exportOpts;
  auto* exportCmd = app.add_subcommand(
      "export",
      "One CSV file per group: a header row of channel names, then the values (NaN empty)");
  exportCmd->add_option("FILE", exportOpts.file, "Measurement file")->required();
  exportCmd
      ->add_option("-o,--output", exportOpts.out,
                   "A .csv file (one group; with several, OUT_GROUP.csv beside it) or a folder "
                   "that gets GROUP.csv per group")
      ->required();

  ImportOptions import;
  auto* importCmd = app.add_subcommand(
      "import", "A new measurement file from a CSV file whose header row names the channels");
  importCmd->add_option("IN", import.input, "CSV file (RFC 4180, numbers in C notation)")
      ->required();
  importCmd->add_option("-o,--output", import.out, "The measurement file to write")->required();
  importCmd->add_option("--group", import.group,
                        "Group name (default: the CSV file's name without extension)");
  importCmd->add_option("--unit", import.units, "CHANNEL=UNIT, repeatable")
      ->allow_extra_args(false);
  importCmd->add_option("--x0", import.x0, "X of the first value")->capture_default_str();
  importCmd->add_option("--dx", import.dx, "X step between values")->capture_default_str();
  importCmd->add_option("--xname", import.xName, "What X measures")->capture_default_str();
  importCmd->add_option("--xunit", import.xUnit, "The unit of X");
  importCmd->add_option("--date", import.date,
                        "When the measurement began: YYYY-MM-DD[ hh:mm[:ss[.fff]]] "
                        "(default: now)");
  importCmd->add_flag("--comma", import.comma,
                      "Separate the fields of the measurement file with commas instead of Tabs");

  PlotOptions plot;
  auto* plotCmd = app.add_subcommand("plot", "An SVG line plot, one panel per group");
  plotCmd->add_option("FILE", plot.file, "Measurement file")->required();
  plotCmd->add_option("-o,--output", plot.out, "The SVG file to write")->required();
  plotCmd->add_option("--group", plot.group,
                      "Group name or 0-based position (default: every group)");
  plotCmd
      ->add_option("--channel", plot.channels,
                   "Channel name or 0-based position, repeatable (default: all)")
      ->allow_extra_args(false);
  plotCmd->add_option("--width", plot.width, "Width in pixels")
      ->check(CLI::Range(SvgPlot::kMinWidth, 20000))
      ->capture_default_str();
  plotCmd->add_option("--height", plot.height, "Height in pixels (default: 360 per panel)")
      ->check(CLI::Range(SvgPlot::kMinHeight, 20000));

  ValidateOptions validate;
  auto* validateCmd =
      app.add_subcommand("validate", "OK, or the host code and message of the plug-in, per file");
  validateCmd->add_option("FILE", validate.files, "Measurement files")->required();

  ProbeOptions probe;
  auto* probeCmd = app.add_subcommand(
      "probe", "Load the plug-in, initialise it and show the driver it hands out");
  probeCmd->add_option("PLUGIN", probe.plugin, "The plug-in library (default: as --plugin)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help goes to standard output with status 0, usage errors to standard
    // error with status 1.
    const int code = app.exit(e, out, err);
    return code == 0 ? kExitOk : kExitUsage;
  }

  try {
    if (infoCmd->parsed()) return RunInfo(context, info);
    if (dumpCmd->parsed()) return RunDump(context, dump);
    if (exportCmd->parsed()) return RunExport(context, exportOpts);
    if (importCmd->parsed()) return RunImport(context, import);
    if (plotCmd->parsed()) return RunPlot(context, plot);
    if (validateCmd->parsed()) return RunValidate(context, validate);
    if (probeCmd->parsed()) return RunProbe(context, probe);
  } catch (const SelectionError& e) {
    context.Report(e.what());
    return kExitUsage;
  } catch (const ToolError& e) {
    context.Report(e.what());
    return e.Status();
  } catch (const std::exception& e) {
    context.Report(e.what());
    return kExitFailed;
  }
  return kExitUsage;
}

}  // namespace psmtool
