#include "game/interface/mod_manager.h"

#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/records.h"

namespace game {

namespace {

// The complete player models of the game's own four models and the male fallback. The engine
// builds copies from resource paths, so these are the paths the manager's templates pf2, pf2s
// and pf2m were loaded from.
constexpr const char* kPlayerModel0 = "Sorvane/f02_h_tomoka";  // Main::pf2
constexpr const char* kPlayerModel1 = "Sorvane/f05_h_satomi";  // Main::pf2s
constexpr const char* kPlayerModel2 = "Sorvane/p_Naoko";
constexpr const char* kPlayerModel3 = "Sorvane/p_Sakura";
constexpr const char* kPlayerModelMale = "Sorvane/m01_h_satosi";  // Main::pf2m

const char* templateOf(const envData& env) {
  if (env.sex == 0) {
    switch (env.model) {
      case 0: return kPlayerModel0;
      case 1: return kPlayerModel1;
      case 2: return kPlayerModel2;
      case 3: return kPlayerModel3;
      default: break;
    }
  }
  if (const ModManager::Entry* e = ModManager::find({env.model, env.sex})) return e->templatePath.c_str();
  return kPlayerModelMale;
}

}  // namespace

const std::vector<ModManager::Entry>& ModManager::table() {
  static const std::vector<Entry> entries = {{{5, 0}, "Mod/shejing", 44}};
  return entries;
}

const ModManager::Entry* ModManager::find(MS key) {
  for (const Entry& e : table())
    if (e.key == key) return &e;
  return nullptr;
}

ModManager::MS ModManager::GetFirst() { return table().front().key; }

eng::SceneObject* ModManager::Spawn(const envData& env, Main& main) {
  eng::World& world = main.world();
  eng::Vec3 pos(0.0f);
  eng::Quat rot(1.0f, 0.0f, 0.0f, 0.0f);
  if (eng::SceneObject* at = world.find("/WayPoint/TopMenu")) {
    pos = at->position();
    rot = at->rotation();
  }
  return world.resources().instantiate(templateOf(env), pos, rot);
}

bool ModManager::CharacterJudge(int no) {
  const Character* c = Main::character(no);
  if (!c) return false;
  switch (c->type) {
    case Character::SakuraType:
    case Character::NaokoType:
    case 50:
    case Character::ZombieSakuraType:
    case Character::ZombieNaokoType:
    case 54:
    case 44:
      return true;
    default:
      break;
  }
  // The player in an extra model keeps that model's own hair and clothes.
  return c->no == Main::playerNo && find({c->model, c->sex}) != nullptr;
}

}  // namespace game
