/*
 * Collects output under a temporary name beside the target and renames it over the target in
 * Commit, so the caller has to reach Commit or the destructor discards the file. The temporary
 * name stays registered with Interruption for as long as the file may exist. Targets that
 * WriteInPlace picks out get no temporary here: the constructor opens them directly, and
 * PutInPlace copies into them.
 */
#include "tools/psmtool/OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/psmtool/Interruption.h"
#include "tools/psmtool/RefusalReason.h"
#include "tools/psmtool/ToolContext.h"

namespace psmtool {

bool WriteInPlace(const std::string& path) {
  struct stat st {};
  // lstat and not stat, so a link is judged itself and not its target. A path that does not exist
  // gives false and is created by renaming.
  if (::lstat(path.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void PutInPlace(const std::string& partial, const std::string& path) {
  bool ok;
  std::string why = "cannot put the file in place";
  if (WriteInPlace(path)) {
    std::ifstream in(partial, std::ios::binary);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    ok = in && out;
    if (!ok) why = "writing failed";
  } else {
    // rename does not cross file systems, so `partial` has to lie on the same one as `path`.
    ok = std::rename(partial.c_str(), path.c_str()) == 0;
    if (!ok) why = std::strerror(errno);
  }
  std::remove(partial.c_str());
  if (!ok) throw ToolError(kExitFailed, path + ": " + why);
}

OutputFile::OutputFile(const std::string& path, std::ostream& standardOutput)
    : path_(path), standardOutput_(standardOutput), toStandardOutput_(path == "-") {
  if (toStandardOutput_) return;
  inPlace_ = WriteInPlace(path);
  partial_ = inPlace_ ? path : path + "." + std::to_string(::getpid()) + ".partial";
  // Known before it exists, so that a signal cannot come between.
  if (!inPlace_) Interruption::RemoveOnSignal(partial_);
  file_.open(partial_, std::ios::binary | std::ios::trunc);
  if (!file_) {
    // Saved first, as the calls below may change errno.
    const int error = errno;
    if (!inPlace_) Interruption::Forget(partial_);
    const std::string why = WriteRefusalReason(path);
    throw ToolError(kExitFailed, path + ": " + (why.empty() ? std::strerror(error) : why));
  }
}

OutputFile::~OutputFile() {
  if (toStandardOutput_ || committed_ || inPlace_) return;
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
  // Closing flushes the last buffered bytes, so a full disk may show only here.
  const bool ok = static_cast<bool>(file_);
  if (inPlace_) {
    committed_ = true;
    if (!ok) throw ToolError(kExitFailed, path_ + ": writing failed");
    return;
  }
  if (ok && std::rename(partial_.c_str(), path_.c_str()) == 0) {
    committed_ = true;
    Interruption::Forget(partial_);
    return;
  }
  const std::string why = ok ? std::strerror(errno) : "writing failed";
  std::remove(partial_.c_str());
  Interruption::Forget(partial_);
  // Set on failure too: the temporary is already gone and the destructor has nothing left to do.
  committed_ = true;
  throw ToolError(kExitFailed, path_ + ": " + why);
}

}  // namespace psmtool
