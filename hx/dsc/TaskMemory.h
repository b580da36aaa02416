// Owning pointers to blocks of COM task memory (the allocator shared with
// the host): the form in which whole-buffer conversions return new texts.
#pragma once

#include <memory>

#include "hx/dsc/osdep/winapi/Memory.h"

namespace hx::dsc {

struct TaskMemFree {
  void operator()(void* block) const noexcept { osdep::winapi::CoTaskMemFree(block); }
};

// A zero-terminated array of units in COM task memory.
template <class Unit>
using TaskPtr = std::unique_ptr<Unit[], TaskMemFree>;

}  // namespace hx::dsc
