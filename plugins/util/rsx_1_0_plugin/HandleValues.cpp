/*
 * Walks the instance handles inside DT_ID values to count references or to reach the element
 * behind one. All three operations go through HandlesOf, whose null result for other types turns
 * them into no-ops or a null answer. Each AddRefHandles needs a matching ReleaseHandles over the
 * same positions.
 */
#include "plugins/util/rsx_1_0_plugin/HandleValues.h"

#include <algorithm>

#include "plugins/util/rsx_1_0_plugin/PluginInstanceImp.h"

namespace rsx_1_0 {
namespace {

using DataCache::AttributeValue;
using DataCache::IUnknownDa;

IUnknownDa* const* HandlesOf(const AttributeValue& value) {
  if (value.GetType() != DataCache::DT_ID) return nullptr;
  return value.Elements<IUnknownDa*>();
}

}  // namespace

void AddRefHandles(const AttributeValue& value, int32_t from, int32_t to) {
  IUnknownDa* const* handles = HandlesOf(value);
  if (!handles) return;
  // The range is clipped to the value: with 4 handles, from -1 to 9 visits positions 0 to 3.
  for (int32_t i = std::max(from, 0); i < std::min(to, value.GetCount()); ++i) {
    if (handles[i]) handles[i]->AddRef();
  }
}

void ReleaseHandles(const AttributeValue& value, int32_t from, int32_t to) noexcept {
  IUnknownDa* const* handles = HandlesOf(value);
  if (!handles) return;
  for (int32_t i = std::max(from, 0); i < std::min(to, value.GetCount()); ++i) {
    if (handles[i]) handles[i]->Release();
  }
}

InstElem* ElementAt(const AttributeValue& value, int32_t i) {
  IUnknownDa* const* handles = HandlesOf(value);
  if (!handles || i < 0 || i >= value.GetCount() || !handles[i]) return nullptr;
  // Every handle the host hands back was made by this library.
  return rsx_1_0::PluginInstanceImp::ElementOf(
      static_cast<DataCache::IPluginInstanceDa*>(handles[i]));
}

}  // namespace rsx_1_0
