/*
 * Answers for the whole file from the root adapter, choosing by attribute name between the file's
 * name, the two relations and a plain adapter lookup. A relation's length comes from an adapter
 * count, and its members are then found by their index ids. Reads and counts use the same chain of
 * names, so a new relation needs a branch in both.
 */
#include "plugins/util/rsx_1_0_plugin/I_rsx_root.h"

#include "DataCache/Errors.h"
#include "plugins/util/rsx_1_0_plugin/ModelNames.h"

namespace rsx_1_0 {

using namespace DataCache;
using hx::dsc::WString;

void I_rsx_root::GetValues(ValueRequest& request) {
  const WString name = NameOf(request.Attribute());
  IRootData& root = Root();
  if (name == names::kName) {
    AttributeValue value;
    WString text;
    value.SetString(root.GetName(text));
    DeliverRanged(value, request);
  } else if (name == names::kChannelGroups) {
    // Three groups give the ids for 0, 1 and 2; DeliverList then makes handles for just the part
    // the request selects.
    DeliverList(IndexedInstances(names::kChannelGroup, root.GetGroupCount()), request);
  } else if (name == names::kRegisterComments) {
    DeliverList(IndexedInstances(names::kRegisterComment, root.GetRegisterCommentCount()), request);
  } else if (name == names::kInstanceAttributes) {
    // Instance attributes have operations of their own.
  } else {
    AdapterRead(root, name, request);
  }
}

uint32_t I_rsx_root::GetValueCount(IAttributeDa* attribute) {
  if (!attribute) throw eErrBadRequest;
  const WString name = NameOf(*attribute);
  IRootData& root = Root();
  if (name == names::kName) return 1;
  if (name == names::kChannelGroups) return root.GetGroupCount();
  if (name == names::kRegisterComments) return root.GetRegisterCommentCount();
  if (name == names::kInstanceAttributes) return 0;
  // No count is kept for other attributes: AdapterCount reads the value and counts it.
  return AdapterCount(root, name);
}

void I_rsx_root::SetValues(ValueRequest& request) {
  // No type test is needed here, because AdapterWrite itself drops reference attributes.
  AdapterWrite(Root(), request);
}

void I_rsx_root::ResizeValues(IAttributeDa*, const uint32_t&) {}

void I_rsx_root::GetInstanceAttributes(InstanceAttributeList& out) {
  AdapterInstanceAttributes(Root(), out);
}

void I_rsx_root::SetInstanceAttributes(const InstanceAttributeList& records) {
  AdapterSetInstanceAttributes(Root(), records);
}

void I_rsx_root::SetInstanceAttribute(const InstanceAttributeRecord& record) {
  Root().SetInstanceAttribute(record.Name(), record.Value());
}

}  // namespace rsx_1_0
