// An owning pointer to a COM-style object of the host interface: holds one
// reference and releases it when it goes. Host programs keep the driver,
// entities, sources and buffers with it instead of pairing AddRef and
// Release by hand.
#pragma once

#include <utility>

namespace psm::host {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Takes over the reference that `p` already carries (a new object, a
  // QueryInterface result).
  static ComPtr Adopt(T* p) { return ComPtr(p); }
  // Adds a reference of its own (for a borrowed pointer).
  static ComPtr Share(T* p) {
    if (p) p->AddRef();
    return ComPtr(p);
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Gives the reference away; the pointer becomes null.
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

 private:
  explicit ComPtr(T* p) : p_(p) {}

  T* p_ = nullptr;
};

}  // namespace psm::host
