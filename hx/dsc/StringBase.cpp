/*
 * Implements an owning, zero-terminated string over narrow or 16-bit units, held in one block
 * described by three pointers: begin_, end_ at the terminator, and capacity_ one past the last
 * unit of the block. Edits that add or replace text first validate their positions with
 * CheckOffset or Part, then go through ReplaceUnits or ReplaceFill, and MakeGap shifts the tail or
 * moves to a bigger block. Constructors use Init instead, which allocates an exact fit. Searches
 * and comparisons run on string views, with results brought back to 32-bit positions and to -1, 0
 * or 1. The pointers may be null until the first allocation, so the helpers test begin_ before
 * touching the block.
 */
#include "hx/dsc/StringBase.h"

#include <cstring>
#include <new>

#include "hx/dsc/Exception.h"
#include "hx/dsc/SafeInteger.h"
#include "hx/dsc/osdep/AnsiToWide.h"
#include "hx/dsc/osdep/WideToAnsi.h"

namespace hx::dsc {

namespace string_detail {

// The file and line come from the caller, so the exception records the check that failed and not
// this helper.
void ThrowOffsetOutOfRange(const char* file, uint32_t line) {
  exception::Throw(exception::OutOfRange2("String offset out of range"), file, line);
}

// Raised when the new length itself exceeds 32 bits; a length that fits but whose byte size does
// not ends in OutOfRange from the allocation helpers instead.
void ThrowResultTooLarge(const char* file, uint32_t line) {
  exception::Throw(exception::BoundExceeded2("Resulting string too large"), file, line);
}

// Gets a block with room to spare so that repeated appends do not reallocate each time. It first
// tries 2 * length + 1 units, then length + 1; for length 10 and unit size 2 that is 21 units (42
// bytes), then 11 units (22 bytes). *units receives the count actually obtained, and is written
// only on success, because the caller derives capacity_ from it.
void* AllocateForGrowth(uint32_t length, uint32_t unitSize, uint32_t* units, Allocator allocate) {
  try {
    SafeUInt32 count = length;
    count.Double();
    count += 1u;
    SafeUInt32 bytes = count;
    bytes *= unitSize;
    // A null result is not yet a failure: control leaves the try block and the exact size is
    // attempted, just as after an overflow.
    if (void* block = allocate(bytes)) {
      *units = count;
      return block;
    }
  } catch (const exception::OutOfRange&) {
    // Too large to double: fall back to the exact size below.
  }
  // Nothing catches an overflow here, so a length whose exact size does not fit 32 bits leaves as
  // OutOfRange. With 2-byte units, length 0x40000000 overflows when doubled but still succeeds
  // here with 0x80000002 bytes.
  SafeUInt32 count = length;
  count += 1u;
  SafeUInt32 bytes = count;
  bytes *= unitSize;
  void* block = allocate(bytes);
  if (block == nullptr) throw std::bad_alloc();
  *units = count;
  return block;
}

// Allocates length + 1 units, the extra one for the terminator: length 4 with 2-byte units asks
// for 10 bytes. Throws OutOfRange when the byte count does not fit 32 bits and std::bad_alloc when
// the allocator returns null.
void* AllocateExact(uint32_t length, uint32_t unitSize, Allocator allocate) {
  SafeUInt32 bytes = length;
  bytes += 1u;
  bytes *= unitSize;
  void* block = allocate(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace string_detail

namespace {

// Null counts as an empty text, which lets the pointer overloads accept it. A text longer than 32
// bits can express throws OutOfRange through NumericCast.
template <class Unit>
uint32_t ZeroTerminatedLength(const Unit* text) {
  if (text == nullptr) return 0;
  const Unit* end = text;
  while (*end != 0) ++end;
  return NumericCast<uint32_t>(end - text);
}

// Converts a std::basic_string_view position into a StringBase one.
uint32_t Position(size_t pos) {
  // The view's npos is the largest size_t, so it is mapped explicitly to the 32-bit "not found"
  // value. Other positions cannot exceed the string's 32-bit size, so the cast loses nothing.
  return pos == std::string_view::npos ? 0xFFFFFFFFu : static_cast<uint32_t>(pos);
}

// The standard fixes only the sign of a view comparison, not its size; this gives callers exactly
// -1, 0 or 1.
int Sign(int value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

// --- private helpers ---------------------------------------------------------

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::Length(const Unit* text) {
  return ZeroTerminatedLength(text);
}

// If either end is null the range is empty. A last before first gives a negative difference, which
// NumericCast rejects with OutOfRange.
template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::RangeLength(const Unit* first,
                                                                   const Unit* last) {
  if (first == nullptr || last == nullptr) return 0;
  return NumericCast<size_type>(last - first);
}

// Sets up the first block of a string under construction. It does not release an existing block,
// so it must not be called on a string that already owns one. Even length 0 allocates one unit for
// the terminator. The members are assigned only after the allocation has succeeded.
template <class Unit>
void StringBase<Unit>::Init(const Unit* text, size_type length) {
  Unit* block = static_cast<Unit*>(string_detail::AllocateExact(length, sizeof(Unit)));
  // With a null text and a nonzero length the units stay uninitialised; the fill constructor
  // relies on this and writes them itself.
  if (text != nullptr && length != 0) std::memcpy(block, text, size_t{length} * sizeof(Unit));
  block[length] = 0;
  begin_ = block;
  end_ = block + length;
  capacity_ = block + length + 1;
}

// A position equal to size() is accepted, since inserting at or searching from the end is valid;
// at() is stricter.
template <class Unit>
void StringBase<Unit>::CheckOffset(size_type pos) const {
  if (pos > size()) string_detail::ThrowOffsetOutOfRange(__FILE__, __LINE__);
}

// Validates pos and clamps count to what is left: for size 5, pos 3 and count 10 the view covers 2
// units. The view points into this string's block, so it is stale once the string reallocates.
template <class Unit>
typename StringBase<Unit>::view_type StringBase<Unit>::Part(size_type pos, size_type count) const {
  CheckOffset(pos);
  const size_type rest = size() - pos;
  // Comparing count with the rest, rather than adding pos + count, keeps a count of 0xFFFFFFFF
  // ("to the end") from wrapping around.
  return view_type(data() + pos, count < rest ? count : rest);
}

// Replaces count units at pos by a gap of gapLength units and returns the gap's address; the
// caller must fill it, as its content is leftover or uninitialised. Requires pos + count <=
// size(), which is not checked here. For "abcdef" with pos 1, count 2 and gapLength 4, the new
// size is 8 and the 3-unit tail "def" moves from index 3 to index 5.
template <class Unit>
Unit* StringBase<Unit>::MakeGap(size_type pos, size_type count, size_type gapLength) {
  const size_type oldSize = size();
  // Computed in 64 bits so that an oversized result is detected instead of wrapping to a small
  // length.
  const uint64_t newSize64 = uint64_t{oldSize} - count + gapLength;
  if (newSize64 > 0xFFFFFFFFull) string_detail::ThrowResultTooLarge(__FILE__, __LINE__);
  const auto newSize = static_cast<size_type>(newSize64);
  const size_type tail = oldSize - pos - count;
  if (begin_ != nullptr && newSize <= capacity()) {
    // The old and new places of the tail can overlap, hence memmove. The terminator is not part of
    // the tail and is rewritten at the new end.
    std::memmove(begin_ + pos + gapLength, begin_ + pos + count, size_t{tail} * sizeof(Unit));
    end_ = begin_ + newSize;
    *end_ = 0;
    return begin_ + pos;
  }
  uint32_t units = 0;
  // The old block is untouched until this succeeds, so a throwing allocation leaves the string as
  // it was.
  Unit* block = static_cast<Unit*>(string_detail::AllocateForGrowth(newSize, sizeof(Unit), &units));
  if (begin_ != nullptr) {
    std::memcpy(block, begin_, size_t{pos} * sizeof(Unit));
    std::memcpy(block + pos + gapLength, begin_ + pos + count, size_t{tail} * sizeof(Unit));
  }
  block[newSize] = 0;
  // Freed only after both parts have been copied out. Pointers and views into the old block become
  // invalid here.
  osdep::winapi::CoTaskMemFree(begin_);
  begin_ = block;
  end_ = block + newSize;
  capacity_ = block + units;
  return block + pos;
}

// Common path for text edits: replaces count units at pos by the given text. A null text acts as
// an empty one, so the call then just deletes the count units. The range must already be
// validated, as for MakeGap.
template <class Unit>
void StringBase<Unit>::ReplaceUnits(size_type pos, size_type count, const Unit* text,
                                    size_type length) {
  if (text == nullptr) length = 0;
  if (length != 0 && Overlaps(text)) {
    // The source would move or be overwritten: work from a copy.
    const StringBase copy(text, length);
    // The copy has a block of its own, so the nested call does not take this branch again.
    ReplaceUnits(pos, count, copy.begin_, length);
    return;
  }
  Unit* gap = MakeGap(pos, count, length);
  // memcpy suffices because a source inside this string has been diverted to the copy above.
  if (length != 0) std::memcpy(gap, text, size_t{length} * sizeof(Unit));
}

// Counterpart of ReplaceUnits for a repeated unit. The unit is passed by value, so it stays valid
// even if it was read from this string and the block moves.
template <class Unit>
void StringBase<Unit>::ReplaceFill(size_type pos, size_type count, size_type fillCount, Unit unit) {
  Unit* gap = MakeGap(pos, count, fillCount);
  for (size_type i = 0; i < fillCount; ++i) gap[i] = unit;
}

// --- construction and assignment ---------------------------------------------

template <class Unit>
StringBase<Unit>::StringBase(const Unit* text) {
  Init(text, Length(text));
}

// A null text gives an empty string whatever length says.
template <class Unit>
StringBase<Unit>::StringBase(const Unit* text, size_type length) {
  Init(text, text != nullptr ? length : 0);
}

// Init reserves and terminates the block, then the loop fills the units it left uninitialised.
template <class Unit>
StringBase<Unit>::StringBase(size_type count, Unit unit) {
  Init(nullptr, count);
  for (size_type i = 0; i < count; ++i) begin_[i] = unit;
}

template <class Unit>
StringBase<Unit>::StringBase(const StringBase& other) {
  Init(other.data(), other.size());
}

// Throws when pos lies beyond the end of other; count is clamped to what follows pos.
template <class Unit>
StringBase<Unit>::StringBase(const StringBase& other, size_type pos, size_type count) {
  const view_type part = other.Part(pos, count);
  Init(part.data(), static_cast<size_type>(part.size()));
}

// A view longer than 32 bits can express is rejected with OutOfRange before anything is allocated.
template <class Unit>
StringBase<Unit>::StringBase(view_type text) {
  Init(text.data(), NumericCast<size_type>(text.size()));
}

template <class Unit>
StringBase<Unit>::StringBase(const other_unit* text, const char* locale) : StringBase() {
  // Delegated: the object is complete, so a throwing conversion frees the block.
  AppendConverted(text, locale);
}

// Delegates to the default constructor for the same cleanup reason as the overload above.
template <class Unit>
StringBase<Unit>::StringBase(const other_unit* text, size_type length, const char* locale)
    : StringBase() {
  AppendConverted(text, length, locale);
}

// Reuses the current block when the text fits, so capacity is kept. The self test merely skips
// needless work.
template <class Unit>
StringBase<Unit>& StringBase<Unit>::operator=(const StringBase& other) {
  if (this != &other) ReplaceUnits(0, size(), other.data(), other.size());
  return *this;
}

// Without a self test, assigning a string to itself passes through the overlap copy in
// ReplaceUnits and still gives the same text.
template <class Unit>
StringBase<Unit>& StringBase<Unit>::assign(const StringBase& other) {
  ReplaceUnits(0, size(), other.data(), other.size());
  return *this;
}

// other may be this string: the view then points into the block being replaced, and ReplaceUnits
// copies it first.
template <class Unit>
StringBase<Unit>& StringBase<Unit>::assign(const StringBase& other, size_type pos,
                                           size_type count) {
  const view_type part = other.Part(pos, count);
  ReplaceUnits(0, size(), part.data(), static_cast<size_type>(part.size()));
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::assign(const Unit* text) {
  ReplaceUnits(0, size(), text, Length(text));
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::assign(const Unit* text, size_type length) {
  ReplaceUnits(0, size(), text, length);
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::assign(size_type count, Unit unit) {
  ReplaceFill(0, size(), count, unit);
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::assign(view_type text) {
  ReplaceUnits(0, size(), text.data(), NumericCast<size_type>(text.size()));
  return *this;
}

// --- appending ---------------------------------------------------------------

template <class Unit>
StringBase<Unit>& StringBase<Unit>::append(const StringBase& other) {
  ReplaceUnits(size(), 0, other.data(), other.size());
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::append(const StringBase& other, size_type pos,
                                           size_type count) {
  const view_type part = other.Part(pos, count);
  ReplaceUnits(size(), 0, part.data(), static_cast<size_type>(part.size()));
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::append(const Unit* text) {
  ReplaceUnits(size(), 0, text, Length(text));
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::append(const Unit* text, size_type length) {
  ReplaceUnits(size(), 0, text, length);
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::append(size_type count, Unit unit) {
  ReplaceFill(size(), 0, count, unit);
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::append(view_type text) {
  ReplaceUnits(size(), 0, text.data(), NumericCast<size_type>(text.size()));
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::AppendConverted(const other_unit* text, const char* locale) {
  return AppendConverted(text, ZeroTerminatedLength(text), locale);
}

// Converts text from the other unit type and appends it in two passes: the first gives the number
// of units to make room for, the second writes them into the gap. Nothing is allocated when the
// count is 0.
template <class Unit>
StringBase<Unit>& StringBase<Unit>::AppendConverted(const other_unit* text, size_type length,
                                                    const char* locale) {
  if (text == nullptr) length = 0;
  const other_unit* last = text == nullptr ? nullptr : text + length;
  // Sizing first: it also rejects an unknown locale for an empty text.
  size_type count = 0;
  if constexpr (std::is_same_v<Unit, char16_t>) {
    count = osdep::AnsiToWideCount(text, last, locale);
  } else {
    count = osdep::WideToAnsiCount(text, last, locale);
  }
  if (count == 0) return *this;
  const size_type oldSize = size();
  // The string already has its enlarged size here while the gap holds no valid text, which is why
  // both ways out below set end_ again.
  Unit* gap = MakeGap(oldSize, 0, count);
  size_type written = 0;
  try {
    if constexpr (std::is_same_v<Unit, char16_t>) {
      written = osdep::AnsiToWide(text, last, gap, count, locale);
    } else {
      written = osdep::WideToAnsi(text, last, gap, count, locale);
    }
  } catch (...) {
    // Cuts the string back to its old text before passing the error on. begin_ is read afresh
    // because MakeGap may have moved the block; the larger capacity remains.
    end_ = begin_ + oldSize;
    *end_ = 0;
    throw;
  }
  // The end follows the number of units really written, not the number sized for.
  end_ = begin_ + oldSize + written;
  *end_ = 0;
  return *this;
}

// Does nothing on an empty string, including one without a block.
template <class Unit>
void StringBase<Unit>::pop_back() {
  if (!empty()) {
    --end_;
    *end_ = 0;
  }
}

// --- insert, replace, erase --------------------------------------------------

template <class Unit>
StringBase<Unit>& StringBase<Unit>::insert(size_type pos, const StringBase& other) {
  // Must come before the edit: MakeGap computes the tail as size minus pos in unsigned arithmetic,
  // which would wrap for a pos past the end.
  CheckOffset(pos);
  ReplaceUnits(pos, 0, other.data(), other.size());
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::insert(size_type pos, const StringBase& other, size_type subpos,
                                           size_type count) {
  CheckOffset(pos);
  // pos is checked against this string and subpos against other; either one out of range throws
  // before anything changes.
  const view_type part = other.Part(subpos, count);
  ReplaceUnits(pos, 0, part.data(), static_cast<size_type>(part.size()));
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::insert(size_type pos, const Unit* text) {
  CheckOffset(pos);
  ReplaceUnits(pos, 0, text, Length(text));
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::insert(size_type pos, const Unit* text, size_type length) {
  CheckOffset(pos);
  ReplaceUnits(pos, 0, text, length);
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::insert(size_type pos, size_type count, Unit unit) {
  CheckOffset(pos);
  ReplaceFill(pos, 0, count, unit);
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::replace(size_type pos, size_type count,
                                            const StringBase& other) {
  // Part is used for its checks: it rejects a bad pos and clamps count. Replacing 100 units at
  // position 3 of "hello" by "p" thus removes 2 units and gives "help".
  const view_type part = Part(pos, count);
  ReplaceUnits(pos, static_cast<size_type>(part.size()), other.data(), other.size());
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::replace(size_type pos, size_type count, const StringBase& other,
                                            size_type subpos, size_type subcount) {
  const view_type part = Part(pos, count);
  // Both ranges are resolved before the edit, so a failure in either leaves the string unchanged.
  const view_type source = other.Part(subpos, subcount);
  ReplaceUnits(pos, static_cast<size_type>(part.size()), source.data(),
               static_cast<size_type>(source.size()));
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::replace(size_type pos, size_type count, const Unit* text) {
  const view_type part = Part(pos, count);
  ReplaceUnits(pos, static_cast<size_type>(part.size()), text, Length(text));
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::replace(size_type pos, size_type count, const Unit* text,
                                            size_type length) {
  const view_type part = Part(pos, count);
  ReplaceUnits(pos, static_cast<size_type>(part.size()), text, length);
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::replace(size_type pos, size_type count, size_type fillCount,
                                            Unit unit) {
  const view_type part = Part(pos, count);
  ReplaceFill(pos, static_cast<size_type>(part.size()), fillCount, unit);
  return *this;
}

template <class Unit>
StringBase<Unit>& StringBase<Unit>::erase(size_type pos, size_type count) {
  const view_type part = Part(pos, count);
  // A gap of length 0 just closes up the tail in the existing block. Skipping an empty range also
  // avoids allocating a block for a string that has none.
  if (!part.empty()) MakeGap(pos, static_cast<size_type>(part.size()), 0);
  return *this;
}

// The result owns a separate, exactly sized block and does not depend on this string afterwards.
template <class Unit>
StringBase<Unit> StringBase<Unit>::substr(size_type pos, size_type count) const {
  const view_type part = Part(pos, count);
  return StringBase(part.data(), static_cast<size_type>(part.size()));
}

// --- size and storage --------------------------------------------------------

template <class Unit>
void StringBase<Unit>::resize(size_type count, Unit fill) {
  const size_type current = size();
  if (count <= current) {
    if (begin_ != nullptr) {
      end_ = begin_ + count;
      *end_ = 0;
    }
    return;
  }
  ReplaceFill(current, 0, count - current, fill);
}

// Only ever enlarges, and to exactly count units plus terminator, without the doubling of MakeGap.
// Reserving 0 on a string without a block leaves it without one.
template <class Unit>
void StringBase<Unit>::reserve(size_type count) {
  if (begin_ != nullptr && count <= capacity()) return;
  if (begin_ == nullptr && count == 0) return;
  const size_type current = size();
  Unit* block = static_cast<Unit*>(string_detail::AllocateExact(count, sizeof(Unit)));
  if (begin_ != nullptr) std::memcpy(block, begin_, size_t{current} * sizeof(Unit));
  block[current] = 0;
  osdep::winapi::CoTaskMemFree(begin_);
  begin_ = block;
  end_ = block + current;
  capacity_ = block + count + 1;
}

// Keeps the block for reuse, so capacity does not change.
template <class Unit>
void StringBase<Unit>::clear() noexcept {
  if (begin_ != nullptr) {
    end_ = begin_;
    *end_ = 0;
  }
}

template <class Unit>
const Unit& StringBase<Unit>::at(size_type pos) const {
  // Here pos == size() is refused too, so the terminator cannot be reached, and a string without a
  // block fails before begin_ is used.
  if (pos >= size()) string_detail::ThrowOffsetOutOfRange(__FILE__, __LINE__);
  return begin_[pos];
}

template <class Unit>
Unit& StringBase<Unit>::at(size_type pos) {
  if (pos >= size()) string_detail::ThrowOffsetOutOfRange(__FILE__, __LINE__);
  return begin_[pos];
}

// --- search ------------------------------------------------------------------

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find(const StringBase& needle,
                                                            size_type pos) const {
  return find(needle.data(), pos, needle.size());
}

// A start beyond the end throws instead of reporting "not found". A null or empty needle matches
// at pos itself, even when pos equals size().
template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find(const Unit* needle, size_type pos,
                                                            size_type count) const {
  CheckOffset(pos);
  return Position(View().find(view_type(needle, needle ? count : 0), pos));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find(const Unit* needle,
                                                            size_type pos) const {
  return find(needle, pos, Length(needle));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find(Unit unit, size_type pos) const {
  CheckOffset(pos);
  return Position(View().find(unit, pos));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::rfind(const StringBase& needle,
                                                             size_type pos) const {
  return rfind(needle.data(), pos, needle.size());
}

// pos is the highest index at which a match may start, and a value beyond the end simply means the
// whole string, so no offset check is needed. In "abcabc", searching "bc" from 3 gives 1, since
// the later match starts at 4.
template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::rfind(const Unit* needle, size_type pos,
                                                             size_type count) const {
  return Position(View().rfind(view_type(needle, needle ? count : 0), pos));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::rfind(const Unit* needle,
                                                             size_type pos) const {
  return rfind(needle, pos, Length(needle));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::rfind(Unit unit, size_type pos) const {
  return Position(View().rfind(unit, pos));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_first_of(const StringBase& set,
                                                                     size_type pos) const {
  return find_first_of(set.data(), pos, set.size());
}

// Finds the first unit that equals any unit of the set, not the set as a sequence. An empty or
// null set never matches.
template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_first_of(const Unit* set, size_type pos,
                                                                     size_type count) const {
  CheckOffset(pos);
  return Position(View().find_first_of(view_type(set, set ? count : 0), pos));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_first_of(const Unit* set,
                                                                     size_type pos) const {
  return find_first_of(set, pos, Length(set));
}

// A set of one unit is the same as a search for that unit, so the offset check in find applies
// here too.
template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_first_of(Unit unit,
                                                                     size_type pos) const {
  return find(unit, pos);
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_last_of(const StringBase& set,
                                                                    size_type pos) const {
  return find_last_of(set.data(), pos, set.size());
}

// Searches backwards from pos, or from the last unit if pos is larger: in "a/b/c", the set "/"
// with pos 2 gives 1.
template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_last_of(const Unit* set, size_type pos,
                                                                    size_type count) const {
  return Position(View().find_last_of(view_type(set, set ? count : 0), pos));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_last_of(const Unit* set,
                                                                    size_type pos) const {
  return find_last_of(set, pos, Length(set));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_last_of(Unit unit,
                                                                    size_type pos) const {
  return rfind(unit, pos);
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_first_not_of(const StringBase& set,
                                                                         size_type pos) const {
  return find_first_not_of(set.data(), pos, set.size());
}

// With an empty or null set every unit qualifies, so the result is pos unless pos is the end.
// Skipping leading blanks of "  ab" with the set " " gives 2.
template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_first_not_of(const Unit* set,
                                                                         size_type pos,
                                                                         size_type count) const {
  CheckOffset(pos);
  return Position(View().find_first_not_of(view_type(set, set ? count : 0), pos));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_first_not_of(const Unit* set,
                                                                         size_type pos) const {
  return find_first_not_of(set, pos, Length(set));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_first_not_of(Unit unit,
                                                                         size_type pos) const {
  CheckOffset(pos);
  return Position(View().find_first_not_of(unit, pos));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_last_not_of(const StringBase& set,
                                                                        size_type pos) const {
  return find_last_not_of(set.data(), pos, set.size());
}

// Useful for finding where trailing units begin: for "ab  " and the set " " the result is 1, the
// last unit to keep. A string made up only of set units gives 0xFFFFFFFF.
template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_last_not_of(const Unit* set,
                                                                        size_type pos,
                                                                        size_type count) const {
  return Position(View().find_last_not_of(view_type(set, set ? count : 0), pos));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_last_not_of(const Unit* set,
                                                                        size_type pos) const {
  return find_last_not_of(set, pos, Length(set));
}

template <class Unit>
typename StringBase<Unit>::size_type StringBase<Unit>::find_last_not_of(Unit unit,
                                                                        size_type pos) const {
  return Position(View().find_last_not_of(unit, pos));
}

// --- comparison --------------------------------------------------------------

template <class Unit>
int StringBase<Unit>::compare(const StringBase& other) const {
  return Sign(View().compare(other.View()));
}

// Compares just the clamped part with the whole of other; a pos past the end throws. When one text
// is a prefix of the other the shorter is less, so "ab" against "abc" gives -1.
template <class Unit>
int StringBase<Unit>::compare(size_type pos, size_type count, const StringBase& other) const {
  return Sign(Part(pos, count).compare(other.View()));
}

template <class Unit>
int StringBase<Unit>::compare(const Unit* text) const {
  // Length turns a null text into length 0, so null compares equal to an empty string.
  return Sign(View().compare(view_type(text, Length(text))));
}

template <class Unit>
int StringBase<Unit>::compare(size_type pos, size_type count, const Unit* text,
                              size_type length) const {
  return Sign(Part(pos, count).compare(view_type(text, text ? length : 0)));
}

template <class Unit>
int StringBase<Unit>::compare(view_type text) const {
  return Sign(View().compare(text));
}

// The member templates are defined in this source file, so other sources can link only against the
// unit types instantiated here; a further unit type needs its own line.
template class StringBase<char>;
template class StringBase<char16_t>;

}  // namespace hx::dsc
