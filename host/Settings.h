// The host's settings as the plug-in asks for them: a number per setting id
// (id 6 is the one the plug-in reads). GetSetting answers one DT_DOUBLE for
// an id the host has given a number, allocated through the host services
// object; for any other id it leaves the value as it is. The value then
// belongs to the caller.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "DataCache/IHostObjectsDa.h"
#include "DataCache/IHostServicesDa.h"
#include "host/ComPtr.h"

namespace psm::host {

class Settings final : public DataCache::ISettingsDa {
 public:
  // A new object without numbers, holding one reference for the caller and
  // one on `services`.
  static Settings* Create(DataCache::IHostServicesDa& services);

  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // IUnknown's and ISettingsDa's identifiers.
  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // The caller passes an empty value; a value that holds an array is
  // overwritten all the same and counted as misuse. Throws
  // DataCache::eErrNoMemory when the array cannot be allocated.
  void GetSetting(const uint32_t& id, DataCache::AttributeValueDa& out) override;

  void SetNumber(uint32_t id, double value) { numbers_[id] = value; }
  void Remove(uint32_t id) { numbers_.erase(id); }
  std::optional<double> Number(uint32_t id) const;

  // GetSetting calls so far, answered or not.
  uint64_t Queries() const { return queries_; }
  // Calls whose value was not empty on entry.
  uint64_t Misuses() const { return misuses_; }
  uint32_t References() const { return references_; }

 private:
  explicit Settings(DataCache::IHostServicesDa& services)
      : services_(ComPtr<DataCache::IHostServicesDa>::Share(&services)) {}
  ~Settings() = default;

  ComPtr<DataCache::IHostServicesDa> services_;
  std::map<uint32_t, double> numbers_;
  uint64_t queries_ = 0;
  uint64_t misuses_ = 0;
  uint32_t references_ = 1;
};

}  // namespace psm::host
