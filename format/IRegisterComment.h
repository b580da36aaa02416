// A register comment of a file, as the root data lists it.
#pragma once

#include <cstdint>

#include "hx/dsc/StringBase.h"

namespace rsx_1_0 {

class IRegisterComment {
 public:
  virtual ~IRegisterComment() = default;

  // Each fills `out` and returns it.
  virtual hx::dsc::WString& GetName(hx::dsc::WString& out) = 0;
  virtual hx::dsc::WString& GetDescription(hx::dsc::WString& out) = 0;
  virtual int32_t GetIndex() = 0;

 protected:
  IRegisterComment() = default;
  IRegisterComment(const IRegisterComment&) = default;
  IRegisterComment& operator=(const IRegisterComment&) = default;
};

}  // namespace rsx_1_0
