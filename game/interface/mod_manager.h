#pragma once
// The player-model registry: the game's own five player models in the order the title's model
// button steps through them, the extra models that come as resources with an entry of their
// own, which object the player is built from, the model's label on the title, and which
// characters keep the look their template brought (the look builder leaves them alone).
//
// A model is the pair (model, sex) of the player's record. The registry is filled once by Init,
// at application start before the first scene; the extra-model list `Data` holds at least its
// first entry, model 5 with sex 0, which is also what a new settings record starts with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace eng {
class SceneObject;
class World;
}  // namespace eng

namespace game {

struct envData;
class Character;
class Main;

namespace Mod {

// The key of a player model.
struct MS {
  int model = 0;
  int sex = 0;

  bool operator==(const MS&) const = default;
  bool Equals(const MS& other) const { return *this == other; }
  // (model x 397) XOR sex in 32-bit arithmetic: (1, 0) and (0, 397) share 397 and stay unequal.
  int GetHashCode() const {
    return static_cast<int>(static_cast<std::uint32_t>(model) * 397u) ^ sex;
  }
  // "model: 5, sex: 0".
  std::string ToString() const;

  struct Hash {
    std::size_t operator()(const MS& k) const { return static_cast<std::uint32_t>(k.GetHashCode()); }
  };
};

// One registered extra player model.
struct ModData {
  std::string path;           // resource path of its complete player model
  int sex = 0;
  int model = 0;
  int type = 44;              // the type its resource carries; a player made from it is set to 0
  std::string selectionName;  // its label on the title menu
};

class ModManager {
 public:
  using MS = Mod::MS;

  // The extra models, first entry first; Init registers what it holds at that moment.
  static inline std::vector<ModData> Data = {{"Mod/shejing", 0, 5, 44, "蛇精"}};
  // Filled by Init: each extra model by its key, and each model's successor on the title's
  // model button (the built-in ones in this order, then the extra ones; the last has none).
  static inline std::unordered_map<MS, ModData, MS::Hash> MS2Data;
  static inline const std::vector<MS> PrimaryDataList = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {3, 0}};
  static inline std::unordered_map<MS, MS, MS::Hash> PlayerList;
  static inline bool loaded = false;

  // Fills the registry once; later calls do nothing and log nothing.
  static void Init();

  // The extra-model list, first entry first.
  static const std::vector<ModData>& table();
  // The registered extra model of `key`, null when it has none (or before Init).
  static const ModData* find(MS key);
  // The key of the first extra model: model 5, sex 0.
  static MS GetFirst();

  // Builds the player model chosen by `env` (its model and sex) at the place of
  // "/WayPoint/TopMenu" (at the origin when the scene lacks it): models 0, 1, 2, 3 with sex 0
  // from Main::pf2, Main::pf2s, "Sorvane/p_Naoko", "Sorvane/p_Sakura"; an extra model from its
  // own resource; anything else from Main::pf2m. Null when no object could be made (a missing
  // template or resource). The object's name still carries "(Clone)".
  static eng::SceneObject* Spawn(const envData& env, Main& main);

  // Steps cc's (model, sex) to the next model of the cycle; a pair without a successor (the last
  // one, or one outside the registry) goes to (0, 0).
  static void SetNextPlayerCharacter(Character& cc);
  // Builds the player model of cc's pair at the origin without rotation and stores it as the
  // player's object (Main::ch[2]); the caller gives it the old pose and binds its record. Null
  // when no object could be made; the name still carries "(Clone)".
  static eng::SceneObject* SetNextPlayerCharacterModel(eng::World& world, const Character& cc);
  // A copy of the extra model's resource; a Character already on it takes the entry's sex,
  // model and type, so the callers that make it the player set its type to 0.
  static eng::SceneObject* LoadFromModData(const ModData& modData, eng::World& world, eng::Vec3 position,
                                           eng::Quat rotation);

  // Writes the label of env1's pair on "/Canvas/TopMenu/Button18/Text"; nothing while the title
  // editor "/Canvas/TopMenu" is hidden or missing.
  static void SetTopMenu(const envData& env1);
  // The model's label on the title: "女孩1", "男孩", "女孩2", "直子", "樱花", an extra model's own
  // name, and "男孩" for any other pair.
  static std::string labelOf(MS key);

  // The veto of the look builder (Main::setupHair and the costume changes): true when character
  // `no` keeps the look of its template: types 45 (police), 47 (maid), 50 and 52 to 54 (zombies),
  // and the player (number 2) as a girl of a model above 1. False for -1, an emptied slot or a
  // number past the cast.
  static bool CharacterJudge(int no);
  // True when cc's pair is a registered extra model.
  static bool IsModRegion(const Character& cc);
};

}  // namespace Mod

using Mod::ModManager;

}  // namespace game
