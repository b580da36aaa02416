// The system's strings: StringBase<char> (String, bytes) and
// StringBase<char16_t> (WString, UTF-16), shaped like std::basic_string with
// 32-bit sizes.
//
// Layout (shared with the host, which hands its strings over as they are):
// exactly three pointers, begin, end and end of capacity, into a block from
// the COM task allocator. The text is always followed by one zero unit inside
// the block, so end < end of capacity; an empty string owns a block holding
// that zero. A moved-from string owns no block (three null pointers); it
// reads as empty and takes a block again when next written.
//
// Storage: construction allocates exactly length + 1 units; an operation that
// must grow the string to a new length n asks for 2n + 1 units, and when that
// size overflows or cannot be allocated, for n + 1 units (only the failure of
// that request is reported: OutOfRange or std::bad_alloc).
//
// Failures: a start offset beyond the length throws OutOfRange2 ("Out of
// range: String offset out of range"); a result longer than 0xFFFFFFFF units
// throws BoundExceeded2 ("A request was made that would exceed the bounds:
// Resulting string too large"). Backward searches (rfind, find_last_of,
// find_last_not_of) clamp their start to the last unit instead.
//
// A null character pointer handed to a constructor or assignment is the
// empty string. Comparisons are exact: unit by unit by unsigned value, the
// first difference decides, a prefix is the smaller.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

#include "hx/dsc/NumericCast.h"
#include "hx/dsc/osdep/winapi/Memory.h"

namespace hx::dsc {

namespace string_detail {

[[noreturn]] void ThrowOffsetOutOfRange(const char* file, uint32_t line);
[[noreturn]] void ThrowResultTooLarge(const char* file, uint32_t line);

using Allocator = void* (*)(size_t bytes);

// A block for a string that grows to `length` units: 2 * length + 1 units,
// or length + 1 when that overflows or the allocator fails. Stores the units
// of the block in *units. Throws OutOfRange or std::bad_alloc only when the
// second request fails.
void* AllocateForGrowth(uint32_t length, uint32_t unitSize, uint32_t* units,
                        Allocator allocate = &osdep::winapi::CoTaskMemAlloc);

// A block of exactly length + 1 units. Throws OutOfRange or std::bad_alloc.
void* AllocateExact(uint32_t length, uint32_t unitSize,
                    Allocator allocate = &osdep::winapi::CoTaskMemAlloc);

}  // namespace string_detail

template <class Unit>
class StringBase {
  static_assert(std::is_same_v<Unit, char> || std::is_same_v<Unit, char16_t>,
                "StringBase holds bytes or UTF-16 units");

 public:
  using value_type = Unit;
  using size_type = uint32_t;
  using view_type = std::basic_string_view<Unit>;
  using iterator = Unit*;
  using const_iterator = const Unit*;
  // The unit type of the other instantiation: the source of the converting
  // constructors (bytes for WString, UTF-16 for String).
  using other_unit = std::conditional_t<std::is_same_v<Unit, char>, char16_t, char>;

  static constexpr size_type npos = 0xFFFFFFFFu;

  // --- construction --------------------------------------------------------
  StringBase() { Init(nullptr, 0); }
  StringBase(const Unit* text);  // NOLINT: implicit like std::basic_string
  StringBase(const Unit* text, size_type length);
  template <class Pointer>
  requires std::is_same_v<Pointer, const Unit*> || std::is_same_v<Pointer, Unit*> StringBase(
      Pointer first, Pointer last) {
    InitRange(first, last);
  }
  StringBase(size_type count, Unit unit);
  StringBase(const StringBase& other);
  StringBase(const StringBase& other, size_type pos, size_type count = npos);
  StringBase(StringBase&& other) noexcept
      : begin_(other.begin_), end_(other.end_), capacity_(other.capacity_) {
    other.begin_ = other.end_ = other.capacity_ = nullptr;
  }
  explicit StringBase(view_type text);

  // Conversion from the other unit type: WString from bytes in the code page
  // of `locale`, String from UTF-16 into it (see AnsiToWide.h, WideToAnsi.h;
  // "" is the system code page). Throws InvalidLocale, WinError.
  explicit StringBase(const other_unit* text, const char* locale = "");
  StringBase(const other_unit* text, size_type length, const char* locale);

  ~StringBase() { osdep::winapi::CoTaskMemFree(begin_); }

  // --- assignment ----------------------------------------------------------
  StringBase& operator=(const StringBase& other);
  StringBase& operator=(StringBase&& other) noexcept {
    swap(other);
    return *this;
  }
  StringBase& operator=(const Unit* text) { return assign(text); }
  StringBase& operator=(Unit unit) { return assign(1, unit); }
  StringBase& operator=(view_type text) { return assign(text); }

