/*
 * Turns the description of an exported table into JSON and back. Writing follows the table's
 * layout, so the JSON columns stand in the order of the CSV columns; reading keeps that order.
 * Both directions share the kind mark and the date helpers, and a key renamed on one side must be
 * renamed on the other. JSON library errors leave the reader as std::runtime_error, like its own
 * refusals.
 */
#include "tools/psmtool/ExportMetadata.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tools/psmtool/DateText.h"
#include "tools/psmtool/TimeAxis.h"

namespace psmtool {

namespace {

// Written into each document and compared on reading, so changing it makes existing metadata files
// unreadable.
constexpr const char* kKind = "psmtool export";

// A date that is not valid becomes null, which ReadDate turns back into a default DateTime, so a
// missing date survives the round trip.
nlohmann::json Date(const psm::host::DateTime& t) {
  return t.valid ? nlohmann::json(IsoDateTime(t)) : nlohmann::json(nullptr);
}

psm::host::DateTime ReadDate(const nlohmann::json& j) {
  if (j.is_null()) return {};
  const auto t = ParseDateTime(j.get<std::string>());
  if (!t) throw std::runtime_error("a date that is not YYYY-MM-DDThh:mm:ss.fff");
  return *t;
}

}  // namespace

std::string MetadataPath(const std::string& csvPath) {
  return csvPath + ".json";
}

std::string ExportMetadata(const psm::host::RootInfo& root, const psm::host::GroupInfo& group,
                           const std::vector<size_t>& channels,
                           const std::vector<TableColumn>& layout, const TableOptions& options) {
  nlohmann::json columns = nlohmann::json::array();
  for (const auto& column : layout) {
    if (column.time) {
      columns.push_back({{"heading", column.heading}, {"time", true}});
      continue;
    }
    // Two steps of indexing: with `channels` {4, 7}, a column whose source is 1 describes channel
    // 7 of the group. at() throws if the layout and the list do not belong together.
    const auto& c = group.channels.at(channels.at(column.source));
    nlohmann::json j{{"heading", column.heading},
                     {"name", c.name},
                     {"unit", c.unit},
                     {"values", c.valueCount},
                     {"waveform", c.hasWaveform}};
    // A channel without a waveform has no X axis to describe, so these keys are left out and the
    // reader does not look for them.
    if (c.hasWaveform) {
      j["samples"] = c.samples;
      j["x0"] = c.x0;
      j["deltaX"] = c.deltaX;
      j["xName"] = c.xName;
      j["xUnit"] = c.xUnit;
      j["startTime"] = Date(c.startTime);
    }
    columns.push_back(std::move(j));
  }
  const char* time = options.time == TimeMode::kRelative   ? "relative"
                     : options.time == TimeMode::kAbsolute ? "absolute"
                                                           : "none";
  nlohmann::json doc{{"kind", kKind},
                     {"version", 1},
                     {"file", root.name},
                     {"description", root.description},
                     {"author", root.author},
                     {"date", Date(root.dateTime)},
                     {"group", group.name},
                     {"time", time},
                     {"align", options.align},
                     {"unitsRow", options.unitsRow},
                     {"columns", std::move(columns)}};
  // Names may hold bytes that are not valid UTF-8. The default handler would throw on them; this
  // one writes the replacement character instead.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

TableMetadata ReadExportMetadata(const std::string& text) {
  TableMetadata m;
  // The std::runtime_error refusals inside this block are not JSON exceptions, so they pass the
  // catch below with their own wording.
  try {
    const auto doc = nlohmann::json::parse(text);
    // The type is tested first because value() throws on anything but an object, and this message
    // says more.
    if (!doc.is_object() || doc.value("kind", "") != kKind)
      throw std::runtime_error("not the metadata of a psmtool export");
    if (doc.value("align", false))
      throw std::runtime_error("written with --align, whose rows do not keep the samples");
    m.root.description = doc.value("description", "");
    m.root.author = doc.value("author", "");
    // The key must be present, though it may be null; the texts around it fall back to empty.
    m.root.dateTime = ReadDate(doc.at("date"));
    m.group = doc.value("group", "");
    m.unitsRow = doc.value("unitsRow", false);
    for (const auto& j : doc.at("columns")) {
      ColumnMetadata c;
      c.heading = j.at("heading").get<std::string>();
      c.time = j.value("time", false);
      if (!c.time) {
        c.channel.name = j.at("name").get<std::string>();
        c.channel.unit = j.value("unit", "");
        c.values = j.at("values").get<uint64_t>();
        // A missing "waveform" counts as true, and the missing axis keys then give X0 0 and a step
        // of 1.
        if (j.value("waveform", true)) {
          c.channel.samples = j.value("samples", 0);
          c.channel.x0 = j.value("x0", 0.0);
          c.channel.deltaX = j.value("deltaX", 1.0);
          c.channel.xName = j.value("xName", "Time");
          c.channel.xUnit = j.value("xUnit", "");
          c.channel.startTime = ReadDate(j.value("startTime", nlohmann::json(nullptr)));
        }
      }
      m.columns.push_back(std::move(c));
    }
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("not readable metadata: ") + e.what());
  }
  return m;
}

}  // namespace psmtool
