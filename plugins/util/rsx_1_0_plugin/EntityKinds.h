// The entity elements of the rsx model. Each loads the instances of the
// file once, while it holds none, and creates host instances that keep
// their values in a cache until the save.
#pragma once

#include <cstdint>

#include "plugins/util/rsx_1_0_plugin/EntityElem.h"

namespace rsx_1_0 {

// One instance "0" for the opened file; none in model-only mode until the
// host creates one.
class E_rsx_root final : public EntityElem {
 public:
  E_rsx_root(GlobalObj* model, DataCache::IEntityDa* hostEntity, bool modelOnly)
      : EntityElem(model, hostEntity), modelOnly_(modelOnly) {}
  void LoadInstances(void* filter) override;
  // Clears the model-only copy.
  InstElem* CreateInstance(DataCache::IInstanceSourceDa* initial) override;
  bool IsModelOnly() const { return modelOnly_; }

 private:
  bool modelOnly_;
};

// One instance per group of the root adapter, ids "0", "1", ...
class E_rsx_channelgroup final : public EntityElem {
 public:
  using EntityElem::EntityElem;
  void LoadInstances(void* filter) override;
  InstElem* CreateInstance(DataCache::IInstanceSourceDa* initial) override;
};

// One instance per channel c of each group g, id "g c".
class E_rsx_channel final : public EntityElem {
 public:
  using EntityElem::EntityElem;
  void LoadInstances(void* filter) override;
  InstElem* CreateInstance(DataCache::IInstanceSourceDa* initial) override;
};

class E_submatrix final : public EntityElem {
 public:
  using EntityElem::EntityElem;
  void LoadInstances(void* filter) override;
  InstElem* CreateInstance(DataCache::IInstanceSourceDa* initial) override;
};

class E_localcolumn final : public EntityElem {
 public:
  using EntityElem::EntityElem;
  void LoadInstances(void* filter) override;
  InstElem* CreateInstance(DataCache::IInstanceSourceDa* initial) override;
};

// One instance per register comment of the root adapter.
class E_Register_Comment final : public EntityElem {
 public:
  using EntityElem::EntityElem;
  void LoadInstances(void* filter) override;
  InstElem* CreateInstance(DataCache::IInstanceSourceDa* initial) override;
};

// One instance per channel whose values the host model keeps in this data
// type (1, 2, 3, 5, 6, 7 or 8).
class E_xx_sequence final : public EntityElem {
 public:
  E_xx_sequence(GlobalObj* model, DataCache::IEntityDa* hostEntity, uint32_t dataType)
      : EntityElem(model, hostEntity), dataType_(dataType) {}
  void LoadInstances(void* filter) override;
  InstElem* CreateInstance(DataCache::IInstanceSourceDa* initial) override;
  uint32_t DataType() const { return dataType_; }

 private:
  uint32_t dataType_;
};

}  // namespace rsx_1_0
