/*
 * Routes the click, press and release events of the object's trigger to a button's handlers.
 * onStart has to run first: it saves the image colour and scale that later calls restore, and only
 * then hooks up the events. A click stamps a frame number for onClicked to compare and starts the
 * flash routine, while press and release set the held flags and change the look directly.
 */
#include "game/interface/joypad.h"

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"

namespace game {

// The zero test keeps a button that was never clicked from matching frame 0.
bool Joypad::onClicked() const { return clickFrame != 0 && clickFrame == world().time().frameCount(); }

void Joypad::onStart() {
  eng::SceneObject& o = object();
  im = o.getComponent<eng::Image>();
  if (eng::Image* image = im.get()) cc = image->color();
  sc = o.localScale();
  eng::EventTrigger* trigger = o.getComponent<eng::EventTrigger>();
  if (!trigger) {
    eng::logWarningOnce("Joypad.noTrigger." + o.path(), "%s: a pad button without an EventTrigger takes no touches",
                        o.path().c_str());
    return;
  }
  // The callbacks hold a handle instead of this, so an event that arrives after the button is
  // destroyed does nothing.
  const eng::Ref<Joypad> self(this);
  trigger->add(eng::PointerEventKind::Click, [self](const eng::PointerEventData& e) {
    if (Joypad* p = self.get()) p->Clicked(e);
  });
  trigger->add(eng::PointerEventKind::Down, [self](const eng::PointerEventData& e) {
    if (Joypad* p = self.get()) p->Down(e);
  });
  trigger->add(eng::PointerEventKind::Up, [self](const eng::PointerEventData& e) {
    if (Joypad* p = self.get()) p->Up(e);
  });
}

void Joypad::Clicked(const eng::PointerEventData&) {
  const eng::World& w = world();
  // Between frames with the counter at 41, the stamp is 42, so readers in the coming frame still
  // see the click.
  clickFrame = w.time().frameCount() + (w.inFrame() ? 0 : 1);
  start(clickButton(), "clickButton");
}

void Joypad::Down(const eng::PointerEventData&) {
  onDown = true;
  onUp = false;
  if (eng::Image* image = im.get()) {
    eng::Vec4 c = image->color();
    c.a = 1.0f;
    image->setColor(c);
  }
}

void Joypad::Up(const eng::PointerEventData&) {
  onDown = false;
  onUp = true;
  if (eng::Image* image = im.get()) image->setColor(cc);
  object().setLocalScale(sc);
}

eng::Routine Joypad::clickButton() {
  eng::Image* image = im.get();
  if (!image) co_return;
  // Only values and handles are read after a wait; the image may go with its object meanwhile.
  const eng::Ref<eng::Image> imageRef(image);
  const eng::Vec4 restore = image->color();
  const eng::Vec3 scale = sc;
  eng::Vec4 working = restore;
  const float speed = 10.0f;
  for (int j = 0; j < 10; ++j) {
    // The steps add 0.0 to 0.9, 4.5 in all, and the second loop takes the same 4.5 away; the scale
    // meanwhile climbs to 1.45 times.
    working.a += static_cast<float>(j) / speed;
    if (eng::Image* live = imageRef.get()) {
      live->setColor(working);
      live->object().setLocalScale(scale * (1.0f + 0.5f * static_cast<float>(j) / speed));
    }
    co_await eng::nextFrame();
  }
  for (int j = 0; j < 10; ++j) {
    working.a -= static_cast<float>(j) / speed;
    if (eng::Image* live = imageRef.get()) {
      live->setColor(working);
      live->object().setLocalScale(scale * (1.5f - 0.5f * static_cast<float>(j) / speed));
    }
    co_await eng::nextFrame();
  }
  // Writes the saved values exactly, since the last shrinking step leaves the scale at 1.05 times.
  if (eng::Image* live = imageRef.get()) {
    live->setColor(restore);
    live->object().setLocalScale(scale);
  }
  co_await eng::nextFrame();
}

void Joypad::registerComponent() {
  eng::registerComponent<Joypad>("Joypad", [](Joypad&, const eng::FieldReader&) {});
}

}  // namespace game
