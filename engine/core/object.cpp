/*
 * Gives each Object a slot in a shared table, reusing freed slots first, and raises the slot's
 * generation on destruction so that older handles stop resolving.
 */
#include "engine/core/object.h"

#include <vector>

namespace eng {
namespace {

using detail::HandleEntry;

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
    // Growth may move the array, so the published pointer and count are refreshed here; reusing a
    // slot changes neither.
    detail::gHandleEntries = t.entries.data();
    detail::gHandleCount = static_cast<uint32_t>(t.entries.size());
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

}  // namespace eng
