// What a call into the library ended with, as a host built on its own sees
// it: nothing, a bare code (cErrCodeDa) or a message object (ToIntMsgDa),
// each caught by its type. Anything else escaping the library is a fault and
// fails the test that called it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>

#include "DataCache/Errors.h"

namespace psm::e2e {

struct Outcome {
  enum class Kind { kNone, kCode, kMessage };

  Kind kind = Kind::kNone;
  uint32_t code = 0;
  std::u16string text;  // the message object's text

  static Outcome None() { return {}; }
  static Outcome Code(uint32_t c) { return {Kind::kCode, c, {}}; }
  static Outcome Message(uint32_t c, std::u16string t) { return {Kind::kMessage, c, std::move(t)}; }

  // The code of either failure kind; 0 for none.
  uint32_t AnyCode() const { return kind == Kind::kNone ? 0 : code; }

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// ASCII texts between the two widths; other units narrow to '?'.
std::string Narrow(std::u16string_view text);
std::u16string Wide(std::string_view text);
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// Runs `f` and reports how it ended.
template <class F>
Outcome OutcomeOf(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (DataCache::cErrCodeDa code) {
    return Outcome::Code(code);
  } catch (const DataCache::ToIntMsgDa& message) {
    return Outcome::Message(message.code, std::u16string(message.text.View()));
  } catch (const std::exception& e) {
    ADD_FAILURE() << "an exception of another kind left the library: " << e.what();
    return Outcome::Code(~0u);
  } catch (...) {
    ADD_FAILURE() << "an exception of an unknown kind left the library";
    return Outcome::Code(~0u);
  }
  return Outcome::None();
}

}  // namespace psm::e2e
