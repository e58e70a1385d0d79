// The least versions of the look, talk and mission services the school day calls, until the
// character's looks, its balloon and the mission window are built. Each does the part the day
// phases depend on and leaves the rest (sounds, camera range, mission rows) to those.
#include <string>

#include "engine/animator.h"
#include "engine/renderer.h"
#include "engine/resources.h"
#include "engine/rigidbody.h"
#include "engine/scene_object.h"
#include "engine/ui_widgets.h"
#include "engine/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"

namespace game {

void Character::showTalkText(std::string_view text) {
  // A line already in the balloon is not said again.
  if (text == preTalkText) return;
  preTalkText = std::string(text);
  if (eng::TextMesh* t = fukidasi.get()) t->setText(Main::transLang(text));
  ballonTalkTimer = IsPlayer() ? 8.0f : 60.0f;
}

void Character::showMessage(std::string_view text) {
  if (eng::Text* t = gameMessage.get()) t->setText(Main::transLang(text));
  mesTimer = text.empty() ? 0.0f : 5.0f;
}

void Character::pointText(std::string_view text, eng::Vec4 col) {
  eng::SceneObject& root = object();
  const eng::Vec3 head = playerHead ? playerHead->position() : root.position() + eng::Vec3(0.0f, 1.6f, 0.0f);
  eng::SceneObject* p = world().resources().instantiate("point", head - eng::Vec3(0.0f, 0.5f, 0.0f),
                                                        eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (!p) return;
  if (eng::TextMesh* t = p->getComponent<eng::TextMesh>()) {
    t->setText(std::string(text));
    t->setColor(col);
  }
  pointTimer = 0.3f;
  // A floating text lives 3 s and goes 0.3 s later.
  world().destroy(p, 3.3f);
}

void Main::costumeEyeChange(int no, int cosNo, int eyeColor, int lod) {
  // The costume meshes and eye materials come with the looks; until then the model keeps the
  // costume and eyes its template brought.
  (void)no;
  (void)cosNo;
  (void)eyeColor;
  (void)lod;
}

void Main::SetMissionComplete(int no2) {
  if (Auto) return;
  // Only missions with a row in the mission table can be completed.
  constexpr int rows = static_cast<int>(tables::missionJ.size()) / 3;
  if (no2 < 0 || no2 >= missionMax || no2 >= rows) return;
  int& done = mis1.locked[static_cast<size_t>(no2)];
  if (done != 0) return;
  done = 1;
  missionSave();
  envSave();
}

}  // namespace game
