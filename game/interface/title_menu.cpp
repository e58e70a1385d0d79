// The title menu and its character editor: the four start buttons, the look edits of the figure,
// its turn, its hat and its model. The look wraps shared with the settings window are in
// look_edits.h.
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/receiver.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/interface/look_edits.h"
#include "game/interface/mod_manager.h"

namespace game {

namespace {

// The title's look buttons and how each wraps by sex.
constexpr LookEdit kTitleEdits[] = {
    {4, &Character::cosNo, -1, {{{Cmp::Below, 0, 31}, {Cmp::Equal, 29, 12}}}, {{{Cmp::Below, 0, 6}, {}}}},
    {15, &Character::cosNo, 1, {{{Cmp::Equal, 13, 30}, {Cmp::Equal, 32, 0}}}, {{{Cmp::AtLeast, 7, 0}, {}}}},
    {5, &Character::hairColor, 1, {{{Cmp::AtLeast, 10, 0}, {}}}, {{{Cmp::AtLeast, 5, 0}, {}}}},
    {6, &Character::hairNo, -1, {{{Cmp::AtMost, 0, 16}, {}}}, {{{Cmp::AtMost, 0, 0}, {}}}},
    {7, &Character::hairNo, 1, {{{Cmp::AtLeast, 17, 1}, {}}}, {{{Cmp::AtLeast, 0, 0}, {}}}},
    {8, &Character::eyeColor, 1, {{{Cmp::AtLeast, 7, 0}, {}}}, {{{Cmp::AtLeast, 5, 0}, {}}}},
    {9, &Character::megane, 1, {{{Cmp::AtLeast, 4, 0}, {}}}, {{{Cmp::AtLeast, 4, 0}, {}}}},
};

constexpr const char* kCostumeGestures[] = {"Greet", "Greet2", "Greet4", "Joy"};
constexpr float kTurnDegrees = 25.0f;

// The model cycle's step: the next model and sex of the cycle, the player's object swapped for
// it at the same pose, and a fresh player record with the settings' look.
void nextModel(Main& m) {
  Character* old = m.cc.get();
  if (!old) return;
  ModManager::SetNextPlayerCharacter(*old);
  m.env1.sex = old->sex;
  m.env1.model = old->model;
  m.env1.cosNo = 0;
  const int money = old->money;
  const float hungry = old->hungry;
  eng::SceneObject* figure = Main::characterObject(Main::playerNo);
  eng::SceneObject* fresh = ModManager::SetNextPlayerCharacterModel(m.world(), *old);
  if (!fresh) return;  // logged by the registry; the old model stays
  // The registry files the new object as the player's at once; the swap takes the old one's
  // pose and puts it away.
  if (figure) Main::ch[static_cast<size_t>(Main::playerNo)] = figure;
  Character& c = m.replacePlayerObject(*fresh, m.env1.model, m.env1.sex);
  c.fname = 23;
  c.lname = 103;
  c.money = money;
  c.hungry = hungry;
  c.hpMax = m.world().random().range(50.0f, 100.0f);
  c.hp = c.hpMax;
  c.urine = 0.0f;
  m.dressFromSettings(c);  // the look of the settings, whose costume is now 0
  m.setupHair(Main::playerNo, c.hairNo, c.rev, c.hairColor, c.eyeColor, c.megane, c.cosNo);
  c.StatusNameUpdate();
  m.envSave();
  m.setButton();
}

// The first-play hint on the player; the texts go through the translation table.
void firstPlayHint(Main& m) {
  Character* p = Main::character(Main::playerNo);
  if (!p) return;
  const int count = m.env1.playCount;
  if (count > 3) return;
  p->showMessage(Main::English ? "当你点击帮助后，会告诉你怎么玩" : "HELPを押すと遊び方のヒントが表示されます");
  if (count == 1) p->showTalkText(Main::English ? "你好" : "はじめまして");
}

// An object removed by a name search that may run again in this frame: it leaves the hierarchy
// at once, and goes at the end of the frame.
void removeNow(eng::SceneObject* o) {
  if (!o) return;
  o->setActive(false);
  o->setParent(nullptr);
  o->world().destroy(o);
}

}  // namespace

void Main::onTitleButton(int b) {
  switch (b) {
    case 1: startGame(false); break;
    case 12: startGame(true); break;
    case 2: continueGame(1); break;
    case 16: continueGame(2); break;
    case 13:
    case 14:
      if (eng::SceneObject* figure = characterObject(playerNo)) {
        figure->rotate(figure->up(), b == 13 ? kTurnDegrees : -kTurnDegrees);
        playSound(se22);
      }
      break;
    case 18: nextModel(*this); break;
    case 19: nextHat(); break;
    default:
      if (const LookEdit* e = findLookEdit(kTitleEdits, b)) {
        Character* p = cc.get();
        if (!p) break;
        applyLookEdit(*e, *p);
        if (b == 4 || b == 15)
          if (eng::Animator* a = p->anim.get())
            a->setTrigger(kCostumeGestures[eng::random().range(0, 4)]);
        ChangeElements(0.0f);  // the edited record on the figure; nothing is saved
      }
      break;
  }
}

void Main::goHome() {
  eng::SceneObject* player = characterObject(playerNo);
  eng::SceneObject* homePoint = world().find("WayPoint/home");
  if (!player || !homePoint) return;
  player->setPosition(homePoint->position());
  player->setRotation(eng::euler(0.0f, 100.0f, 0.0f));
}

void Main::titleExit() {
  if (canvas) {
    if (eng::Canvas* c = canvas->getComponent<eng::Canvas>()) c->setRenderMode(eng::RenderMode::ScreenSpaceOverlay);
    SetActive(canvas.get(), "TopMenu", false);
    SetActive(canvas.get(), "Game", true);
    SetActive(canvas.get(), "StartMenu", false);
  }
  pause = false;
  isTopMenu = false;
  gameStartFrame = world().time().frameCount();
  setVRmode();
}

void Main::removeZombies() {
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

void Main::startGame(bool withoutZombies) {
  if (withoutZombies || !Receiver::IsShielded) firstPlayHint(*this);
  noZombie = withoutZombies;
  goHome();
  titleExit();
  envSave();
  if (withoutZombies) removeZombies();
  AdEventUtils::BaoXiang();
}

void Main::continueGame(int slot) {
  if (slotDamaged(slot)) {
    // The title stays up and nothing changes; the load refuses the slot (its text is kept
    // aside and the fault logged) and the confirm window says why.
    playLoad(slot);
    const std::string n = std::to_string(slot);
    SetActive(canvas.get(), "Kakunin", true);
    KakuninMode = 0;
    if (eng::SceneObject* o = world().find("/Canvas/Kakunin/Text"))
      if (eng::Text* t = o->getComponent<eng::Text>())
        t->setText(English ? "存档" + n + "已损坏，无法读取" : "セーブ" + n + "のデータが壊れているため読み込めません");
    return;
  }
  goHome();
  titleExit();
  playLoad(slot);
  // A slot saved without zombies goes on without any, as a new game without zombies does.
  if (noZombie) removeZombies();
  AdEventUtils::BaoXiang();
}

void Main::nextHat() {
  Character* p = character(playerNo);
  if (!p || ModManager::IsModRegion(*p)) return;
  playSound(se22);
  p->hatNo = p->hatNo + 1 > 5 ? 0 : p->hatNo + 1;
  eng::SceneObject* figure = characterObject(playerNo);
  if (!figure) return;
  removeNow(FindDeep(figure, "Soldier_helmet"));
  removeNow(FindDeep(figure, "PoliceCap"));
  for (const char* hat : tables::hats) removeNow(FindDeep(figure, hat));
  if (p->hatNo <= 0) return;
  const std::string resource = std::string("hats/") + tables::hats[static_cast<size_t>(p->hatNo - 1)];
  eng::SceneObject* copy = world().resources().instantiate(resource);
  if (!copy) {
    eng::logWarning("nextHat: no resource %s", eng::quoted(resource).c_str());
    return;
  }
  Tools::StripClone(copy);
  p->AcceEquip(copy);
}

}  // namespace game
