/*
 * Opens or creates a measurement file and keeps the file object and its global header in step.
 * Open checks the first field, then has a new header read its lines and segments; Create makes a
 * header that is written only by its Save. The header works through a raw pointer to the file, so
 * it is dropped before the file is replaced.
 */
#include "format/psmFile.h"

#include "DataCache/Errors.h"
#include "format/psmFileLayerGuard.h"
#include "format/psmGlobalHeader.h"
#include "format/psmKeys.h"
#include "hx/dsc/CompareNoCase.h"
#include "util/textfiles/Encoding.h"
#include "util/textfiles/ICsvBlock.h"

namespace hx {

psmFile::psmFile() = default;

psmFile::~psmFile() {
  // The header reads through the file object.
  header_.reset();
}

void psmFile::Open(const dsc::WString& path, const bool& readOnly) {
  // Taken before the reset: an object that already held a header skips CheckFormat and leaves
  // validation to ReadHeader.
  const bool hadHeader = header_ != nullptr;
  header_.reset();
  psmGuardFileLayer([&] {
    file_.reset(util::file::CreateFileIO(path, readOnly));
    file_->Open(1);
  });
  if (!hadHeader) {
    CheckFormat();
    // Unsupported and unknown formats raise the same error; GetFormatCheck still tells them apart.
    if (formatCheck_ != kFormatAccepted) throw DataCache::eErrFile;
  }
  std::unique_ptr<psmGlobalHeader> header = psmGuardFileLayer([&] {
    return std::make_unique<psmGlobalHeader>(file_.get(), hideXChannels_, hideCommentChannels_);
  });
  // Both settings must precede ReadHeader, which also loads the segments.
  header->SetDecodeThreads(decodeThreads_);
  header->SetCountStretchBytes(countStretchBytes_);
  header->ReadHeader();
  // Stored only after a successful read, so a failed Open leaves GetHeader null.
  header_ = std::move(header);
}

void psmFile::Create(const dsc::WString& path, const util::file::CharSet& delimiters,
                     bool multiHeadings, uint32_t xColumnMode) {
  header_.reset();
  psmGuardFileLayer([&] {
    file_.reset(util::file::CreateFileIO(path, false));
    file_->Open(0);
    auto header = std::make_unique<psmGlobalHeader>(
        file_.get(), hideXChannels_, hideCommentChannels_, delimiters, multiHeadings, xColumnMode);
    header->SetDecodeThreads(decodeThreads_);
    header_ = std::move(header);
  });
}

void psmFile::SetDecodeThreads(unsigned threads) {
  decodeThreads_ = threads;
  if (auto* header = dynamic_cast<psmGlobalHeader*>(header_.get())) {
    header->SetDecodeThreads(threads);
  }
}

void psmFile::GetFilePath(dsc::WString& out) const {
  if (file_) {
    out = file_->GetName();
  } else {
    out.clear();
  }
}

void psmFile::CheckFormat() {
  formatCheck_ = psmGuardFileLayer([&] {
    dsc::Ref<util::file::ICsvBlock> block(
        util::file::CreateCsvBlock(file_.get(), util::file::kEncodingAnsi, 0, u'\t'));
    // The Separator line is still unread, so either character ends the first field: "waveform,1"
    // yields "waveform" and kFormatUnsupported.
    block->SetSeparators(util::file::CharSet{u'\t', u','});
    block->SetWhitespace(util::file::CharSet{u' '});
    dsc::WString token;
    if (block->GetNextToken(token) != util::file::kTokenRead || token.empty()) {
      return kFormatUnknown;
    }
    if (dsc::CompareNoCase(token, psmKeys::kIdentification) == 0 ||
        dsc::CompareNoCase(token, psmKeys::kIdentificationOld) == 0) {
      return kFormatAccepted;
    }
    if (dsc::CompareNoCase(token, psmKeys::kUnsupported) == 0) return kFormatUnsupported;
    return kFormatUnknown;
  });
}

}  // namespace hx
