#pragma once
// The player-model layer: which template the player character is built from, and which
// characters keep the look their template brought (the look builder leaves them alone).
//
// The extra-model table holds the player models beyond the game's own four (models 0 to 3);
// each entry has a (model, sex) key and a template of its own. It always holds at least its
// first entry, model 5 with sex 0, which is also what a new settings record starts with.
#include <string>
#include <vector>

namespace eng {
class SceneObject;
class World;
}  // namespace eng

namespace game {

struct envData;
class Main;

class ModManager {
 public:
  // The (model, sex) key of an extra player model.
  struct MS {
    int model = 0;
    int sex = 0;
    bool operator==(const MS&) const = default;
  };
  struct Entry {
    MS key;
    std::string templatePath;  // resource path of the complete player model
    int type = 44;             // the extra player model's type code
  };

  // The extra-model table, first entry first.
  static const std::vector<Entry>& table();
  // The table's entry of `key`, null when it has none.
  static const Entry* find(MS key);
  // The key of the first entry: model 5, sex 0.
  static MS GetFirst();

  // Builds the player model chosen by `env` (its model and sex) at the place of
  // "/WayPoint/TopMenu" (at the origin when the scene lacks it): models 0, 1, 2, 3 with sex 0
  // from Main::pf2, Main::pf2s, "Sorvane/p_Naoko", "Sorvane/p_Sakura"; an extra model from its
  // own template; anything else from Main::pf2m. Null when no object could be made (a missing
  // template or resource). The object's name still carries "(Clone)".
  static eng::SceneObject* Spawn(const envData& env, Main& main);

  // The veto of the look builder (Main::setupHair): true when character `no` must keep the look
  // of its template, so setupHair returns without touching it. Vetoed: the police officer (45),
  // the maid (47), the type-50 zombie, types 52 to 54, and a character wearing an extra player
  // model (type 44, or the player while the settings name an extra model). False for -1, an
  // emptied slot or a number past the cast. Declared early so the look builder can call it.
  static bool CharacterJudge(int no);
};

}  // namespace game
