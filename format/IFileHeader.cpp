/*
 * Keeps the parts of a header that need no parsing: the borrowed file, a preset date and the key
 * lookup.
 */
#include "format/IFileHeader.h"

namespace hx {

IFileHeader::IFileHeader(util::file::IFileIO* file) : file_(file) {
  // The date of a header that names none.
  dateTime_.year = 2003;
  dateTime_.month = 12;
  dateTime_.day = 22;
  dateTime_.hour = 10;
  dateTime_.minute = 57;
  dateTime_.second = 11;
  dateTime_.fraction = 11.0;
}

IFileHeader::~IFileHeader() = default;

void IFileHeader::GetFilePath(dsc::WString& out) {
  if (file_ != nullptr) {
    out = file_->GetName();
  } else {
    out.clear();
  }
}

void IFileHeader::GetDateTime(util::conv::TimeStamp& out) {
  out = dateTime_;
}

void IFileHeader::GetValue(const dsc::WString& key, dsc::WString& out) const {
  const auto found = keys_.find(key);
  if (found != keys_.end()) {
    out = found->second;
  } else {
    // Emptied so that text from an earlier call cannot pass for a value; an absent key and an
    // empty one look alike.
    out.clear();
  }
}

}  // namespace hx
