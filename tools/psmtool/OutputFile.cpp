#include "tools/psmtool/OutputFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/psmtool/Interruption.h"
#include "tools/psmtool/RefusalReason.h"
#include "tools/psmtool/ToolContext.h"

namespace psmtool {

OutputFile::OutputFile(const std::string& path, std::ostream& standardOutput)
    : path_(path), standardOutput_(standardOutput), toStandardOutput_(path == "-") {
  if (toStandardOutput_) return;
  partial_ = path + "." + std::to_string(::getpid()) + ".partial";
  file_.open(partial_, std::ios::binary | std::ios::trunc);
  if (!file_) {
    const std::string why = WriteRefusalReason(path);
    throw ToolError(kExitFailed, path + ": " + (why.empty() ? std::strerror(errno) : why));
  }
  Interruption::RemoveOnSignal(partial_);
}

OutputFile::~OutputFile() {
  if (toStandardOutput_ || committed_) return;
  file_.close();
  std::remove(partial_.c_str());
  Interruption::Forget(partial_);
}

void OutputFile::Commit() {
  if (toStandardOutput_) {
    standardOutput_.flush();
    return;
  }
  file_.close();
  const bool ok = static_cast<bool>(file_);
  if (ok && std::rename(partial_.c_str(), path_.c_str()) == 0) {
    committed_ = true;
    Interruption::Forget(partial_);
    return;
  }
  const std::string why = ok ? std::strerror(errno) : "writing failed";
  std::remove(partial_.c_str());
  Interruption::Forget(partial_);
  committed_ = true;
  throw ToolError(kExitFailed, path_ + ": " + why);
}

}  // namespace psmtool
