// The file as a whole: opened once from a connection parameter string, it
// lists its groups (indexes 0 to count - 1), creates new ones while the
// framework commits what the host wrote, and writes the file at Save.
//
// The object is destroyed through Release, never by delete.
#pragma once

#include <cstdint>

#include "format/IGroupData.h"
#include "format/IRegisterComment.h"
#include "format/IRsxBase.h"
#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {

class IRootData : public IRsxBase {
 public:
  virtual void Release() = 0;
  // Reads the file named by the parameters, or creates it.
  virtual void Open() = 0;
  // The connection parameter string, handed over before Open.
  virtual void SetParameters(const hx::dsc::WString& /*parameters*/) {}
  // A numeric setting of the host (NaN at the start); of no use by default.
  virtual void SetNumericOption(const double& /*value*/) {}
  // Kept so that the operations after it stay in their places.
  virtual void Reserved12() = 0;
  virtual void Save() = 0;

  virtual uint32_t GetGroupCount() = 0;
  // Borrowed pointers, owned by the root. An index not below the count: eErrIndex.
  virtual IGroupData* GetGroup(const uint32_t& index) = 0;
  virtual IGroupData* GetGroupForWrite(const uint32_t& index) = 0;
  // A new group named `name`; `index` receives its index.
  virtual IGroupData* CreateGroup(const hx::dsc::WString& name, uint32_t& index) = 0;

  // File name with extension, and the path as opened; each fills `out` and
  // returns it.
  virtual hx::dsc::WString& GetFileName(hx::dsc::WString& out) = 0;
  virtual hx::dsc::WString& GetFilePath(hx::dsc::WString& out) = 0;

  // Kept so that the operations after it stay in their places.
  virtual uint32_t Reserved20() { return 0; }
  // Register comments (borrowed); none by default.
  virtual IRegisterComment* GetRegisterComment(const uint32_t& /*index*/) { return nullptr; }
  virtual uint32_t GetRegisterCommentCount() { return 0; }
  // Whether the host may write; by default it may not.
  virtual bool IsReadOnly() { return true; }
  // Whether the framework keeps written values in a cache file beside the
  // file (its path followed by "~").
  virtual bool CacheBesideFile() { return false; }
  // Whether groups deliver chunk readers and answer pre-load questions.
  virtual bool SupportsBulkTransfer() { return false; }
  // The threads the framework may use on the file's behalf (to copy a long
  // run of values the host writes); one by default.
  virtual unsigned GetThreadCount() { return 1; }

 protected:
  // Release destroys the object.
  ~IRootData() override = default;
};

}  // namespace rsx_1_0
