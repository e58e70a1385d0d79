#include "game/interface/mod_manager.h"

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/records.h"

namespace game::Mod {

namespace {

// The complete player models of the game's own four models and the male fallback. The engine
// builds copies from resource paths, so these are the paths the manager's templates pf2, pf2s
// and pf2m were loaded from.
constexpr const char* kPlayerModel0 = "Sorvane/f02_h_tomoka";  // Main::pf2
constexpr const char* kPlayerModel1 = "Sorvane/f05_h_satomi";  // Main::pf2s
constexpr const char* kPlayerModel2 = "Sorvane/p_Naoko";
constexpr const char* kPlayerModel3 = "Sorvane/p_Sakura";
constexpr const char* kPlayerModelMale = "Sorvane/m01_h_satosi";  // Main::pf2m

// The one choice of the player object for a pair, shared by the start-up, the model button and
// the load: the game's own models, then a registered extra model, else the male model.
eng::SceneObject* makePlayerModel(MS key, eng::World& world, eng::Vec3 position, eng::Quat rotation) {
  const char* path = kPlayerModelMale;
  if (key.sex == 0 && key.model >= 0 && key.model <= 3) {
    static constexpr const char* kOwn[] = {kPlayerModel0, kPlayerModel1, kPlayerModel2, kPlayerModel3};
    path = kOwn[key.model];
  } else if (const ModData* d = ModManager::find(key)) {
    return ModManager::LoadFromModData(*d, world, position, rotation);
  }
  return world.resources().instantiate(path, position, rotation);
}

}  // namespace

std::string MS::ToString() const {
  return "model: " + std::to_string(model) + ", sex: " + std::to_string(sex);
}

void ModManager::Init() {
  if (loaded) return;
  loaded = true;
  for (const ModData& d : Data) MS2Data.emplace(MS{d.model, d.sex}, d);
  std::vector<MS> cycle = PrimaryDataList;
  for (const ModData& d : Data) cycle.push_back({d.model, d.sex});
  for (size_t i = 1; i < cycle.size(); ++i) PlayerList[cycle[i - 1]] = cycle[i];
  eng::logInfo("mod register done");
}

const std::vector<ModData>& ModManager::table() { return Data; }

const ModData* ModManager::find(MS key) {
  auto it = MS2Data.find(key);
  return it == MS2Data.end() ? nullptr : &it->second;
}

MS ModManager::GetFirst() { return {Data.front().model, Data.front().sex}; }

eng::SceneObject* ModManager::Spawn(const envData& env, Main& main) {
  eng::World& world = main.world();
  eng::Vec3 pos(0.0f);
  eng::Quat rot(1.0f, 0.0f, 0.0f, 0.0f);
  if (eng::SceneObject* at = world.find("/WayPoint/TopMenu")) {
    pos = at->position();
    rot = at->rotation();
  }
  return makePlayerModel({env.model, env.sex}, world, pos, rot);
}

void ModManager::SetNextPlayerCharacter(Character& cc) {
  auto it = PlayerList.find({cc.model, cc.sex});
  const MS next = it == PlayerList.end() ? MS{0, 0} : it->second;
  cc.model = next.model;
  cc.sex = next.sex;
}

eng::SceneObject* ModManager::SetNextPlayerCharacterModel(eng::World& world, const Character& cc) {
  eng::SceneObject* o = makePlayerModel({cc.model, cc.sex}, world, eng::Vec3(0.0f), eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (o && static_cast<int>(Main::ch.size()) > Main::playerNo) Main::ch[Main::playerNo] = o;
  return o;
}

eng::SceneObject* ModManager::LoadFromModData(const ModData& modData, eng::World& world, eng::Vec3 position,
                                              eng::Quat rotation) {
  eng::SceneObject* o = world.resources().instantiate(modData.path, position, rotation);
  if (o)
    if (Character* c = o->getComponent<Character>()) {
      c->sex = modData.sex;
      c->model = modData.model;
      c->type = modData.type;
    }
  return o;
}

std::string ModManager::labelOf(MS key) {
  if (key.sex == 0) {
    switch (key.model) {
      case 0: return "女孩1";
      case 1: return "女孩2";
      case 2: return "直子";
      case 3: return "樱花";
      default: break;
    }
  }
  if (const ModData* d = find(key)) return d->selectionName;
  return "男孩";
}

void ModManager::SetTopMenu(const envData& env1) {
  Main* m = Main::current();
  if (!m) return;
  eng::World& w = m->world();
  if (!w.find("/Canvas/TopMenu")) return;
  eng::SceneObject* o = w.find("/Canvas/TopMenu/Button18/Text");
  eng::Text* text = o ? o->getComponent<eng::Text>() : nullptr;
  if (!text) return;
  std::string label = labelOf({env1.model, env1.sex});
  if (text->text() != label) text->setText(std::move(label));
}

bool ModManager::CharacterJudge(int no) {
  const Character* c = Main::character(no);
  if (!c) return false;
  switch (c->type) {
    case Character::SakuraType:
    case Character::NaokoType:
    case 50:
    case 52:
    case 53:
    case 54:
      return true;
    default:
      break;
  }
  // The player's girls of the models with a rig of their own keep that model's hair and clothes.
  return no == Main::playerNo && c->sex == 0 && c->model > 1;
}

bool ModManager::IsModRegion(const Character& cc) { return find({cc.model, cc.sex}) != nullptr; }

}  // namespace game::Mod
