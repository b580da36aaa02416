// The file model's border toward the text and file layers: their failures
// reach the host as bare codes, eErrFile for any failure of the file layer and eErrNoMemory
// for exhausted memory.
#pragma once

#include <new>
#include <utility>

#include "DataCache/Errors.h"
#include "util/binaryfiles/Exception.h"

namespace hx {

template <class Body>
decltype(auto) psmGuardFileLayer(Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const util::file::Exception&) {
    throw DataCache::eErrFile;
  } catch (const std::bad_alloc&) {
    throw DataCache::eErrNoMemory;
  }
}

}  // namespace hx
