// What a call raised toward the host: a bare code or a message object.
#pragma once

#include <cstdint>
#include <string>

#include "DataCache/Errors.h"

namespace rsx_1_0::test {

struct Failure {
  uint32_t code = 0;  // 0: nothing was raised
  bool message = false;
  std::u16string text;
};

template <class F>
Failure FailureOf(F&& f) {
  try {
    f();
  } catch (DataCache::cErrCodeDa code) {
    return {code, false, {}};
  } catch (const DataCache::ToIntMsgDa& msg) {
    return {msg.code, true, std::u16string(msg.text.View())};
  }
  return {};
}

template <class F>
uint32_t CodeOf(F&& f) {
  return FailureOf(std::forward<F>(f)).code;
}

}  // namespace rsx_1_0::test
