// The rsx model (version 1_0) as this host defines it: its entities in the
// order in which the plug-in registers them, and for each entity the
// attributes and relations with their data types. Relations have the type
// DT_ID. An attribute's name and base name are the same text here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "DataCache/Values.h"

namespace psm::host {

struct AttributeDefinition {
  std::u16string_view name;
  DataCache::DataTypeDa type;
};

struct EntityDefinition {
  std::u16string_view name;
  std::span<const AttributeDefinition> attributes;
};

// rsx_root, rsx_channelgroup, rsx_channel, submatrix, localcolumn,
// registercomment, then the seven value sequences (byte, short, long, float,
// double, time, string).
std::span<const EntityDefinition> RsxEntities();

}  // namespace psm::host
