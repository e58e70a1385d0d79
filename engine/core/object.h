#pragma once
// Generation-checked handles. Every scene object and component is an Object; a Ref<T> to it reads
// null once the C++ object is gone (destroys happen at the end of the frame, so a destroyed
// object stays readable until then).
#include <cstdint>

namespace eng {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t handleSlot() const { return slot_; }
  uint32_t handleGeneration() const { return generation_; }

 private:
  uint32_t slot_;
  uint32_t generation_;
};

namespace detail {
struct HandleEntry {
  Object* object = nullptr;
  uint32_t generation = 1;
};
// The handle table's entries as they lie now, kept by Object's constructor whenever the table
// grows: reading a handle is an inline look at them. Constant-initialised, so good at any time.
inline const HandleEntry* gHandleEntries = nullptr;
inline uint32_t gHandleCount = 0;

// The object at `slot` if it still has `generation`, else null. Slot 0 is never used.
inline Object* resolveHandle(uint32_t slot, uint32_t generation) {
  if (slot >= gHandleCount) return nullptr;
  const HandleEntry& e = gHandleEntries[slot];
  return e.generation == generation ? e.object : nullptr;
}
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* p) {  // NOLINT: implicit from a pointer, like a weak pointer
    if (p) {
      slot_ = p->handleSlot();
      generation_ = p->handleGeneration();
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return slot_ ? static_cast<T*>(detail::resolveHandle(slot_, generation_)) : nullptr; }
  // The target as a plain Object, null once gone; needs no complete T (a handle to a type only
  // declared where it is read).
  Object* object() const { return slot_ ? detail::resolveHandle(slot_, generation_) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { slot_ = generation_ = 0; }
  // Handles compare by identity, so two handles of one destroyed object stay equal.
  bool operator==(const Ref& o) const { return slot_ == o.slot_ && generation_ == o.generation_; }
  bool operator==(const T* p) const { return get() == p; }

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace eng
