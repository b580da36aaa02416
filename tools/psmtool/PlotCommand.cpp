// psmtool plot: line plots of channels, one panel per unit by default (or
// per group, or per channel), stacked over one X axis; SVG, PNG or PDF.
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "tools/psmtool/ChannelByChannel.h"
#include "tools/psmtool/Commands.h"
#include "tools/psmtool/Interruption.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/NumberText.h"
#include "tools/psmtool/OutputFile.h"
#include "tools/psmtool/PlotRenderer.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/Selection.h"
#include "tools/psmtool/SvgPlot.h"

namespace psmtool {

namespace {

constexpr int kPanelHeight = 300;

// A zero step would put every value at one X and make Window divide by zero; NaN or infinite
// properties place nothing either.
bool Placed(const psm::host::ChannelInfo& c) {
  return c.hasWaveform && std::isfinite(c.x0) && std::isfinite(c.deltaX) && c.deltaX != 0;
}

// X of the values from the waveform properties; the value index where they
// cannot place the values.
SeriesInfo Series(const psm::host::ChannelInfo& c) {
  SeriesInfo s;
  s.name = c.name;
  s.unit = c.unit;
  s.count = c.valueCount;
  if (Placed(c)) {
    s.x0 = c.x0;
    s.deltaX = c.deltaX;
    s.xName = c.xName.empty() ? "X" : c.xName;
    s.xUnit = c.xUnit;
  }
  return s;
}

PictureFormat FormatOf(const std::string& out) {
  if (out == "-") return PictureFormat::kSvg;
  std::string ext = std::filesystem::path(out).extension().string();
  // Only ASCII letters are folded, so "PLOT.PNG" is taken as .png whatever the locale.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == ".svg") return PictureFormat::kSvg;
  if (ext == ".png") return PictureFormat::kPng;
  if (ext == ".pdf") return PictureFormat::kPdf;
  throw SelectionError(
      "plot writes .svg, .png or .pdf files (or - for SVG on standard output), "
      "not \"" +
      out + "\"");
}

// The values of a channel with X in [from, to]: first index and count.
std::pair<uint64_t, uint64_t> Window(const psm::host::ChannelInfo& c, std::optional<double> from,
                                     std::optional<double> to) {
  // The index arithmetic below supposes X rising from x0. A channel with falling X, or with none,
  // is taken whole.
  if (!Placed(c) || c.deltaX < 0) return {0, c.valueCount};
  const double n = static_cast<double>(c.valueCount);
  double first = 0, end = n;
  // The 1e-9 of a step absorbs rounding in the division. With x0 = 0 and deltaX = 0.1, --to 0.3
  // gives a quotient just below 3; the tolerance makes the floor 3 and not 2, so end is 4. With
  // --from 0.25 the ceiling of 2.5 makes first 3, and the window is the single value at index 3.
  // Clamping to [0, n] keeps the casts to unsigned valid for ranges far outside the data.
  if (from) first = std::clamp(std::ceil((*from - c.x0) / c.deltaX - 1e-9), 0.0, n);
  if (to) end = std::clamp(std::floor((*to - c.x0) / c.deltaX + 1e-9) + 1, 0.0, n);
  if (end < first) end = first;
  return {static_cast<uint64_t>(first), static_cast<uint64_t>(end - first)};
}

// One series still to be read: `first` and `count` are value indices within the channel. `sink` is
// borrowed from the plot, which has to outlive the list.
struct Drawn {
  size_t group, channel;
  uint64_t first, count;
  IValueSink* sink;
};

}  // namespace

int RunPlot(ToolContext& context, const PlotOptions& options) {
  // The format and the range are checked before the measurement is opened, so a mistyped option
  // fails without reading it.
  const PictureFormat format = FormatOf(options.out);
  std::optional<double> from, to;
  if (!options.from.empty()) {
    from = ParseNumber(options.from);
    // ParseNumber accepts "nan" and "inf", which cannot bound an axis.
    if (!from || !std::isfinite(*from))
      throw SelectionError("--from takes a number on the X axis, not \"" + options.from + "\"");
  }
  if (!options.to.empty()) {
    to = ParseNumber(options.to);
    if (!to || !std::isfinite(*to))
      throw SelectionError("--to takes a number on the X axis, not \"" + options.to + "\"");
  }
  // Equal ends are refused as well, since they leave an axis without width.
  if (from && to && !(*from < *to)) throw SelectionError("--from must lie below --to");

  auto m = context.Open(options.file);
  const auto& groups = m->Groups();

  // The channels to draw; X channels are the axis, never a series.
  std::vector<std::pair<size_t, size_t>> picked;
  if (!options.group.empty()) {
    const size_t g = SelectGroup(groups, options.group);
    for (size_t c : SelectChannels(groups[g], options.channels, &groups)) picked.emplace_back(g, c);
  } else {
    // Without --group a group may contribute nothing; it is an error only when no group has
    // contributed a channel.
    for (size_t g = 0; g < groups.size(); ++g)
      for (size_t c : SelectChannelsPresent(groups[g], options.channels)) picked.emplace_back(g, c);
    if (picked.empty() && !options.channels.empty()) {
      std::vector<std::string_view> names;
      for (const auto& g : groups)
        for (const auto& c : g.channels) names.push_back(c.name);
      throw SelectionError("no group has the channels asked for; the channels are " +
                           NameList(names));
    }
  }
  // Comes after the check for unknown names, so that a request for X channels alone ends at "no
  // channel to draw" below and not in a message that the names do not exist.
  std::erase_if(picked,
                [&](const auto& p) { return !groups[p.first].channels[p.second].hasWaveform; });
  if (groups.empty()) throw ToolError(kExitFailed, options.file + ": the file has no groups");

  // Panels by layout.
  std::vector<std::string> titles;
  // Runs parallel to `titles`: members[i] holds the (group, channel) pairs of panel i. `byKey`
  // only finds the index, so panels keep the order in which their first channel was picked, not
  // the order of the keys.
  std::vector<std::vector<std::pair<size_t, size_t>>> members;
  std::map<std::string, size_t> byKey;
  const bool severalGroups = [&] {
    for (const auto& p : picked)
      if (p.first != picked.front().first) return true;
    return false;
  }();
  for (const auto& [g, c] : picked) {
    const auto& ch = groups[g].channels[c];
    std::string key, title;
    if (options.layout == "per-channel") {
      // The slash keeps the keys apart: group 1 channel 23 is "1/23" and group 12 channel 3 is
      // "12/3", which would otherwise both read "123".
      key = std::to_string(g) + "/" + std::to_string(c);
      title = ch.unit.empty() ? ch.name : ch.name + " [" + ch.unit + "]";
    } else if (options.layout == "shared") {
      key = std::to_string(g);
      title = groups[g].name.empty() ? "Group " + std::to_string(g) : groups[g].name;
    } else {
      // Keyed by unit alone, so channels of different groups share a panel when their units are
      // the same text.
      key = ch.unit;
      title = ch.unit.empty() ? "no unit" : ch.unit;
    }
    // The size before the push is the index the new panel will get. For a known key emplace
    // changes nothing and returns the existing entry.
    auto [it, added] = byKey.emplace(key, titles.size());
    if (added) {
      titles.push_back(title);
      members.emplace_back();
    }
    members[it->second].emplace_back(g, c);
  }
  if (titles.empty() && options.group.empty() && options.channels.empty()) {
    // Nothing to draw: one empty panel per group says so.
    for (size_t g = 0; g < groups.size(); ++g) {
      titles.push_back(groups[g].name);
      members.emplace_back();
    }
  }
  if (titles.empty()) throw SelectionError("no channel to draw: X channels are the X axis");
  // Beyond this the panels would be too low to read and the picture huge.
  constexpr size_t kMostPanels = 64;
  if (titles.size() > kMostPanels)
    throw SelectionError("--layout " + options.layout + " makes " + std::to_string(titles.size()) +
                         " panels, more than " + std::to_string(kMostPanels) +
                         "; pick channels with --channel or give --layout shared");

  // Three panels without --height give 40 + 3 * 300 = 940.
  const int height =
      options.height > 0 ? options.height : 40 + kPanelHeight * static_cast<int>(titles.size());
  SvgPlot plot(options.width, height);
  plot.SetTitle(options.title.empty() ? std::filesystem::path(options.file).filename().string()
                                      : options.title);
  plot.ShareX(true);
  if (from || to) {
    // The range asked for, completed by the values where one end is open.
    double lo = from.value_or(INFINITY), hi = to.value_or(-INFINITY);
    for (const auto& [g, c] : picked) {
      const auto& ch = groups[g].channels[c];
      if (!Placed(ch) || ch.valueCount == 0) continue;
      // The X of the first and the last value. With a negative deltaX the last is the smaller,
      // hence both go into min and max.
      const double a = ch.x0, b = ch.x0 + static_cast<double>(ch.valueCount - 1) * ch.deltaX;
      if (!from) lo = std::min({lo, a, b});
      if (!to) hi = std::max({hi, a, b});
    }
    // An open end can leave the two crossed: --from 100 over data ending at 10 gives hi = 10, and
    // the range is left unset.
    if (std::isfinite(lo) && std::isfinite(hi) && lo < hi) plot.SetXRange(lo, hi);
  }
  uint64_t total = 0;
  std::vector<Drawn> drawn;
  for (size_t p = 0; p < titles.size(); ++p) {
    const size_t panel = plot.AddPanel(titles[p]);
    for (const auto& [g, c] : members[p]) {
      const auto& ch = groups[g].channels[c];
      const auto [first, count] = Window(ch, from, to);
      SeriesInfo s = Series(ch);
      // The series starts at its first value inside the window: x0 = 0, deltaX = 0.1 and first = 3
      // give 0.3. Without placement first is 0 and the start stays.
      s.x0 += static_cast<double>(first) * s.deltaX;
      s.count = count;
      // In the shared layout the panel title already tells the group; elsewhere equal channel
      // names from several groups would look alike.
      if (severalGroups && options.layout != "shared") s.name += " (" + groups[g].name + ")";
      drawn.push_back({g, c, first, count, &plot.AddSeries(panel, s)});
      total += count;
    }
  }
  {
    // The enclosing block ends the bar, which clears its line, before the picture is written,
    // possibly to the same terminal.
    ProgressBar progress(context.Err(), "reading " + options.file, total,
                         context.ProgressWanted(total));
    try {
      // One channel at a time, in chunks: memory holds a chunk and the
      // points of the picture, not the values.
      ChannelByChannel reader(context, options.file, *m);
      for (const auto& d : drawn)
        for (uint64_t at = 0; at < d.count; at += kReadChunk) {
          const auto values = reader.ReadValues(d.group, d.channel, d.first + at,
                                                std::min<uint64_t>(kReadChunk, d.count - at));
          // A channel that delivers nothing more before its declared count ends here, and the next
          // one is read.
          if (values.empty()) break;
          d.sink->Put(values.data(), values.size());
          progress.Advance(values.size());
        }
    } catch (const psm::host::Error& e) {
      progress.Finish();
      throw ToolError(kExitFailed, ToolContext::FileMessage(options.file, e));
    }
  }

  // Written only now that the sinks have received their values. The whole text is held in memory
  // because RenderSvg takes it as a string.
  std::ostringstream svg;
  plot.Write(svg);
  if (format == PictureFormat::kSvg) {
    OutputFile out(options.out, context.Out());
    out.Stream() << svg.str();
    out.Commit();
    return kExitOk;
  }
  const std::string partial = options.out + ".partial";
  // Registered before RenderSvg can create the file, so that a signal during rendering still finds
  // it.
  Interruption::RemoveOnSignal(partial);
  try {
    RenderSvg(svg.str(), format, partial, std::max(options.width, SvgPlot::kMinWidth),
              std::max(height, SvgPlot::kMinHeight));
  } catch (...) {
    std::remove(partial.c_str());
    Interruption::Forget(partial);
    throw;
  }
  Interruption::Forget(partial);
  // Removes `partial` itself, on success and on failure, so nothing is left to clean up here.
  PutInPlace(partial, options.out);
  return kExitOk;
}

}  // namespace psmtool
