// One counted reference on an intrusively counted object (AddRef/Release):
// the objects of the text and file layers (blocks, column readers, writers,
// formats, files) and the COM-style objects of the host interface. The
// reference goes back when the holder lets go of it.
#pragma once

#include <utility>

namespace hx::dsc {

template <class Object>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller owns (as a factory returns it).
  explicit Ref(Object* adopted) : object_(adopted) {}
  // Takes over a reference the caller owns; the same as the constructor.
  static Ref Adopt(Object* adopted) { return Ref(adopted); }
  // Adds a reference of its own.
  static Ref Share(Object* object) {
    if (object != nullptr) object->AddRef();
    return Ref(object);
  }

  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }

  // Gives back the held reference and takes over `adopted`.
  void reset(Object* adopted = nullptr) {
    Object* old = std::exchange(object_, adopted);
    if (old != nullptr) old->Release();
  }
  // Hands the held reference to the caller.
  [[nodiscard]] Object* release() { return std::exchange(object_, nullptr); }

  Object* get() const { return object_; }
  Object* operator->() const { return object_; }
  Object& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  Object* object_ = nullptr;
};

}  // namespace hx::dsc
