#include "util/textfiles/CharacterStream.h"

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hx/dsc/osdep/winapi/CodePage.h"
#include "util/binaryfiles/Exception.h"

namespace hx::util::file {

namespace winapi = dsc::osdep::winapi;

namespace {

// A byte that the system code page maps to no character.
constexpr char16_t kUnmappedByte = 0x25D8;

// The units of the bytes 0x80 to 0xFF in the system code page, converted
// once: the conversion does not change while the process runs.
const std::array<char16_t, 128>& HighAnsiUnits() {
  static const std::array<char16_t, 128> units = [] {
    std::array<char16_t, 128> table{};
    for (int i = 0; i < 128; ++i) {
      const char byte = static_cast<char>(0x80 + i);
      char16_t unit = 0;
      winapi::MultiByteToWideChar(winapi::CP_ACP, 0, &byte, 1, &unit, 1);
      table[i] = unit == 0 ? kUnmappedByte : unit;
    }
    return table;
  }();
  return units;
}

// The index of the first byte of [bytes, bytes + count) that is 0x80 or above or a unit of the
// set, sixteen bytes at a time where the set has few units below 0x80 (line ends mostly); an
// index before that where it has more. Skipping a line's rest is a search for its end.
size_t FindPlainStop([[maybe_unused]] const uint8_t* bytes, [[maybe_unused]] size_t count,
                     [[maybe_unused]] const CharSet& set) {
#if defined(__SSE2__)
  constexpr size_t kMostUnits = 4;
  __m128i units[kMostUnits];
  size_t unitCount = 0;
  for (const char16_t unit : set.Units()) {
    if (unit >= 0x80) break;  // sorted: the rest are no single bytes either
    if (unitCount == kMostUnits) return 0;
    units[unitCount++] = _mm_set1_epi8(static_cast<char>(unit));
  }
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    __m128i hits = block;  // the high bit marks bytes from 0x80 on
    for (size_t k = 0; k < unitCount; ++k) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, units[k]));
    }
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
  return i;
#else
  return 0;
#endif
}

}  // namespace

CharacterStream::CharacterStream(IFileIO* file, Encoding encoding, const uint64_t& start)
    : encoding_(encoding), cache_(file) {
  Seek(start);
}

CharacterStream::~CharacterStream() {
  winapi::_free_locale(locale_);
}

void CharacterStream::Seek(const uint64_t& position) {
  atEnd_ = false;
  replaying_ = false;
  marking_ = false;
  position_ = position;
  try {
    cache_.Reset(position);
  } catch (...) {
    atEnd_ = true;
    throw;
  }
}

bool CharacterStream::GetCharDecoded(char16_t& unit) {
  if (replaying_) {
    const Record& record = records_[replayIndex_];
    position_ += record.bytes;
    unit = record.unit;
    if (++replayIndex_ == records_.size()) replaying_ = false;
    return true;
  }
  if (atEnd_) return false;
  char16_t decoded = 0;
  uint16_t bytes = 0;
  if (!Decode(decoded, bytes)) return false;
  position_ += bytes;
  if (marking_) records_.push_back(Record{decoded, bytes});
  unit = decoded;
  return true;
}

bool CharacterStream::Decode(char16_t& unit, uint16_t& bytes) {
  try {
    switch (encoding_) {
      case kEncodingUtf16:
        if (!cache_.ReadUnlessEnd(2, scratch_)) break;
        unit = static_cast<char16_t>(scratch_[0] | (scratch_[1] << 8));
        bytes = 2;
        return true;
      case kEncodingAnsi:
        if (!cache_.ReadUnlessEnd(1, scratch_)) break;
        unit = scratch_[0] < 0x80 ? char16_t{scratch_[0]} : HighAnsiUnits()[scratch_[0] - 0x80];
        bytes = 1;
        return true;
      case kEncodingMultiByte:
        unit = 0;
        if (!cache_.ReadUnlessEnd(1, scratch_)) break;
        bytes = 1;
        if (winapi::_mbsbtype_l(scratch_, 0, locale_) == winapi::_MBC_LEAD) {
          if (!cache_.ReadUnlessEnd(1, scratch_ + 1)) break;
          bytes = 2;
        }
        // A failed conversion leaves the unit 0.
        winapi::_mbtowc_l(&unit, reinterpret_cast<const char*>(scratch_), bytes, locale_);
        return true;
      default:
        atEnd_ = true;
        HX_FILE_THROW(kStatusNoEncoding, u"No valid character encoding given!");
    }
  } catch (...) {
    // A read error or exhausted memory is no end of the file: it leaves, and
    // the stream stays at its end until the next seek.
    atEnd_ = true;
    throw;
  }
  atEnd_ = true;
  return false;
}

bool CharacterStream::Mark() {
  if (marking_) return false;
  marking_ = true;
  if (replaying_) {
    markIndex_ = replayIndex_;
  } else {
    records_.clear();
    markIndex_ = 0;
  }
  return true;
}

bool CharacterStream::Rewind() {
  if (!marking_) return false;
  const uint32_t end = replaying_ ? replayIndex_ : static_cast<uint32_t>(records_.size());
  if (markIndex_ >= end) return true;
  for (uint32_t i = markIndex_; i < end; ++i) position_ -= records_[i].bytes;
  replayIndex_ = markIndex_;
  replaying_ = true;
  marking_ = false;
  return true;
}

void CharacterStream::SetLocale(const dsc::WString& name) {
  winapi::_free_locale(locale_);
  locale_ = nullptr;
  if (name.empty()) return;
  const dsc::String bytes(name.c_str(), name.size(), "US-ASCII");
  locale_ = winapi::_create_locale(winapi::kLocaleAllCategories, bytes.c_str());
}

void CharacterStream::SkipCharsSlowly(const CharSet& set) {
  for (;;) {
    // Plain single-byte reading looks at the next byte in place instead of
    // reading it and giving it back: the same characters and positions.
    if (IsPlain()) {
      const uint8_t* bytes = cache_.Buffered();
      const size_t count = cache_.BufferedCount();
      size_t i = 0;
      while (i < count && bytes[i] < 0x80 && set.Contains(bytes[i])) ++i;
      cache_.Consume(i);
      position_ += i;
      if (i < count && bytes[i] < 0x80) return;
    }
    Mark();
    char16_t unit = 0;
    if (!GetChar(unit)) {
      Commit();
      return;
    }
    if (!set.Contains(unit)) {
      Rewind();
      return;
    }
    Commit();
  }
}

void CharacterStream::SkipPast(const CharSet& set) {
  for (;;) {
    if (IsPlain()) {
      const uint8_t* bytes = cache_.Buffered();
      const size_t count = cache_.BufferedCount();
      size_t i = FindPlainStop(bytes, count, set);
      while (i < count && bytes[i] < 0x80) {
        if (set.Contains(bytes[i++])) {
          cache_.Consume(i);
          position_ += i;
          return;
        }
      }
      cache_.Consume(i);
      position_ += i;
    }
    char16_t unit = 0;
    if (!GetChar(unit) || set.Contains(unit)) return;
  }
}

}  // namespace hx::util::file
