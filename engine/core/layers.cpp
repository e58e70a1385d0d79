/*
 * Keeps one program-wide table of layer names, indexed by number, where an empty string marks a
 * free slot. Lookups scan it, and defineLayer fills free slots only. A name once set is thus never
 * replaced, and no two numbers share a name.
 */
#include "engine/core/layers.h"

#include <array>

#include "engine/core/log.h"

namespace eng {
namespace {

std::array<std::string, kLayerCount>& table() {
  static std::array<std::string, kLayerCount> names = [] {
    std::array<std::string, kLayerCount> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

}  // namespace

int layerFromName(std::string_view name) {
  // Without this, an empty name would match the first free slot, 3 at the start.
  if (name.empty()) return -1;
  const auto& names = table();
  for (int i = 0; i < kLayerCount; ++i)
    if (names[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string_view layerName(int number) {
  if (number < 0 || number >= kLayerCount) return {};
  return table()[static_cast<size_t>(number)];
}

bool defineLayer(std::string name, int number) {
  // Comes before the range check so that repeating a built-in pair, such as "UI" and 5, is
  // accepted although 5 is below the first user layer.
  if (number >= 0 && number < kLayerCount && layerName(number) == name && !name.empty()) return true;
  if (name.empty() || number < kFirstUserLayer || number >= kLayerCount) {
    logWarning("defineLayer: layer '%s' = %d refused: give a non-empty name and a number from %d to %d",
               name.c_str(), number, kFirstUserLayer, kLayerCount - 1);
    return false;
  }
  if (const int existing = layerFromName(name); existing >= 0) {
    logWarning("defineLayer: layer '%s' is already number %d; %d refused", name.c_str(), existing, number);
    return false;
  }
  auto& slot = table()[static_cast<size_t>(number)];
  if (!slot.empty()) {
    logWarning("defineLayer: layer %d is already named '%s'; '%s' refused", number, slot.c_str(), name.c_str());
    return false;
  }
  slot = std::move(name);
  return true;
}

uint32_t layerMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  // "Default" and "Water" give 1 | 16 = 17.
  for (std::string_view n : names)
    if (const int layer = layerFromName(n); layer >= 0) mask |= 1u << layer;
  return mask;
}

}  // namespace eng
