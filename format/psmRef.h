// One reference to a reference-counted object of the text and file layers
// (blocks, column readers, writers, formats, files), given back when the
// holder lets go of it.
#pragma once

#include <utility>

namespace hx {

template <class Object>
class psmRef {
 public:
  psmRef() = default;
  // Takes over a reference the caller owns (as a factory returns it).
  explicit psmRef(Object* adopted) : object_(adopted) {}
  psmRef(psmRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  psmRef& operator=(psmRef&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  psmRef(const psmRef&) = delete;
  psmRef& operator=(const psmRef&) = delete;
  ~psmRef() { reset(); }

  // Gives back the held reference and takes over `adopted`.
  void reset(Object* adopted = nullptr) {
    Object* old = std::exchange(object_, adopted);
    if (old != nullptr) old->Release();
  }

  Object* get() const { return object_; }
  Object* operator->() const { return object_; }
  Object& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  Object* object_ = nullptr;
};

}  // namespace hx
