/*
 * Ties a value record to the services object that must take its array back. A set services_ is
 * what makes Reset release anything, so moving and detaching leave the source empty and the array
 * has one owner at a time.
 */
#include "host/OwnedValue.h"

#include <utility>

#include "host/ValueHelpers.h"

namespace psm::host {

OwnedValue::OwnedValue(DataCache::IHostServicesDa& services,
                       const DataCache::AttributeValueDa& value, Handles handles)
    : services_(ComPtr<DataCache::IHostServicesDa>::Share(&services)),
      value_(value),
      handles_(handles) {}

OwnedValue OwnedValue::Copy(DataCache::IHostServicesDa& services,
                            const DataCache::AttributeValueDa& value, Handles handles) {
  OwnedValue copy(services, CopyValue(services, value));
  if (handles == Handles::kReferenced) {
    AddReferences(copy.value_);
    // Marked only after the references are taken, since Reset releases one per element on the
    // strength of this mark.
    copy.handles_ = Handles::kReferenced;
  }
  return copy;
}

OwnedValue::OwnedValue(OwnedValue&& other) noexcept
    : services_(std::move(other.services_)),
      value_(std::exchange(other.value_, DataCache::AttributeValueDa())),
      handles_(std::exchange(other.handles_, Handles::kBorrowed)) {}

OwnedValue& OwnedValue::operator=(OwnedValue&& other) noexcept {
  // Without this test a self-move would free the value in Reset before reading it.
  if (this != &other) {
    Reset();
    services_ = std::move(other.services_);
    value_ = std::exchange(other.value_, DataCache::AttributeValueDa());
    handles_ = std::exchange(other.handles_, Handles::kBorrowed);
  }
  return *this;
}

DataCache::AttributeValueDa OwnedValue::Detach() noexcept {
  services_.Reset();
  handles_ = Handles::kBorrowed;
  return std::exchange(value_, DataCache::AttributeValueDa());
}

void OwnedValue::Reset() noexcept {
  if (services_) {
    // References go first: the elements that name them lie in the array freed next.
    if (handles_ == Handles::kReferenced) ReleaseReferences(value_);
    ReleaseValue(*services_, value_);
    services_.Reset();
  }
  value_ = DataCache::AttributeValueDa();
  handles_ = Handles::kBorrowed;
}

}  // namespace psm::host
