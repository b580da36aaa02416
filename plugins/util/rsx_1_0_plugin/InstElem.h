// The element behind one instance of the model. Each instance kind answers
// the host's value queries and writes by asking its format adapter; in a
// writable file each element is wrapped in an InstElemCache, which holds what
// the host writes until the model is saved.
//
// The base gives every operation its default; the kinds override what they
// support.
#pragma once

#include <cstdint>
#include <vector>

#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IPluginInstanceDa.h"
#include "format/IRootData.h"
#include "format/IRsxBase.h"
#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"
#include "plugin/RecordList.h"
#include "plugin/Records.h"

namespace rsx_1_0 {

class EntityElem;
class GlobalObj;

class InstElem {
 public:
  explicit InstElem(EntityElem* entity) : entity_(entity) {}
  InstElem(const InstElem&) = delete;
  InstElem& operator=(const InstElem&) = delete;

  // GetValues for each request in order.
  virtual void GetValuesBatch(DataCache::ValueRequestList& requests);
  virtual void GetValues(DataCache::ValueRequest& request) = 0;
  virtual uint32_t GetValueCount(DataCache::IAttributeDa* attribute) = 0;
  // The id under which the entity knows this instance (34 when it does not).
  virtual void GetId(hx::dsc::WString& out);
  // Applies every request the source delivers with SetValues, then its
  // instance attributes with SetInstanceAttributes.
  virtual void Store(DataCache::IInstanceSourceDa* source);
  // Raise eErrNotSupported: the kind does not take writes.
  virtual void SetValues(DataCache::ValueRequest& request);
  // For a request that owns its values: takes its array as the kind's own
  // where the kind can (true, the request is left empty); false, and
  // nothing changes, where it cannot (then SetValues copies). None can by
  // default.
  virtual bool KeepValues(DataCache::ValueRequest& request);
  virtual void ResizeValues(DataCache::IAttributeDa* attribute, const uint32_t& count);
  virtual bool IsAlive() { return true; }
  virtual ~InstElem() = default;
  virtual EntityElem* GetEntity() { return entity_; }
  // Gives the instance its id in the entity; the kinds also take their
  // adapter position from it.
  virtual void SetId(const hx::dsc::WString& id);
  // The host's custom attributes of the instance: none by default.
  virtual void GetInstanceAttributes(DataCache::InstanceAttributeList& out);
  virtual void SetInstanceAttributes(const DataCache::InstanceAttributeList& records);
  virtual void SetInstanceAttribute(const DataCache::InstanceAttributeRecord& record);
  // Raises eErrNotSupported.
  virtual void DeleteInstanceAttribute(const hx::dsc::WString& name);

  // A new handle of `element` for the host (one reference, the caller's).
  // Raises eErrUnknownEntity when its entity has no host entity handle, eErrNoMemory without
  // memory.
  static DataCache::IPluginInstanceDa* NewHandle(InstElem* element);

 protected:
  GlobalObj& Model() const;
  IRootData& Root() const;

  static hx::dsc::WString NameOf(DataCache::IAttributeDa& attribute);
  static hx::dsc::WString BaseNameOf(DataCache::IAttributeDa& attribute);

  // The part of `whole` that the request's first position and count select:
  // all of it when the request starts at the first value and asks for at
  // least as many.
  static void DeliverRanged(const DataCache::AttributeValue& whole,
                            DataCache::ValueRequest& request);
  // New handles of the selected part of `elements` (14 for a start beyond
  // the list; nothing for an empty selection).
  static void DeliverList(const std::vector<InstElem*>& elements, DataCache::ValueRequest& request);
  // One new handle of `element`, whatever the range asks.
  static void DeliverReference(InstElem* element, DataCache::ValueRequest& request);
  // The instances with ids "0" .. "n-1" (`group` absent) or "group 0" ..
  // "group n-1" of the named entity.
  std::vector<InstElem*> IndexedInstances(const char16_t* entityName, uint32_t n) const;
  std::vector<InstElem*> PairedInstances(const char16_t* entityName, uint32_t group,
                                         uint32_t n) const;
  InstElem* FindInstance(const char16_t* entityName, const hx::dsc::WString& id) const;
  const std::vector<InstElem*>& RootInstances() const;

  // The adapter's value for an attribute it knows by name.
  static uint32_t AdapterCount(IRsxBase& adapter, const hx::dsc::WString& name);
  static void AdapterRead(IRsxBase& adapter, const hx::dsc::WString& name,
                          DataCache::ValueRequest& request);
  // Writes a non-reference attribute to the adapter, merged at the
  // request's position into what the adapter holds.
  static void AdapterWrite(IRsxBase& adapter, DataCache::ValueRequest& request);
  static void AdapterInstanceAttributes(IRsxBase& adapter, DataCache::InstanceAttributeList& out);
  static void AdapterSetInstanceAttributes(IRsxBase& adapter,
                                           const DataCache::InstanceAttributeList& records);

 private:
  EntityElem* entity_;
};

}  // namespace rsx_1_0
