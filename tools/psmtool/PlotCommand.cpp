// psmtool plot: an SVG line plot, one panel per group.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "tools/psmtool/Commands.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/SvgPlot.h"

namespace psmtool {

namespace {

constexpr int kPanelHeight = 360;

// X of the values from the waveform properties; the value index where they
// cannot place the values.
SeriesInfo Series(const psm::host::ChannelInfo& c) {
  SeriesInfo s;
  s.name = c.name;
  s.unit = c.unit;
  s.count = c.valueCount;
  if (c.hasWaveform && std::isfinite(c.x0) && std::isfinite(c.deltaX) && c.deltaX != 0) {
    s.x0 = c.x0;
    s.deltaX = c.deltaX;
    s.xName = c.xName.empty() ? "X" : c.xName;
    s.xUnit = c.xUnit;
  }
  return s;
}

}  // namespace

int RunPlot(ToolContext& context, const PlotOptions& options) {
  std::unique_ptr<psm::host::Measurement> m;
  try {
    m = context.Open(options.file);
  } catch (const psm::host::Error& e) {
    throw ToolError(kExitFailed, ToolContext::FileMessage(options.file, e));
  }
  const auto& groups = m->Groups();

  // The groups and channels to draw.
  std::vector<std::pair<size_t, std::vector<size_t>>> panels;
  if (!options.group.empty()) {
    const size_t g = SelectGroup(groups, options.group);
    panels.emplace_back(g, SelectChannels(groups[g], options.channels));
  } else {
    for (size_t g = 0; g < groups.size(); ++g) {
      auto channels = SelectChannelsPresent(groups[g], options.channels);
      if (!channels.empty() || options.channels.empty()) panels.emplace_back(g, channels);
    }
    if (panels.empty() && !options.channels.empty())
      throw SelectionError("no group has the channels asked for");
  }
  if (panels.empty()) throw ToolError(kExitFailed, options.file + ": the file has no groups");

  const int height =
      options.height > 0 ? options.height : kPanelHeight * static_cast<int>(panels.size());
  SvgPlot plot(options.width, height);
  plot.SetTitle(options.file);
  uint64_t total = 0;
  std::vector<std::vector<IValueSink*>> sinks;
  for (const auto& [g, channels] : panels) {
    const auto& group = groups[g];
    const size_t panel =
        plot.AddPanel(group.name.empty() ? "Group " + std::to_string(g) : group.name);
    sinks.emplace_back();
    for (size_t c : channels) {
      sinks.back().push_back(&plot.AddSeries(panel, Series(group.channels[c])));
      total += group.channels[c].valueCount;
    }
  }
  {
    ProgressBar progress(context.Err(), "reading", total, context.ProgressWanted(total));
    try {
      for (size_t p = 0; p < panels.size(); ++p)
        for (size_t k = 0; k < panels[p].second.size(); ++k)
          ReadChannel(*m, panels[p].first, panels[p].second[k], *sinks[p][k], &progress);
    } catch (const psm::host::Error& e) {
      progress.Finish();
      throw ToolError(kExitFailed, ToolContext::FileMessage(options.file, e));
    }
  }

  std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
  if (!out) throw ToolError(kExitFailed, options.out + ": " + std::strerror(errno));
  plot.Write(out);
  out.close();
  if (!out) throw ToolError(kExitFailed, options.out + ": writing failed");
  return kExitOk;
}

}  // namespace psmtool
