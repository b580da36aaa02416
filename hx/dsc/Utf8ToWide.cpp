/*
 * Decodes UTF-8 to UTF-16 in two passes. Utf8ToWide first has CountUtf8Units validate and measure
 * the text, then allocates exactly that many units plus a zero and lets ConvertUtf8 fill them.
 * Both passes step through DecodeOne, so they agree on lengths and on what is refused.
 */
#include "hx/dsc/Utf8ToWide.h"

#include <new>

#include "hx/dsc/ExceptionBase.h"
#include "hx/dsc/SafeInteger.h"

namespace hx::dsc {

namespace {

// True for 0x80 to 0xBF, the bytes whose top two bits are 10.
bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Decodes the sequence at p (p < last); stores the unit and returns the
// sequence length. Throws InvalidSequence.
size_t DecodeOne(const unsigned char* p, const unsigned char* last, char16_t* unit) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    *unit = lead;
    return 1;
  }
  // Leads 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which fit
  // in one byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (last - p < 2 || !IsContinuation(p[1])) HX_DSC_THROW(exception::InvalidSequence);
    *unit = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The length test comes first, so no byte at or past last is read. After 0xE0, a second byte
    // below 0xA0 would encode a value under 0x800. E2 82 AC passes and yields 0x2000 | 0x80 | 0x2C
    // = 0x20AC.
    if (last - p < 3 || !IsContinuation(p[1]) || !IsContinuation(p[2]) ||
        (lead == 0xE0 && p[1] < 0xA0)) {
      HX_DSC_THROW(exception::InvalidSequence);
    }
    *unit = static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    return 3;
  }
  // A stray continuation byte, an overlong two-byte lead, four-byte and
  // invalid leads.
  HX_DSC_THROW(exception::InvalidSequence);
}

}  // namespace

uint32_t CountUtf8Units(const char* first, const char* last) {
  if (first == nullptr || last == nullptr || first >= last) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(first);
  const auto* end = reinterpret_cast<const unsigned char*>(last);
  SafeUInt32 count = 0u;
  while (p < end) {
    char16_t unit;
    p += DecodeOne(p, end, &unit);
    count += 1u;
  }
  return count;
}

uint32_t ConvertUtf8(const char*& cursor, const char* last, char16_t* outFirst, char16_t* outLast) {
  if (outFirst == nullptr || outFirst > outLast) HX_DSC_THROW(exception::InvalidArgument);
  char16_t* out = outFirst;
  if (cursor == nullptr || last == nullptr) return 0;
  const auto* end = reinterpret_cast<const unsigned char*>(last);
  while (cursor < last) {
    if (out == outLast) HX_DSC_THROW(exception::BufferOverflow);
    const auto* p = reinterpret_cast<const unsigned char*>(cursor);
    // The cursor moves only after DecodeOne returns, so a throw leaves it on the refused sequence.
    cursor += DecodeOne(p, end, out);
    ++out;
  }
  return static_cast<uint32_t>(out - outFirst);
}

TaskPtr<char16_t> Utf8ToWide(const char* first, const char* last, uint32_t* length) {
  const uint32_t count = CountUtf8Units(first, last);
  SafeUInt32 bytes = count;
  // Room for the closing zero: 3 units need (3 + 1) * 2 = 8 bytes.
  bytes += 1u;
  bytes *= static_cast<uint32_t>(sizeof(char16_t));
  TaskPtr<char16_t> buffer(static_cast<char16_t*>(osdep::winapi::CoTaskMemAlloc(bytes)));
  if (!buffer) throw std::bad_alloc();
  uint32_t written = 0;
  if (count != 0) {
    const char* cursor = first;
    written = ConvertUtf8(cursor, last, buffer.get(), buffer.get() + count);
  }
  buffer[written] = 0;
  if (length != nullptr) *length = written;
  return buffer;
}

}  // namespace hx::dsc
