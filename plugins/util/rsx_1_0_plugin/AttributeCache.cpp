/*
 * Keeps one value per attribute pointer and holds its own reference on each handle stored in a
 * DT_ID value. Store adds references, Resize and Clear give them back, and GetValues adds a set
 * for the receiver of the copy. HandOver and TakeOut avoid copying: the first passes on the
 * cache's own data pointer, the second moves the value out until PutBack returns it.
 */
#include "plugins/util/rsx_1_0_plugin/AttributeCache.h"

#include <algorithm>

#include "DataCache/Errors.h"
#include "plugin/DataTypes.h"
#include "plugins/util/rsx_1_0_plugin/HandleValues.h"

namespace rsx_1_0 {

using namespace DataCache;

namespace {

// A long run of numbers in a new array, copied on the pool's threads. False,
// and nothing made, for a short run or a type with texts or references.
bool CopyOnThreads(const AttributeValue& source, unsigned threads,
                   std::shared_ptr<hx::dsc::ThreadPool>& pool, AttributeValue& into) {
  const uint32_t type = source.GetType();
  const int32_t n = source.GetCount();
  if (type == DT_STRING || type == DT_ID || n < 1 || source.GetData() == nullptr) return false;
  // Widened before multiplying, so a large count times the element size does not overflow 32 bits.
  const size_t bytes = static_cast<size_t>(n) * ElementSize(type);
  if (!hx::dsc::ThreadPool::CopiesOnThreads(bytes, threads)) return false;
  // The array stays reserved until the copy is complete; CommitReserved then makes the n elements
  // valid, and a failure on the way drops the reservation.
  void* const to = into.Reserve(type, n);
  if (to == nullptr) throw eErrNoMemory;
  try {
    if (!pool) pool = hx::dsc::ThreadPool::Acquire();
    pool->Copy(to, source.GetData(), bytes, threads);
  } catch (...) {
    into.AbortReserved();
    throw;
  }
  into.CommitReserved(n);
  return true;
}

}  // namespace

bool AttributeCache::Holds(IAttributeDa* attribute) const {
  return values_.find(attribute) != values_.end();
}

uint32_t AttributeCache::GetCount(IAttributeDa* attribute) const {
  const auto it = values_.find(attribute);
  if (it == values_.end()) return 0;
  return static_cast<uint32_t>(std::max(it->second.GetCount(), 0));
}

// An attribute that is not cached leaves the request untouched and raises no error, so callers
// that need to know must ask Holds first. A request without an attribute throws eErrBadRequest.
void AttributeCache::GetValues(ValueRequest& request) const {
  const auto it = values_.find(&request.Attribute());
  if (it == values_.end()) return;
  it->second.GetRange(request.StartIndex(), request.count, request.Value());
  AddRefHandles(request.Value());
}

void AttributeCache::Store(const ValueRequest& request, unsigned threads) {
  IAttributeDa* const attribute = &request.Attribute();
  const AttributeValue& source = request.Value();
  const int32_t start = request.StartIndex();

  auto it = values_.find(attribute);
  if (it == values_.end()) {
    it = values_.emplace(attribute, AttributeValue()).first;
    try {
      // A threaded copy fills a whole new array, so it serves only a first store from position 0.
      // Returning without AddRefHandles is right because DT_ID never takes this path.
      if (start == 0 && CopyOnThreads(source, threads, pool_, it->second)) return;
      it->second.SetRange(start, source);
    } catch (...) {
      // Without this, a failed first store would leave an empty entry and Holds would answer true.
      values_.erase(it);
      throw;
    }
    AddRefHandles(it->second);
    return;
  }

  AttributeValue& held = it->second;
  // What SetRange refuses is refused before any reference changes hands.
  const int32_t heldCount = held.GetCount();
  // A start equal to the held count appends; anything beyond would leave a gap. With 5 values
  // held, first = 6 is accepted and first = 7 is not.
  if (start > heldCount) throw eErrIndex;
  const int32_t k = source.GetCount();
  if (k < 1) return;
  if (heldCount > 0 && held.GetType() != source.GetType()) throw eErrTypeMismatch;

  // Noted before SetRange writes over them. With 5 handles held, start 3 and 4 new ones, end is 5,
  // so the handles at 3 and 4 are released later and the other two new ones are appended.
  std::vector<IUnknownDa*> overwritten;
  if (held.GetType() == DT_ID) {
    const auto* handles = held.Elements<IUnknownDa*>();
    const int32_t end = std::min(heldCount, start + k);
    if (handles && end > start) overwritten.assign(handles + start, handles + end);
  }
  // New references come before old ones are released: storing a handle over itself could otherwise
  // drop its last reference.
  AddRefHandles(source);
  try {
    held.SetRange(start, source);
  } catch (...) {
    ReleaseHandles(source);
    throw;
  }
  for (IUnknownDa* handle : overwritten) {
    if (handle) handle->Release();
  }
}

// Only ever shrinks. With 5 values and a count of 2, the handles at 2 to 4 are released while
// still readable, then the value is cut to 2.
void AttributeCache::Resize(IAttributeDa* attribute, uint32_t count) {
  const auto it = values_.find(attribute);
  if (it == values_.end()) return;
  AttributeValue& held = it->second;
  if (count >= static_cast<uint32_t>(std::max(held.GetCount(), 0))) return;
  const int32_t kept = static_cast<int32_t>(count);
  ReleaseHandles(held, kept, held.GetCount());
  held.Truncate(kept);
}

void AttributeCache::Clear() noexcept {
  for (auto& entry : values_) ReleaseHandles(entry.second);
  values_.clear();
}

std::vector<IAttributeDa*> AttributeCache::Attributes() const {
  std::vector<IAttributeDa*> attributes;
  attributes.reserve(values_.size());
  for (const auto& entry : values_) attributes.push_back(entry.first);
  return attributes;
}

// No references are added for the request, and the data pointer is the cache's own, so the entry
// must not be changed or cleared while the request uses it.
bool AttributeCache::HandOver(IAttributeDa* attribute, ValueRequest& request) const {
  const auto it = values_.find(attribute);
  if (it == values_.end()) return false;
  const AttributeValue& held = it->second;
  request.Value().Borrow(held.GetType(), held.GetCount(), held.GetData());
  request.first = 1;
  request.count = held.GetCount();
  return true;
}

// Swapping puts the request's former value into the cache, so the request should come in with an
// empty one. DT_ID is refused, which keeps handle references with the cache. Until PutBack, Holds
// still answers true.
bool AttributeCache::TakeOut(IAttributeDa* attribute, ValueRequest& request) {
  const auto it = values_.find(attribute);
  if (it == values_.end() || it->second.GetType() == DT_ID) return false;
  request.Value().Swap(it->second);
  request.first = 1;
  request.count = request.Value().GetCount();
  return true;
}

void AttributeCache::PutBack(IAttributeDa* attribute, ValueRequest& request) noexcept {
  // TakeOut left the entry in place, empty.
  const auto it = values_.find(attribute);
  if (it != values_.end()) it->second.Swap(request.Value());
}

}  // namespace rsx_1_0
