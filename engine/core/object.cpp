#include "engine/core/object.h"

#include <vector>

namespace eng {
namespace {

struct HandleEntry {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct HandleTable {
  std::vector<HandleEntry> entries{HandleEntry{}};  // slot 0 stays empty: the null handle
  std::vector<uint32_t> free;
};

HandleTable& table() {
  static HandleTable t;
  return t;
}

}  // namespace

Object::Object() {
  HandleTable& t = table();
  if (!t.free.empty()) {
    slot_ = t.free.back();
    t.free.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.entries.size());
    t.entries.emplace_back();
  }
  t.entries[slot_].object = this;
  generation_ = t.entries[slot_].generation;
}

Object::~Object() {
  HandleTable& t = table();
  HandleEntry& e = t.entries[slot_];
  e.object = nullptr;
  ++e.generation;
  t.free.push_back(slot_);
}

namespace detail {
Object* resolveHandle(uint32_t slot, uint32_t generation) {
  const HandleTable& t = table();
  if (slot >= t.entries.size()) return nullptr;
  const HandleEntry& e = t.entries[slot];
  return e.generation == generation ? e.object : nullptr;
}
}  // namespace detail

}  // namespace eng
