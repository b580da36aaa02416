// The boundary rule for every operation a host calls: only the host's two
// failure kinds leave the library. Anything else thrown inside is turned
// into one of them here, so a host that catches only those is never
// terminated.
#pragma once

#include <new>
#include <utility>

#include "DataCache/Errors.h"

namespace DataCache {

// Converts the exception in flight: std::bad_alloc to 81, a file-layer
// exception by its status, the support library's and any other to 65.
// Codes and message objects pass unchanged.
[[noreturn]] void RethrowForHost();

// Runs `f` under the boundary rule.
template <class F>
decltype(auto) AtBoundary(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    RethrowForHost();
  }
}

}  // namespace DataCache
