// The canvas half of the scene contract: every window, button, caption, text, field and list the
// game reaches by path under "/Canvas" (assets/ui/canvas.json).
#include <string>
#include <vector>

#include "game/core/scene_contract.h"

namespace game::scene_contract {
namespace {

// The title editor's unlockable items, in the order of their button numbers 2..30.
constexpr std::string_view kTitleItems[] = {
    "NekoMimi01",    "NekoMimi02",    "SatomiHair01",  "BlackBlue",     "Black",         "BlackPink",
    "BlackWhite",    "PinkBlue",      "Pink",          "GreenPanty",    "PinkPanty",     "SimaPan_B",
    "SimaPan_B&W",   "SkyBlue",       "Headphone",     "Headphone (1)", "Headphone (2)", "Headphone (3)",
    "Headphone (4)", "Headphone (5)", "KohakuHair",    "helmet",        "HairBand",      "SakuraHair",
    "NaokoHair",     "LongSkirt",     "zHair1",        "zHair2",        "PoliceCap"};

// Numbered button groups: window and how many buttons the wiring tries.
struct ButtonGroup {
  std::string_view window;
  int count;
};
constexpr ButtonGroup kButtonGroups[] = {
    {"StartMenu", 20}, {"TopMenu", 20}, {"SetupMenu", 70}, {"Game", 10}, {"Kakunin", 10},
    {"Mission", 1},    {"SmartPhone", 10}, {"Move", 70},
};

// Buttons whose caption "Text" the game writes, by window.
struct Captions {
  std::string_view window;
  std::vector<int> buttons;
};
const Captions kCaptions[] = {
    {"TopMenu", {4, 5, 6, 7, 8, 9, 15, 18, 19}},
    {"SetupMenu", {1, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 21, 23, 25, 26, 31, 36, 37, 38, 39, 40, 42, 43, 44, 45, 46,
                   49, 50, 51, 52, 53}},
    {"Move", {2, 3, 4, 5, 18, 19, 22, 24, 27, 28, 29, 30, 32, 33, 34, 35, 41, 47, 48, 50, 51, 52, 53, 54, 55, 56}},
};

constexpr std::string_view kOtherPaths[] = {
    "/Canvas",
    "/Canvas/TopMenu",
    "/Canvas/StartMenu",
    "/Canvas/SetupMenu",
    "/Canvas/Move",
    "/Canvas/Game",
    "/Canvas/Mission",
    "/Canvas/Kakunin",
    "/Canvas/SmartPhone",
    "/Canvas/Chat",
    "/Canvas/Ghost",
    "/Canvas/FPS",
    // The game screen: status and information lines, prompts, the message line, the aim marks,
    // the boost timer and the on-screen pad group.
    "/Canvas/Game/StatusText",
    "/Canvas/Game/StatusText2",
    "/Canvas/Game/Text",
    "/Canvas/Game/Timer",
    "/Canvas/Game/ActionText",
    "/Canvas/Game/ActionText (1)",
    "/Canvas/Game/ActionText (2)",
    "/Canvas/Game/ActionStatic",
    "/Canvas/Game/Message",
    "/Canvas/Game/Panel",
    "/Canvas/Game/crosshair",
    "/Canvas/Game/crosshair2",
    "/Canvas/Game/Joypad",
    "/Canvas/Game/Joypad/A",
    "/Canvas/Game/Joypad/B",
    "/Canvas/Game/Joypad/X",
    "/Canvas/Game/Joypad/Y",
    "/Canvas/Game/Joypad/L",
    "/Canvas/Game/Joypad/R",
    "/Canvas/Game/Joystick",
    "/Canvas/Game/Joystick/Stick",
    "/Canvas/Game/Joystick/Cursor",
    "/Canvas/Game/JoystickR",
    "/Canvas/Game/JoystickR/Stick",
    "/Canvas/Game/JoystickR/Cursor",
    "/Canvas/Game/TouchRegion",
    "/Canvas/Game/TouchRegionR",
    // Title editor: the model label and the item list.
    "/Canvas/TopMenu/ScrollView",
    "/Canvas/TopMenu/ScrollView/Content",
    // Settings: name fields, the speed label and two notes.
    "/Canvas/SetupMenu/UserName",
    "/Canvas/SetupMenu/LoverName",
    "/Canvas/SetupMenu/Speed",
    "/Canvas/SetupMenu/Text (3)",
    "/Canvas/SetupMenu/Text (5)",
    // Move window headings.
    "/Canvas/Move/Text",
    "/Canvas/Move/Text (1)",
    "/Canvas/Move/Text (2)",
    "/Canvas/Kakunin/Text",
    "/Canvas/Mission/Text",
    "/Canvas/Mission/ScrollView/Content",
    "/Canvas/SmartPhone/ScrollView/Content",
    // Chat and position sharing.
    "/Canvas/Chat/Text",
    "/Canvas/Chat/NameField",
    "/Canvas/Chat/TextField",
    "/Canvas/Chat/Button",
    "/Canvas/Chat/Button/Text",
    "/Canvas/Chat/Button (1)",
    "/Canvas/Chat/Button (1)/Text",
    "/Canvas/Chat/Button (2)",
    "/Canvas/Chat/Button (2)/Text",
    "/Canvas/Ghost/NameField",
    "/Canvas/Ghost/Button",
    "/Canvas/Ghost/Button/Text",
    "/Canvas/Ghost/Button (1)",
    "/Canvas/Ghost/Button (1)/Text",
    "/Canvas/Ghost/Button (2)",
    "/Canvas/Ghost/Button (2)/Text",
};

struct UiList {
  std::vector<std::string> paths;
  std::vector<std::string_view> views;
  UiList() {
    for (std::string_view p : kOtherPaths) paths.emplace_back(p);
    for (const ButtonGroup& g : kButtonGroups)
      for (int i = 1; i <= g.count; ++i) paths.push_back("/Canvas/" + std::string(g.window) + "/Button" + std::to_string(i));
    for (const Captions& c : kCaptions)
      for (int i : c.buttons)
        paths.push_back("/Canvas/" + std::string(c.window) + "/Button" + std::to_string(i) + "/Text");
    for (std::string_view item : kTitleItems) {
      const std::string row = "/Canvas/TopMenu/ScrollView/Content/" + std::string(item);
      paths.push_back(row + "/Button");
      paths.push_back(row + "/Lock");
    }
    views.assign(paths.begin(), paths.end());
  }
};

}  // namespace

std::span<const std::string_view> uiObjects() {
  static const UiList list;
  return list.views;
}

}  // namespace game::scene_contract
