#pragma once
// What the game looks up in its data: scene objects by path, tags, resources by path. The lists
// are checked by tests against assets/, so a missing object is found by a test, not a player.
// Code that looks up a new path adds it here.
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace game::scene_contract {

// Objects of the school scene (assets/scenes/school.json), World::find syntax, found active or not.
std::span<const std::string_view> worldObjects();
// Groups of objects of the school scene of which the game takes the first that exists, and at
// least one must: the flat of each of the characters 4 to 7 under its three name forms
// (flatPaths, game/world/one_room.h), whose OneRoom sets all four anchors.
std::span<const std::array<std::string, 3>> worldObjectChoices();
// Tags that at least one object of the school scene carries.
std::span<const std::string_view> worldTags();
// Objects of the canvas (assets/ui/canvas.json), World::find syntax, found active or not.
std::span<const std::string_view> uiObjects();
// Resources instantiated by path (assets/resources/<path>.json).
std::span<const std::string_view> resources();

}  // namespace game::scene_contract
