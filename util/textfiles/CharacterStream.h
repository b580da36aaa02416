// UTF-16 units decoded from the bytes of a file in one of three encodings,
// with the byte position of every character, one level of lookahead (Mark,
// then Commit or Rewind; a rewind replays the recorded characters), and
// seeking to any byte position. The encoding is given by the owner; the
// stream never looks for a byte-order mark.
//
// Only a true end of file sets the end flag quietly (GetChar returns false);
// a read error or a failed allocation leaves as an exception, so that a
// failing disk never looks like a shorter file.
#pragma once

#include <cstdint>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "hx/dsc/osdep/winapi/MultiByte.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/textfiles/CachedFileIO.h"
#include "util/textfiles/CharSet.h"
#include "util/textfiles/Encoding.h"

namespace hx::util::file {

class CharacterStream {
 public:
  // Takes a reference to the file and seeks to start. Throws -16 "No file
  // interface given!" for a null file; a failing seek leaves with the file
  // layer's exception.
  CharacterStream(IFileIO* file, Encoding encoding, const uint64_t& start);
  CharacterStream(const CharacterStream&) = delete;
  CharacterStream& operator=(const CharacterStream&) = delete;
  ~CharacterStream();

  // The next character; false when none could be read (end of file). Throws
  // -19 "No valid character encoding given!" for an encoding other than 1, 2
  // or 3 (the end flag is then set).
  bool GetChar(char16_t& unit) {
    if (PeekPlain(unit)) {
      cache_.Consume(1);
      ++position_;
      return true;
    }
    return GetCharDecoded(unit);
  }

  // The next character without reading it, where that costs nothing: true
  // only for a single-byte character below 0x80 already in the cache while
  // nothing is marked or replayed. False says nothing about what follows.
  bool PeekPlain(char16_t& unit) const {
    if (!IsPlain() || cache_.BufferedCount() == 0) return false;
    const uint8_t byte = *cache_.Buffered();
    if (byte >= 0x80) return false;
    unit = byte;
    return true;
  }

  // The bytes already in the cache while plain reading would turn each byte
  // below 0x80 into the character of equal value (single-byte encoding,
  // nothing marked or replayed): for scanning in place. Null (count 0)
  // otherwise. TakePlain(n) then consumes n of them, all below 0x80.
  const uint8_t* PlainBytes(size_t& count) const {
    count = IsPlain() ? cache_.BufferedCount() : 0;
    return count != 0 ? cache_.Buffered() : nullptr;
  }
  void TakePlain(size_t count) {
    cache_.Consume(count);
    position_ += count;
  }

  // Clears the end, replay and mark flags and moves to position. A failing
  // file seek sets the end flag and leaves.
  void Seek(const uint64_t& position);
  // The byte position of the next character (while replaying, of the next
  // replayed one).
  uint64_t GetPosition() const { return position_; }
  bool HasMore() const { return replaying_ || !atEnd_; }
  bool IsAtEnd() const { return !HasMore(); }

  // Starts recording; false (and no change) when already marking.
  bool Mark();
  // The characters read since the mark stay consumed.
  void Commit() { marking_ = false; }
  // Gives back the characters read since the mark: they are replayed by the
  // next GetChar calls. False when not marking.
  bool Rewind();

  void SetEncoding(Encoding encoding) { encoding_ = encoding; }
  Encoding GetEncoding() const { return encoding_; }
  // The runtime locale whose code page encoding 3 uses; an empty or unusable
  // name leaves the runtime's default locale.
  void SetLocale(const dsc::WString& name);

  // Reads the characters that belong to the set; the first one outside it
  // stays unread.
  void SkipChars(const CharSet& set) {
    char16_t unit = 0;
    // The common cases: the next character is already outside the set, or
    // one of the set comes first (the LF of a CR LF line end).
    if (PeekPlain(unit)) {
      if (!set.Contains(unit)) return;
      TakePlain(1);
      if (PeekPlain(unit) && !set.Contains(unit)) return;
    }
    SkipCharsSlowly(set);
  }
  // Reads up to and including the first character of the set, or to the end
  // of the file.
  void SkipPast(const CharSet& set);

 private:
  struct Record {
    char16_t unit;
    uint16_t bytes;
  };

  // Plain single-byte reading needs neither records nor decoding.
  bool IsPlain() const { return !(replaying_ | marking_ | atEnd_) && encoding_ == kEncodingAnsi; }
  bool GetCharDecoded(char16_t& unit);
  void SkipCharsSlowly(const CharSet& set);
  // False at the end of the file (end flag set).
  bool Decode(char16_t& unit, uint16_t& bytes);
  void DecodeMultiByte(char16_t& unit, uint16_t& bytes);

  Encoding encoding_;
  bool atEnd_ = false;
  CachedFileIO cache_;
  uint8_t scratch_[2] = {0, 0};
  uint64_t position_ = 0;
  bool replaying_ = false;
  bool marking_ = false;
  std::vector<Record> records_;
  uint32_t replayIndex_ = 0;
  uint32_t markIndex_ = 0;
  dsc::osdep::winapi::_locale_t locale_ = nullptr;
};

}  // namespace hx::util::file