  StringBase& assign(const StringBase& other);
  StringBase& assign(const StringBase& other, size_type pos, size_type count = npos);
  StringBase& assign(const Unit* text);
  StringBase& assign(const Unit* text, size_type length);
  template <class Pointer>
  requires std::is_same_v<Pointer, const Unit*> || std::is_same_v<Pointer, Unit*> StringBase&
  assign(Pointer first, Pointer last) {
    return assign(first, RangeLength(first, last));
  }
  StringBase& assign(size_type count, Unit unit);
  StringBase& assign(view_type text);

  // --- appending -----------------------------------------------------------
  StringBase& append(const StringBase& other);
  StringBase& append(const StringBase& other, size_type pos, size_type count = npos);
  StringBase& append(const Unit* text);
  StringBase& append(const Unit* text, size_type length);
  template <class Pointer>
  requires std::is_same_v<Pointer, const Unit*> || std::is_same_v<Pointer, Unit*> StringBase&
  append(Pointer first, Pointer last) {
    return append(first, RangeLength(first, last));
  }
  StringBase& append(size_type count, Unit unit);
  StringBase& append(view_type text);

  // Appends the conversion of a zero-terminated text (null: nothing) or of
  // `length` units of the other type. On failure the string is unchanged.
  StringBase& AppendConverted(const other_unit* text, const char* locale = "");
  StringBase& AppendConverted(const other_unit* text, size_type length, const char* locale);

  StringBase& operator+=(const StringBase& other) { return append(other); }
  StringBase& operator+=(const Unit* text) { return append(text); }
  StringBase& operator+=(Unit unit) { return append(1, unit); }
  StringBase& operator+=(view_type text) { return append(text); }

  void push_back(Unit unit) { append(1, unit); }
  // Removes the last unit; nothing for an empty string.
  void pop_back();

  // --- insert, replace, erase ----------------------------------------------
  StringBase& insert(size_type pos, const StringBase& other);
  StringBase& insert(size_type pos, const StringBase& other, size_type subpos,
                     size_type count = npos);
  StringBase& insert(size_type pos, const Unit* text);
  StringBase& insert(size_type pos, const Unit* text, size_type length);
  StringBase& insert(size_type pos, size_type count, Unit unit);

  // Replaces the units [pos, pos + count) (count clamped to the end).
  StringBase& replace(size_type pos, size_type count, const StringBase& other);
  StringBase& replace(size_type pos, size_type count, const StringBase& other, size_type subpos,
                      size_type subcount = npos);
  StringBase& replace(size_type pos, size_type count, const Unit* text);
  StringBase& replace(size_type pos, size_type count, const Unit* text, size_type length);
  StringBase& replace(size_type pos, size_type count, size_type fillCount, Unit unit);

  StringBase& erase(size_type pos = 0, size_type count = npos);

  StringBase substr(size_type pos = 0, size_type count = npos) const;

  // --- size and storage ----------------------------------------------------
  size_type size() const { return begin_ ? NumericCast<size_type>(end_ - begin_) : 0; }
  size_type length() const { return size(); }
  bool empty() const noexcept { return end_ == begin_; }
  static constexpr size_type max_size() noexcept { return npos - 1; }
  // Units the block holds beside the terminating zero.
  size_type capacity() const { return begin_ ? NumericCast<size_type>(capacity_ - begin_) - 1 : 0; }

  void resize(size_type count) { resize(count, Unit{}); }
  void resize(size_type count, Unit fill);
  // Makes room for `count` units (exactly count + 1 when it must reallocate).
  void reserve(size_type count);
  void clear() noexcept;
  void swap(StringBase& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(capacity_, other.capacity_);
  }
  friend void swap(StringBase& a, StringBase& b) noexcept { a.swap(b); }

  // --- access --------------------------------------------------------------
  const Unit* data() const noexcept { return begin_ ? begin_ : EmptyText(); }
  Unit* data() {
    if (!begin_) Init(nullptr, 0);
    return begin_;
  }
  const Unit* c_str() const noexcept { return data(); }
  view_type View() const { return view_type(data(), size()); }

  const Unit& operator[](size_type pos) const { return data()[pos]; }
  Unit& operator[](size_type pos) { return data()[pos]; }
  // Throws OutOfRange2 for pos >= size().
  const Unit& at(size_type pos) const;
  Unit& at(size_type pos);
  const Unit& front() const { return data()[0]; }
  Unit& front() { return data()[0]; }
  const Unit& back() const { return data()[size() - 1]; }
  Unit& back() { return data()[size() - 1]; }

  const Unit* begin() const noexcept { return data(); }
  const Unit* end() const noexcept { return begin_ ? end_ : EmptyText(); }
  Unit* begin() { return data(); }
  Unit* end() {
    data();
    return end_;
  }

  // --- search --------------------------------------------------------------
  // Forward searches throw OutOfRange2 for pos > size(); an empty needle is
  // found at pos.
  size_type find(const StringBase& needle, size_type pos = 0) const;
  size_type find(const Unit* needle, size_type pos, size_type count) const;
  size_type find(const Unit* needle, size_type pos = 0) const;
  size_type find(Unit unit, size_type pos = 0) const;

