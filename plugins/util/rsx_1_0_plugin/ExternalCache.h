// The value cache store: one binary channel file, beside the measurement
// file, that holds the bulky values the host writes until the model is
// saved. It is engaged only when the root adapter asks for a cache beside
// its file; the file is made on the first value it takes and deleted when
// the store goes.
//
// Every failure of the file layer leaves here as a host message whose code
// follows the file status and whose text is the file layer's message.
#pragma once

#include <cstdint>
#include <utility>

#include "hx/dsc/StringBase.h"
#include "plugin/AttributeValue.h"
#include "plugin/Records.h"
#include "plugin/ToIntMsg.h"
#include "util/binaryfiles/Exception.h"
#include "util/binaryfiles/IChannel.h"
#include "util/binaryfiles/IFile.h"

namespace rsx_1_0 {

class ExternalCache {
 public:
  ExternalCache() = default;
  ExternalCache(const ExternalCache&) = delete;
  ExternalCache& operator=(const ExternalCache&) = delete;
  ~ExternalCache();

  void SetFileName(const hx::dsc::WString& name) { name_ = name; }
  const hx::dsc::WString& GetFileName() const { return name_; }
  bool HasFileName() const { return !name_.empty(); }
  // Whether the file has been made.
  bool IsOpen() const { return file_ != nullptr; }

  // The file's value type for a host data type; 0 for a host type kept in
  // memory (DT_UNKNOWN, DT_ID); eErrNoElementSize for a code that is no host type.
  static uint32_t StoreTypeOf(uint32_t hostType);
  // The host type of a value type of the file; 0 for none.
  static uint32_t HostTypeOf(uint32_t storeType);
  // Whether values of the host type can live in the file.
  static bool CanHold(uint32_t hostType);

  // A new channel holding the value's elements (the file is made on first
  // need; 80 "No filename was set for temporary file!" without a name); null
  // for a type the file cannot hold.
  hx::util::file::bin::IChannel* CreateChannel(const DataCache::AttributeValue& value);
  // Writes the request's values at its start index; 14 "More to skip than
  // exists!" for a start beyond the channel's values.
  void Write(const DataCache::ValueRequest& request, hx::util::file::bin::IChannel& channel);
  // Replaces `out` by up to `count` values from `start` (81 when the array
  // cannot be had).
  void Read(hx::util::file::bin::IChannel& channel, uint64_t start, int32_t count,
            DataCache::AttributeValue& out);
  uint64_t GetCount(hx::util::file::bin::IChannel& channel);
  void SetCount(hx::util::file::bin::IChannel& channel, uint64_t count);
  // Gives the channel's area back to the file.
  void Drop(hx::util::file::bin::IChannel& channel);

 private:
  hx::util::file::bin::IFile& File();

  hx::util::file::bin::IFile* file_ = nullptr;
  hx::dsc::WString name_;
};

// Runs f; a failure of the file layer leaves as the host's message.
template <class F>
decltype(auto) TranslateFileFailures(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const hx::util::file::Exception& e) {
    throw DataCache::MessageFromFileException(e);
  }
}

}  // namespace rsx_1_0
