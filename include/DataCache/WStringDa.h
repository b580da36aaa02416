// The wide string as it crosses the host interface: three pointers (begin,
// end, end of capacity) to UTF-16 units in a block from the COM task
// allocator, which on this platform is the C library's malloc/realloc/free.
// The text is followed by one zero unit inside the block; an empty string
// owns a block holding that zero. Host and plug-in free each other's blocks.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace DataCache {

class WStringDa {
 public:
  WStringDa() { Assign(std::u16string_view()); }
  explicit WStringDa(std::u16string_view text) { Assign(text); }
  WStringDa(const WStringDa& other) { Assign(other.View()); }
  WStringDa(WStringDa&& other) noexcept
      : begin_(other.begin_), end_(other.end_), capacity_(other.capacity_) {
    other.begin_ = other.end_ = other.capacity_ = nullptr;
  }
  WStringDa& operator=(const WStringDa& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  WStringDa& operator=(WStringDa&& other) noexcept {
    std::swap(begin_, other.begin_);
    std::swap(end_, other.end_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~WStringDa() { std::free(begin_); }

  std::u16string_view View() const {
    return begin_ ? std::u16string_view(begin_, static_cast<size_t>(end_ - begin_))
                  : std::u16string_view();
  }
  const char16_t* CStr() const { return begin_ ? begin_ : u""; }
  size_t Size() const { return static_cast<size_t>(end_ - begin_); }
  bool Empty() const { return end_ == begin_; }

  // Replaces the content; the block is reallocated when it is too small.
  void Assign(std::u16string_view text) {
    const size_t units = text.size() + 1;
    if (!begin_ || static_cast<size_t>(capacity_ - begin_) < units) {
      void* block = std::realloc(begin_, units * sizeof(char16_t));
      if (!block) throw std::bad_alloc();
      begin_ = static_cast<char16_t*>(block);
      capacity_ = begin_ + units;
    }
    if (!text.empty()) std::memmove(begin_, text.data(), text.size() * sizeof(char16_t));
    end_ = begin_ + text.size();
    *end_ = 0;
  }

  friend bool operator==(const WStringDa& a, const WStringDa& b) { return a.View() == b.View(); }

 private:
  char16_t* begin_ = nullptr;
  char16_t* end_ = nullptr;
  char16_t* capacity_ = nullptr;
};

static_assert(sizeof(WStringDa) == 24);

}  // namespace DataCache
