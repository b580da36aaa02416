/*
 * Converts texts between char and char16_t one unit at a time, and prints an outcome for test
 * messages.
 */
#include "e2e/support/Outcome.h"

namespace psm::e2e {

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string Wide(std::string_view text) {
  std::u16string out;
  // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would be
  // extended to 0xFFE9.
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::Kind::kNone:
      return out << "no failure";
    case Outcome::Kind::kCode:
      return out << "code " << outcome.code;
    case Outcome::Kind::kMessage:
      return out << "message " << outcome.code << " \"" << Narrow(outcome.text) << "\"";
  }
  return out;
}

}  // namespace psm::e2e
