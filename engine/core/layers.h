#pragma once
// Layer names, one table for the whole program (like project settings). Built in: "Default" 0,
// "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5; scenes name layers 8 to 31.
// Physics builds ray-cast masks from these names.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace eng {

inline constexpr int kLayerCount = 32;
inline constexpr int kFirstUserLayer = 8;

// The number of the named layer, or -1 when no layer has that name.
int layerFromName(std::string_view name);
// The name of layer `number`, or "" when it has none (or is outside 0..31). The view stays valid
// for the life of the program.
std::string_view layerName(int number);
// Names layer `number` (8..31). Naming a layer again with the same name is harmless; a second
// name for a number, a second number for a name, an empty name or a number outside 8..31 is
// logged and refused (answers false).
bool defineLayer(std::string name, int number);
// Bit n set for every named layer n; unknown names contribute nothing.
uint32_t layerMask(std::initializer_list<std::string_view> names);

}  // namespace eng
