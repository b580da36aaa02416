// The entry object of the measurement file model: opens an existing file or
// creates a new one, checks that it is a measurement file and owns its
// global header.
#pragma once

#include <cstdint>
#include <memory>

#include "format/IFileHeader.h"
#include "format/psmLineCounter.h"
#include "hx/dsc/Ref.h"
#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/textfiles/CharSet.h"

namespace hx {

class psmFile {
 public:
  // Results of the format check.
  static constexpr int32_t kFormatAccepted = 0;
  static constexpr int32_t kFormatUnsupported = 1;
  static constexpr int32_t kFormatUnknown = -1;

  psmFile();
  psmFile(const psmFile&) = delete;
  psmFile& operator=(const psmFile&) = delete;
  virtual ~psmFile();

  // Opens an existing file and reads its header and segments. Error eErrFile when
  // the file cannot be opened or is not a measurement file; errors of the
  // header pass through (eErrInvalidArgument for a segment that cannot be used).
  void Open(const dsc::WString& path, const bool& readOnly);
  // Creates (or truncates) the file for writing with a new header.
  void Create(const dsc::WString& path, const util::file::CharSet& delimiters, bool multiHeadings,
              uint32_t xColumnMode);
  IFileHeader* GetHeader() const { return header_.get(); }
  void GetFilePath(dsc::WString& out) const;
  // X columns become channels of the groups read afterwards.
  void ShowXChannels() { hideXChannels_ = false; }
  // The threads a decoding pass may use (0: PSM_THREADS or the machine's).
  void SetDecodeThreads(unsigned threads);
  // For tests: see psmGlobalHeader::SetCountStretchBytes.
  void SetCountStretchBytes(uint64_t bytes) { countStretchBytes_ = bytes; }
  int32_t GetFormatCheck() const { return formatCheck_; }

 private:
  void CheckFormat();

  dsc::Ref<util::file::IFileIO> file_;
  std::unique_ptr<IFileHeader> header_;
  int32_t formatCheck_ = kFormatUnknown;
  bool hideXChannels_ = true;
  unsigned decodeThreads_ = 0;
  uint64_t countStretchBytes_ = psmLineCounter::kStretchBytes;
  bool hideCommentChannels_ = true;
};

}  // namespace hx
