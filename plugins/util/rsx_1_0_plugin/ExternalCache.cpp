/*
 * Moves bulky host values in and out of one temporary channel file, translating between host data
 * types and the file's value types on the way. CreateChannel opens the file through File() on
 * first need and hands back a channel, which the caller then passes to Write, Read, GetCount,
 * SetCount and Drop; the store itself keeps no list of channels. A file name must be set before
 * the first channel is made. Channels lie in the open file, so they must not be used after the
 * store is destroyed.
 */
#include "plugins/util/rsx_1_0_plugin/ExternalCache.h"

#include "DataCache/Errors.h"
#include "hx/dsc/osdep/winapi/File.h"
#include "plugin/HostMessages.h"
#include "util/binaryfiles/ValueTypes.h"

namespace rsx_1_0 {

using namespace DataCache;
namespace bin = hx::util::file::bin;

namespace {

// The byte order the store's file gives every channel, and how it is opened.
constexpr uint32_t kMachineOrder = bin::kByteOrderMachine;
constexpr uint64_t kCreateOrTruncate = 0;

}  // namespace

// Closes the file before deleting it, and does nothing when none was made. Deletion goes by name_,
// so the name must still be the one File() created the file under.
ExternalCache::~ExternalCache() {
  if (!file_) return;
  try {
    file_->Release();
  } catch (const hx::util::file::Exception&) {
    // The file is deleted below whatever closing it reported.
  }
  file_ = nullptr;
  hx::dsc::osdep::winapi::DeleteFileW(name_.c_str());
}

uint32_t ExternalCache::StoreTypeOf(uint32_t hostType) {
  switch (hostType) {
    case DT_UNKNOWN:
    case DT_ID:
      return 0;
    case DT_BYTE:
      return bin::kTypeUInt8;
    case DT_SHORT:
      return bin::kTypeInt16;
    case DT_LONG:
      return bin::kTypeInt32;
    case DT_LONGLONG:
      return bin::kTypeInt64;
    case DT_FLOAT:
      return bin::kTypeFloat;
    case DT_DOUBLE:
      return bin::kTypeDouble;
    case DT_DATE:
      return bin::kTypeTimeStamp;
    case DT_STRING:
      return bin::kTypeString;
    case DT_BLOB:
      return bin::kTypeBlob;
    case DT_ULONGLONG:
      return bin::kTypeUInt64;
    case DT_ULONG:
      return bin::kTypeUInt32;
    case DT_USHORT:
      return bin::kTypeUInt16;
    case DT_SBYTE:
      return bin::kTypeInt8;
    default:
      throw eErrNoElementSize;
  }
}

// Mirrors StoreTypeOf pair by pair. A type added to one must be added to the other, because Read
// takes the array type of its result from here.
uint32_t ExternalCache::HostTypeOf(uint32_t storeType) {
  switch (storeType) {
    case bin::kTypeUInt8:
      return DT_BYTE;
    case bin::kTypeInt16:
      return DT_SHORT;
    case bin::kTypeInt32:
      return DT_LONG;
    case bin::kTypeInt64:
      return DT_LONGLONG;
    case bin::kTypeFloat:
      return DT_FLOAT;
    case bin::kTypeDouble:
      return DT_DOUBLE;
    case bin::kTypeTimeStamp:
      return DT_DATE;
    case bin::kTypeString:
      return DT_STRING;
    case bin::kTypeBlob:
      return DT_BLOB;
    case bin::kTypeUInt64:
      return DT_ULONGLONG;
    case bin::kTypeUInt32:
      return DT_ULONG;
    case bin::kTypeUInt16:
      return DT_USHORT;
    case bin::kTypeInt8:
      return DT_SBYTE;
    default:
      return DT_UNKNOWN;
  }
}

bool ExternalCache::CanHold(uint32_t hostType) {
  const uint32_t storeType = StoreTypeOf(hostType);
  return storeType != 0 && bin::IsFixedSizeType(storeType);
}

bin::IFile& ExternalCache::File() {
  if (file_) return *file_;
  if (name_.empty()) {
    throw MakeHostMessage(HostMessage::kCacheNoFileName);
  }
  // file_ is assigned only when creation succeeds, so after a failure the next call tries again.
  file_ = TranslateFileFailures(
      [&] { return bin::CreateBinaryFile(name_, kMachineOrder, kCreateOrTruncate, false); });
  return *file_;
}

bin::IChannel* ExternalCache::CreateChannel(const AttributeValue& value) {
  const uint32_t storeType = StoreTypeOf(value.GetType());
  // Tested before File() is called, so a type that cannot be stored never causes the file to be
  // made.
  if (storeType == 0 || !bin::IsFixedSizeType(storeType)) return nullptr;
  bin::IFile& file = File();
  const uint64_t count = static_cast<uint64_t>(value.GetCount() > 0 ? value.GetCount() : 0);
  return TranslateFileFailures([&] {
    return file.CreateChannel(storeType, count, value.GetData(), bin::kByteOrderDefault);
  });
}

void ExternalCache::Write(const ValueRequest& request, bin::IChannel& channel) {
  const uint64_t start = static_cast<uint64_t>(request.StartIndex());
  // A start equal to the count appends: with 5 values held, start 5 is accepted and 6 is refused.
  // The test comes before the empty check, so even an empty write past the end fails.
  if (start > GetCount(channel)) {
    throw MakeHostMessage(HostMessage::kCacheSkipPastEnd);
  }
  const AttributeValue& values = request.Value();
  if (values.GetCount() < 1) return;
  // The values' own type: their bytes are what is written.
  const uint32_t storeType = StoreTypeOf(values.GetType());
  const uint64_t count = static_cast<uint64_t>(values.GetCount());
  TranslateFileFailures([&] { channel.Write(storeType, start, count, values.GetData()); });
}

void ExternalCache::Read(bin::IChannel& channel, uint64_t start, int32_t count,
                         AttributeValue& out) {
  // Asking for the channel's own type keeps the bytes in step with the array reserved for them. A
  // failure here leaves out untouched.
  const uint32_t storeType = TranslateFileFailures([&] { return channel.GetRecord().type; });
  void* buffer = out.Reserve(HostTypeOf(storeType), count);
  if (!buffer) throw eErrNoMemory;
  uint64_t read = 0;
  try {
    TranslateFileFailures(
        [&] { channel.Read(storeType, start, static_cast<uint64_t>(count), read, buffer); });
  } catch (...) {
    out.AbortReserved();
    throw;
  }
  // The file may deliver fewer values than were reserved; the count read becomes the value's
  // count.
  out.CommitReserved(static_cast<int32_t>(read));
}

uint64_t ExternalCache::GetCount(bin::IChannel& channel) {
  return TranslateFileFailures([&] { return channel.GetCount(); });
}

void ExternalCache::SetCount(bin::IChannel& channel, uint64_t count) {
  TranslateFileFailures([&] { channel.SetCount(count); });
}

void ExternalCache::Drop(bin::IChannel& channel) {
  TranslateFileFailures([&] {
    // A channel already deleted is skipped, so dropping it twice has no further effect.
    if (!channel.IsDeleted()) channel.Delete();
  });
}

}  // namespace rsx_1_0
