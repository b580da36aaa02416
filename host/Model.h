// A data model registered with the host's model container: its address and
// the name it was registered under.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DataCache/IHostObjectsDa.h"

namespace psm::host {

class Model final : public DataCache::IModelDa {
 public:
  // A new model holding one reference for the caller.
  static Model* Create(std::u16string_view address, std::u16string_view name);

  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // IUnknown's identifier only.
  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  DataCache::WStringDa& GetAddress(DataCache::WStringDa& out) override;

  std::u16string_view Address() const { return address_; }
  std::u16string_view Name() const { return name_; }
  uint32_t References() const { return references_; }

 private:
  Model(std::u16string_view address, std::u16string_view name) : address_(address), name_(name) {}
  ~Model() = default;

  std::u16string address_;
  std::u16string name_;
  uint32_t references_ = 1;
};

}  // namespace psm::host
