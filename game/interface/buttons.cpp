// The button dispatcher, the title menu's start, and the settings window's refreshers.
#include "game/core/main.h"

#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"

namespace game {

void Main::onButtonClick(int a, int b) {
  // The title menu shows during loading; nothing may act on a cast that is still being made.
  if (!loadComplete) return;
  noteCall(Call::onButtonClick, -1, {a, b});
  if (a == 1 && (b == 1 || b == 12)) startGame(b == 12);
  if (b >= 0 && (a == 6 || a == 7 || a == 9)) onPhoneRow(a, b);
  if (a == 5) onPhoneButton(b);
  if (a == 12) onMoveButton(b);
}

void Main::startGame(bool withoutZombies) {
  noZombie = withoutZombies;
  if (eng::SceneObject* player = characterObject(playerNo)) {
    if (eng::SceneObject* homePoint = world().find("WayPoint/home")) {
      player->setPosition(homePoint->position());
      player->setRotation(eng::euler(0.0f, 100.0f, 0.0f));
    }
  }
  if (canvas) {
    SetActive(canvas.get(), "TopMenu", false);
    SetActive(canvas.get(), "StartMenu", false);
    SetActive(canvas.get(), "Game", true);
  }
  pause = false;
  isTopMenu = false;
  gameStartFrame = world().time().frameCount();
  if (withoutZombies) {
    // Zombies that arrived while the title menu showed leave the school for good; their numbers
    // stay taken.
    for (int no = 0; no < castSize(); ++no) {
      Character* c = character(no);
      if (!c || (c->type != 50 && c->type != 54)) continue;
      c->stopAll();
      if (eng::SceneObject* o = characterObject(no)) world().destroy(o);
      clearCharacterSlot(no);
    }
  }
  envSave();
}

void Main::setButton() {}

void Main::setOutline() {}

void Main::loadMission() { mission.clear(); }

}  // namespace game
