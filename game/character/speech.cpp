// What a character says and shows: the speech balloon over its head, the player's message line
// and action texts, the floating "point" texts, the bouncing emotion marks and its own sounds.
#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/audio/audio.h"
#include "engine/render/camera.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/world/point.h"

namespace game {

namespace {

void showObject(eng::SceneObject* o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

// One rule for the four action texts: a repeat of the untranslated text leaves the HUD alone.
void actionText(eng::Text* field, std::string& last, std::string_view text) {
  if (text == last) return;
  if (field) field->setText(Main::transLang(text));
  last.assign(text);
}

// The four prompt slots in the order of promptPending: the widget and its last text.
struct PromptSlot {
  eng::Ref<eng::Text> Character::*field;
  std::string Character::*last;
};
constexpr PromptSlot kPromptSlots[] = {
    {&Character::ActionText, &Character::preAction},
    {&Character::ActionText1, &Character::preAction1},
    {&Character::ActionText2, &Character::preAction2},
    {&Character::ActionStatic, &Character::preActionStatic},
};

// Spherical interpolation of two points seen as vectors from the origin: the direction turns
// through the angle between them and the length goes linearly, as the marks' bounce expects.
eng::Vec3 slerpPoint(eng::Vec3 a, eng::Vec3 b, float t) {
  const float la = glm::length(a);
  const float lb = glm::length(b);
  if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
  const eng::Vec3 da = a / la;
  const eng::Vec3 db = b / lb;
  const float d = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
  const eng::Vec3 across = db - da * d;
  const float acrossLen = glm::length(across);
  eng::Vec3 dir = da;
  if (acrossLen > 1e-6f) {
    const float theta = std::acos(d) * t;
    dir = da * std::cos(theta) + (across / acrossLen) * std::sin(theta);
  }
  return dir * (la + (lb - la) * t);
}

}  // namespace

void Character::showTalkText(std::string_view text) {
  // The repeat test is against the line as displayed, so a line the translation table changes
  // is shown (and logged in a conversation) again each time it is said.
  if (text == preTalkText) return;
  eng::TextMesh* t = fukidasi.get();
  if (text.empty()) {
    // The last line stays remembered: saying it again right after a clear shows nothing.
    if (t) t->setText(std::string());
    frame::switchOff(FukidasiImage.get());
    showObject(Fukidasi.get(), false);
    return;
  }
  std::string shown = Main::transLang(text);
  if (t) t->setText(shown);
  frame::switchTo(FukidasiImage.get(), true);
  showObject(Fukidasi.get(), true);
  preTalkText = shown;
  if (talkingNo >= 0)
    if (Main* m = frame::manager(*this)) m->addTimeline(no, talkingNo, preTalkText);
  ballonTalkTimer = IsPlayer() ? 8.0f : 60.0f;
}

void Character::BaloonUpdate() {
  eng::SceneObject* anchor = Baloon.get();
  eng::SceneObject* balloon = Fukidasi.get();
  if (!anchor || !balloon) return;
  if (distCamera > 15.0f) {
    showObject(balloon, false);
    return;
  }
  const eng::TextMesh* t = fukidasi.get();
  const bool saying = t && !t->text().empty();
  frame::switchTo(FukidasiImage.get(), saying);
  showObject(balloon, saying);

  const eng::SceneObject& self = object();
  float h = 0.0f;
  float f = 0.0f;
  if (isCrouch) {
    h = 1.0f;
    f = 0.3f;
  } else if (isSitdown) {
    h = 1.4f;
    f = 0.2f;
  } else if (sex != 0) {
    h = self.lossyScale().y + 0.75f;
    f = 0.22f;
  } else {
    h = self.lossyScale().y + 0.7f;
    f = 0.2f;
  }
  anchor->setPosition(self.position() + eng::kUp * h + self.forward() * f);

  const eng::SceneObject* cam = cameraTransform.get();
  if (!cam)
    if (eng::Camera* c = eng::Camera::main(world())) cam = &c->object();
  if (!cam) return;
  // The balloon's front faces away from the camera so its text reads the right way round.
  const eng::Vec3 away = anchor->position() - cam->position();
  if (glm::dot(away, away) > 1e-12f) anchor->setRotation(eng::lookRotation(away));
}

void Character::stopTalking() {
  eng::logDebug("stopTalking #%d", no);
  if (!isCommunicate) return;
  if (IsPlayer()) frame::switchOff(PanelImage.get());
  popTalk();
  isCommunicate = false;
  talkingNo = -1;
  showTalkText("");
}

void Character::showMessage(std::string_view text) {
  // The record's manager, or the live one while the record is not yet bound to it.
  if (!frame::manager(*this)) return;
  eng::Text* line = gameMessage.get();
  if (!line) return;
  if (text.empty()) {
    line->setText(std::string());
    return;
  }
  line->setText(Main::transLang(text));
  mesTimer = 5.0f;
}

void Character::pointText(std::string_view text, eng::Vec4 col) {
  if (distCamera > 6.0f || pointTimer > 0.0f) return;
  pointTimer = 0.3f;
  // Without a head or the resource there is simply no floating text this time.
  const eng::SceneObject* head = playerHead.get();
  if (!head) return;
  eng::Random& rng = world().random();
  const float dx = rng.range(-0.1f, 0.1f);
  const float dy = rng.range(-0.1f, 0.1f);
  const float dz = rng.range(-0.1f, 0.1f);
  const eng::Vec3 at = head->position() - eng::kUp * 0.5f + eng::Vec3(dx, dy, dz);
  eng::SceneObject* made = world().resources().instantiate("point", at, object().rotation());
  if (!made) return;
  if (point* p = made->getComponent<point>()) {
    p->text = std::string(text);
    p->col = col;
  }
}

void Character::showActionText(std::string_view text) { promptSlot(0, text); }
void Character::showActionText1(std::string_view text) { promptSlot(1, text); }
void Character::showActionText2(std::string_view text) { promptSlot(2, text); }
void Character::showActionStatic(std::string_view text) { promptSlot(3, text); }

void Character::promptSlot(int slot, std::string_view text) {
  const PromptSlot& s = kPromptSlots[slot];
  if (promptsCollecting) {
    promptPending[static_cast<size_t>(slot)].assign(text);
    return;
  }
  actionText((this->*s.field).get(), this->*s.last, text);
}

void Character::collectPrompts() {
  promptsCollecting = true;
  for (std::string& p : promptPending) p.clear();
}

void Character::writePrompts() {
  promptsCollecting = false;
  for (size_t i = 0; i < promptPending.size(); ++i) {
    const PromptSlot& s = kPromptSlots[i];
    actionText((this->*s.field).get(), this->*s.last, promptPending[i]);
  }
}

eng::Routine Character::EmotionMarkMoving(std::string name, int no2) {
  (void)no2;
  if (type >= 50) co_return;
  eng::SpriteRenderer* smile = SmileImage.get();
  eng::SpriteRenderer* tears = NamidaImage.get();
  eng::SpriteRenderer* warn = WarnImage.get();
  if (!smile || !tears || !warn) co_return;
  if ((name == "Smile" && smile->enabled()) || (name == "Namida" && tears->enabled()) ||
      (name == "Warn" && warn->enabled()))
    co_return;
  const bool isWarn = name != "Smile" && name != "Namida";
  for (eng::SpriteRenderer* r : {smile, tears, warn}) r->setEnabled(false);
  eng::SpriteRenderer* mark = name == "Smile" ? smile : name == "Namida" ? tears : warn;
  eng::SceneObject* moved = name == "Smile" ? SmileTransform.get() : name == "Namida" ? NamidaTransform.get()
                                                                                       : WarnTransform.get();
  if (!moved) moved = &mark->object();
  mark->setEnabled(true);
  // Held by handle across the frames: a mark destroyed while it bounces ends the bounce.
  const eng::Ref<eng::SceneObject> held(moved);
  const eng::Vec3 p = moved->localPosition();
  const eng::Vec3 top = p + eng::kUp * 2.0f;
  for (int bounce = 0; bounce < 7 && held; ++bounce) {
    for (int i = 0; i < 10 && held; ++i) {
      held->setLocalPosition(slerpPoint(p, top, 0.1f * static_cast<float>(i)));
      co_await eng::nextFrame();
    }
    for (int i = 0; i < 10 && held; ++i) {
      held->setLocalPosition(slerpPoint(top, p, 0.1f * static_cast<float>(i)));
      co_await eng::nextFrame();
    }
    if (held) held->setLocalPosition(p);
  }
  for (eng::SpriteRenderer* r : {SmileImage.get(), NamidaImage.get(), WarnImage.get()})
    if (r) r->setEnabled(false);
  if (!isWarn) NormalFace();
  co_await eng::seconds(5.0f);
  if (isCommunicate) stopTaklingEachOther();
}

void Character::playSound(eng::AudioClip au) {
  eng::AudioSource* s = audioSource.get();
  if (!s) return;
  if (Main* m = frame::manager(*this)) s->setVolume(m->env1.vol2);
  if (distCamera < 20.0f) s->playOneShot(au);
}

void Character::stopSound() {
  if (eng::AudioSource* s = audioSource.get()) s->stop();
}

}  // namespace game
