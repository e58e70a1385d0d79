// Small operations of the manager: name searches in a subtree, switching a window's part,
// destroying a subtree, the two audio sources, the teleport and a few predicates.
#include <functional>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

// Depth first with `o` first; an inactive object hides its whole subtree.
eng::SceneObject* findActive(eng::SceneObject* o, const std::function<bool(const std::string&)>& match) {
  if (!o->activeSelf()) return nullptr;
  if (match(o->name())) return o;
  for (eng::SceneObject* c : o->children())
    if (eng::SceneObject* hit = findActive(c, match)) return hit;
  return nullptr;
}

eng::SceneObject* findDeep(eng::SceneObject* self, std::string_view name, bool exact) {
  eng::SceneObject* hit = nullptr;
  if (self && self->activeInHierarchy()) {
    hit = findActive(self, [&](const std::string& n) {
      return exact ? n == name : n.find(name) != std::string::npos;
    });
  }
  if (!hit) eng::logWarning("finddeep:Notfound name=%.*s", static_cast<int>(name.size()), name.data());
  return hit;
}

}  // namespace

eng::SceneObject* Main::FindDeep(eng::SceneObject* self, std::string_view name) {
  return findDeep(self, name, false);
}

eng::SceneObject* Main::FindDeep2(eng::SceneObject* self, std::string_view name) {
  return findDeep(self, name, true);
}

void Main::AllDestroy(eng::SceneObject* o) {
  if (!o) return;
  eng::World& w = o->world();
  for (eng::SceneObject* c : o->children()) w.destroy(c);
  w.destroy(o);
}

void Main::SetActive(eng::SceneObject* parent, std::string_view name, bool b) {
  if (parent) {
    for (eng::SceneObject* c : parent->children()) {
      if (c->name() == name) {
        c->setActive(b);
        return;
      }
    }
  }
  eng::logWarning("setActive:Notfound name=%.*s", static_cast<int>(name.size()), name.data());
}

void Main::setGameOn() { SetActive(canvas.get(), "Game", true); }
void Main::setGameOff() { SetActive(canvas.get(), "Game", false); }

void Main::playSound(eng::AudioClip clip) {
  if (eng::AudioSource* s = audioSource.get()) s->playOneShot(clip);
}

void Main::playBGM(eng::AudioClip clip) {
  eng::AudioSource* s = audioSource.get();
  if (!s) return;
  s->setLoop(true);
  s->setClip(clip);
  s->play();
}

void Main::playSoundLoop2(eng::AudioClip clip) {
  eng::AudioSource* s = audioSource2.get();
  if (!s) return;
  s->setLoop(true);
  s->setClip(clip);
  s->play();
}

void Main::stopSound2() {
  if (eng::AudioSource* s = audioSource2.get()) s->stop();
}

void Main::warp(Character* c, eng::Vec3 pos) {
  if (!c) return;
  // Vehicle 2 cannot be teleported; its rider stays exactly as it is.
  if (c->isMobile && c->mobileNo == 2) return;
  eng::SceneObject& root = c->object();
  if (c->isBus && c->busName == "bus") root.setParent(nullptr);
  c->isJump = false;
  if (eng::Animator* a = c->anim.get()) a->setInteger("FlyMove", 0);
  // A student taken out of the pool area changes back, as on leaving it.
  if (c->inPool && c->IsTypeE0()) costumeEyeChange(c->no, c->cosNo, c->eyeColor, 0);
  c->inPool = false;
  c->inWater = false;
  c->isSwim = false;
  if (c->isMobile) {
    // The rider moves with its vehicle; moving the rider alone would leave the vehicle behind.
    if (eng::SceneObject* m = c->Mobile.get()) m->setPosition(pos + eng::Vec3(0.0f, 0.8f, 0.0f));
  } else {
    root.setParent(nullptr);
    root.setPosition(pos);
  }
  if (Auto) {
    if (Character* player = character(playerNo)) {
      player->state = 0;
      player->newGoal();
    }
  }
}

bool Main::IsCanGetItem() const {
  const Character* p = character(playerNo);
  // With no player in play there is nobody to hand an item to.
  if (!p) return false;
  return !p->holdItem || !p->holdItem2;
}

std::string Main::imagePath() const { return (world().dataDir() / "image.png").string(); }

bool Main::isAnime(std::string_view name) const {
  const Character* c = cc.get();
  if (!c) return false;
  const eng::Animator* a = c->anim.get();
  return a && a->currentState().isName(name);
}

void Tools::StripClone(eng::SceneObject* o) {
  if (!o) return;
  constexpr std::string_view suffix = "(Clone)";
  const std::string& n = o->name();
  if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
    o->setName(n.substr(0, n.size() - suffix.size()));
}

std::string Tools::ClipForDisplay(std::string_view text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == maxChars) return std::string(text.substr(0, i)) + "…";
    ++chars;
  }
  return std::string(text);
}

std::string Tools::T_Replace(std::string_view origin, std::string_view clear) {
  std::string out(origin);
  // An empty part occurs everywhere and removes nothing.
  if (clear.empty()) return out;
  for (size_t at = out.find(clear); at != std::string::npos; at = out.find(clear, at)) out.erase(at, clear.size());
  return out;
}

}  // namespace game
