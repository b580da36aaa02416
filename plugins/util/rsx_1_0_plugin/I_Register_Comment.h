// A register comment of the file, answered by the root adapter's register
// comment at its index: name, description, index and the root. A root
// adapter without that comment answers nothing.
#pragma once

#include <cstdint>

#include "format/IRegisterComment.h"
#include "plugins/util/rsx_1_0_plugin/InstElem.h"

namespace rsx_1_0 {

class I_Register_Comment : public InstElem {
 public:
  using InstElem::InstElem;

  void GetValues(DataCache::ValueRequest& request) override;
  uint32_t GetValueCount(DataCache::IAttributeDa* attribute) override;
  // Writes are ignored.
  void SetValues(DataCache::ValueRequest& request) override;
  void SetId(const hx::dsc::WString& id) override;

  uint32_t Index() const { return index_; }

 private:
  uint32_t index_ = 0;
};

}  // namespace rsx_1_0
