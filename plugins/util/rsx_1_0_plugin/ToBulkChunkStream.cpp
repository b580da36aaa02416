/*
 * Wraps a chunk reader in a reference-counted stream for the host. Create takes over the reader at
 * once, and the last Release deletes the stream and the reader with it.
 */
#include "plugins/util/rsx_1_0_plugin/ToBulkChunkStream.h"

#include <new>

#include "DataCache/Errors.h"
#include "format/ChunkReader.h"
#include "plugin/Boundary.h"

namespace rsx_1_0 {

using namespace DataCache;

ToBulkChunkStream* ToBulkChunkStream::Create(ChunkReader* reader) {
  auto* stream = new (std::nothrow) ToBulkChunkStream(reader);
  if (!stream) {
    // Ownership passed to this function on entry, so the caller will not free the reader after the
    // exception.
    delete reader;
    throw eErrNoMemory;
  }
  return stream;
}

ToBulkChunkStream::~ToBulkChunkStream() {
  delete reader_;
}

HRESULT ToBulkChunkStream::QueryInterface(const GUID& iid, void** out) {
  if (iid == IID_IBulkChunkStream) {
    *out = static_cast<IBulkChunkStream*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

uint32_t ToBulkChunkStream::AddRef() {
  return ++references_;
}

uint32_t ToBulkChunkStream::Release() {
  if (--references_ != 0) return references_;
  delete this;
  return 0;
}

int64_t ToBulkChunkStream::ReadChunk(uint64_t a, uint64_t b, uint32_t n, uint64_t d, uint64_t e) {
  // The count n moves forward to second place; b follows it.
  return AtBoundary([&] { return reader_->Read(a, n, b, d, e); });
}

}  // namespace rsx_1_0