  size_type rfind(const StringBase& needle, size_type pos = npos) const;
  size_type rfind(const Unit* needle, size_type pos, size_type count) const;
  size_type rfind(const Unit* needle, size_type pos = npos) const;
  size_type rfind(Unit unit, size_type pos = npos) const;

  size_type find_first_of(const StringBase& set, size_type pos = 0) const;
  size_type find_first_of(const Unit* set, size_type pos, size_type count) const;
  size_type find_first_of(const Unit* set, size_type pos = 0) const;
  size_type find_first_of(Unit unit, size_type pos = 0) const;

  size_type find_last_of(const StringBase& set, size_type pos = npos) const;
  size_type find_last_of(const Unit* set, size_type pos, size_type count) const;
  size_type find_last_of(const Unit* set, size_type pos = npos) const;
  size_type find_last_of(Unit unit, size_type pos = npos) const;

  size_type find_first_not_of(const StringBase& set, size_type pos = 0) const;
  size_type find_first_not_of(const Unit* set, size_type pos, size_type count) const;
  size_type find_first_not_of(const Unit* set, size_type pos = 0) const;
  size_type find_first_not_of(Unit unit, size_type pos = 0) const;

  size_type find_last_not_of(const StringBase& set, size_type pos = npos) const;
  size_type find_last_not_of(const Unit* set, size_type pos, size_type count) const;
  size_type find_last_not_of(const Unit* set, size_type pos = npos) const;
  size_type find_last_not_of(Unit unit, size_type pos = npos) const;

  // --- comparison (exact; -1, 0, 1) ----------------------------------------
  int compare(const StringBase& other) const;
  int compare(size_type pos, size_type count, const StringBase& other) const;
  int compare(const Unit* text) const;
  int compare(size_type pos, size_type count, const Unit* text, size_type length) const;
  int compare(view_type text) const;

  friend bool operator==(const StringBase& a, const StringBase& b) { return a.View() == b.View(); }
  friend bool operator==(const StringBase& a, const Unit* b) { return a.compare(b) == 0; }
  friend std::strong_ordering operator<=>(const StringBase& a, const StringBase& b) {
    return a.compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const StringBase& a, const Unit* b) {
    return a.compare(b) <=> 0;
  }

  friend StringBase operator+(const StringBase& a, const StringBase& b) {
    StringBase result(a);
    return result.append(b);
  }
  friend StringBase operator+(const StringBase& a, const Unit* b) {
    StringBase result(a);
    return result.append(b);
  }
  friend StringBase operator+(const Unit* a, const StringBase& b) {
    StringBase result(a);
    return result.append(b);
  }
  friend StringBase operator+(const StringBase& a, Unit b) {
    StringBase result(a);
    return result.append(1, b);
  }

 private:
  static const Unit* EmptyText() noexcept {
    static constexpr Unit kEmpty[1] = {};
    return kEmpty;
  }
  static size_type Length(const Unit* text);
  static size_type RangeLength(const Unit* first, const Unit* last);

  // Takes a fresh block of exactly length + 1 units holding the text.
  void Init(const Unit* text, size_type length);
  void InitRange(const Unit* first, const Unit* last) { Init(first, RangeLength(first, last)); }
  // Throws OutOfRange2 when pos > size().
  void CheckOffset(size_type pos) const;
  // The part [pos, pos + count) of the text, count clamped; checks pos.
  view_type Part(size_type pos, size_type count) const;
  bool Overlaps(const Unit* text) const {
    return begin_ && !std::less<const Unit*>()(text, begin_) &&
           std::less<const Unit*>()(text, capacity_);
  }
  // Replaces [pos, pos + count) by an uninitialised gap of gapLength units
  // (growing the block by the growth rule) and returns the gap.
  Unit* MakeGap(size_type pos, size_type count, size_type gapLength);
  // Replaces [pos, pos + count) by `length` units of text, which may lie in
  // this string.
  void ReplaceUnits(size_type pos, size_type count, const Unit* text, size_type length);
  void ReplaceFill(size_type pos, size_type count, size_type fillCount, Unit unit);

  Unit* begin_ = nullptr;
  Unit* end_ = nullptr;
  Unit* capacity_ = nullptr;
};

using String = StringBase<char>;
using WString = StringBase<char16_t>;

// Both instantiations are compiled once, in StringBase.cpp.
extern template class StringBase<char>;
extern template class StringBase<char16_t>;

static_assert(sizeof(String) == 3 * sizeof(void*));
static_assert(sizeof(WString) == 24);
static_assert(std::is_standard_layout_v<WString>);
static_assert(std::is_standard_layout_v<String>);

}  // namespace hx::dsc
