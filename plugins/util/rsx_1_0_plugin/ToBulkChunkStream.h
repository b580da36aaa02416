// A stream of value chunks of several channels of one group, handed to the
// host by the bulk factory. It owns the format's chunk reader and passes the
// host's calls on to it.
#pragma once

#include <cstdint>

#include "DataCache/IInterface.h"

namespace rsx_1_0 {

class ChunkReader;

class ToBulkChunkStream final : public DataCache::plugin::IBulkChunkStream {
 public:
  // Takes `reader`; deletes it and raises eErrNoMemory when the stream cannot be made.
  static ToBulkChunkStream* Create(ChunkReader* reader);

  DataCache::HRESULT QueryInterface(const DataCache::GUID& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  // The reader's Read(a, n, b, d, e): the third argument moves to second.
  int64_t ReadChunk(uint64_t a, uint64_t b, uint32_t n, uint64_t d, uint64_t e) override;

 private:
  explicit ToBulkChunkStream(ChunkReader* reader) : reader_(reader) {}
  ~ToBulkChunkStream();

  ChunkReader* reader_;
  uint32_t references_ = 1;
};

}  // namespace rsx_1_0
