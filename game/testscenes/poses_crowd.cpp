// Sorvane::test2 (the kiss and hug poses), test3 (the seated crowd) and test0 (the resolution
// cap), with the frame-rate meter of the last two.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/ui/ui_widgets.h"
#include "game/testscenes/developer_behaviours.h"
#include "game/testscenes/scene_fields.h"

namespace testscenes {

namespace {

constexpr std::string_view kCloneSuffix = "(Clone)";
// With the spread of 2 the ghosts land between -65 and -61 in x and between 18 and 22 in z, all at
// height 0.2.
const eng::Vec3 kCrowdCentre{-63.0f, 0.2f, 20.0f};
constexpr float kCrowdSpread = 2.0f;
constexpr float kCrowdPhysicsStep = 0.03f;
constexpr float kWidthCap = 800.0f;

// Shared by test3 and test0, so both write the meter under the same field names.
void writeMeter(nlohmann::ordered_json& f, const FpsMeter& m) {
  f["fpsText"] = fields::pathOf(m.fpsText);
  f["frameCount"] = fields::number(m.frameCount);
  f["nextTime"] = fields::number(m.nextTime);
}

}  // namespace

// ---- Sorvane::test2 ---------------------------------------------------------------------------

namespace Sorvane {

void test2::onStart() {
  restoreRagDoll(true, true);
  anim = object().getComponent<eng::Animator>();
  const std::string& name = object().name();
  // The object's name picks the pose. On an object with another name anim is still stored, but no
  // pose is started and no warning is given.
  const char* pose = name == "f02_h_tomoka" ? "Kiss" : name == "f02_h_ragdoll" ? "Hug" : nullptr;
  if (!pose) return;
  if (eng::Animator* a = anim.get())
    a->crossFade(pose, 0.0f);
  else
    eng::logWarning("Sorvane::test2 on '%s': no Animator on its object; no %s", object().path().c_str(), pose);
}

// Matches the whole name. The log call passes the length as well, because a string_view need not
// end in a zero byte.
eng::SceneObject* test2::FindDeep(eng::SceneObject& self, std::string_view name) const {
  eng::SceneObject* found = findBone(self, name, NameRule::Equals, false);
  if (!found) eng::logDebug("FindDeep fail :%.*s", static_cast<int>(name.size()), name.data());
  return found;
}

// Collects the search settings for switchRagdoll and hands both flags on unchanged. Unlike test3
// it asks for missing parts to be logged.
void test2::restoreRagDoll(bool flag, bool flag2) {
  RagdollSearch s;
  s.rule = NameRule::Equals;
  s.searchInactive = false;
  s.setDrag = true;
  s.drag = ragDrag;
  s.logMissing = true;
  switchRagdoll(object(), flag, flag2, s);
}

// Shorthand for the overload below, with the behaviour's own object as the root of the search.
void test2::ResetSpring(std::string_view name, bool flag, bool flag2) { ResetSpring(name, object(), flag, flag2); }

void test2::ResetSpring(std::string_view name, eng::SceneObject& pa, bool flag, bool flag2) {
  // A bone that is not found reaches resetSpring as null, after FindDeep has logged the miss.
  resetSpring(FindDeep(pa, name), true, ragDrag, flag, flag2);
}

void test2::writeFields(nlohmann::ordered_json& f) const {
  f["anim"] = fields::pathOf(anim);
  f["ragDrag"] = fields::number(ragDrag);
}

}  // namespace Sorvane

// ---- the frame-rate meter ---------------------------------------------------------------------

bool FpsMeter::setUp(eng::World& world, std::string_view owner) {
  eng::SceneObject* o = world.find("/Canvas/FPS");
  // The label may be absent; the counting goes on without it and only the text is left out.
  fpsText = o ? o->getComponent<eng::Text>() : nullptr;
  frameCount = 0.0f;
  nextTime = world.time().realtimeSinceStartup() + 0.5f;
  if (!fpsText)
    eng::logWarning("%.*s: no text label on '/Canvas/FPS'; the frame rate is not shown", static_cast<int>(owner.size()),
                    owner.data());
  return fpsText.get() != nullptr;
}

// Must be called once per frame, since each call counts as one frame. The label changes only when
// nextTime is reached.
void FpsMeter::tick(eng::World& world, bool withBlanks) {
  frameCount += 1.0f;
  const float t = world.time().realtimeSinceStartup();
  if (t < nextTime) return;
  // After a reading nextTime is that reading's time plus 1, so the divisor is the time since then.
  // With a reading at 10.0, nextTime is 11.0; at 11.02 after 61 frames this gives 61 / 1.02, about
  // 59.8.
  const float fps = frameCount / (t - nextTime + 1.0f);
  if (eng::Text* text = fpsText.get()) {
    char buf[48];
    // In the second format the first f ends the number and the rest is text: 59.8 is shown as
    // "59.8fps", or as "59.8 fps " with blanks.
    std::snprintf(buf, sizeof buf, withBlanks ? "%.1f fps " : "%.1ffps", static_cast<double>(fps));
    text->setText(buf);
  }
  frameCount = 0.0f;
  // Counted from t and not from the old nextTime, so a long frame is not followed by a run of
  // catch-up readings.
  nextTime = t + 1.0f;
}

// ---- test3 ------------------------------------------------------------------------------------

void test3::onStart() {
  eng::World& w = world();
  // This is a setting of the whole world, so it changes the physics step of everything in the
  // scene, not just the crowd.
  w.time().setFixedDeltaTime(kCrowdPhysicsStep);
  eng::SceneObject* lightObject = w.find("/Directional light");
  if (eng::Light* light = lightObject ? lightObject->getComponent<eng::Light>() : nullptr)
    light->setShadows(eng::LightShadows::None);
  else
    eng::logWarning("test3 on '%s': no light on '/Directional light'; its shadows stay", object().path().c_str());
  eng::Render& render = w.service<eng::Render>();
  if (eng::Camera* main = render.mainCamera())
    cam = &main->object();
  else
    eng::logWarning("test3 on '%s': no main camera; the camera keys are left out", object().path().c_str());
  meter.setUp(w, "test3 on '" + object().path() + "'");
  for (int i = 0; i < kGhosts; ++i) {
    // The two draws have their own statements because C++ does not fix the order in which
    // arguments are evaluated; this way the first draw is x and the second z, and a seeded run
    // repeats.
    const float u1 = w.random().range(-kCrowdSpread, kCrowdSpread);
    const float u2 = w.random().range(-kCrowdSpread, kCrowdSpread);
    eng::SceneObject* ghost =
        w.resources().instantiate("Sorvane/netGhost", kCrowdCentre + eng::Vec3(u1, 0.0f, u2), eng::kIdentity);
    // The other ghosts would come from the same resource, so the first failure ends the loop.
    if (!ghost) {
      eng::logWarning("test3 on '%s': the resource 'Sorvane/netGhost' cannot be made; no crowd",
                      object().path().c_str());
      return;
    }
    std::string name = ghost->name();
    // Drops the suffix only at the end of the name: "netGhost(Clone)" becomes "netGhost".
    if (name.ends_with(kCloneSuffix)) name.erase(name.size() - kCloneSuffix.size());
    ghost->setName(std::move(name));
    // A ghost without an Animator stays in the scene; it is just not told to sit.
    if (eng::Animator* a = ghost->getComponent<eng::Animator>()) {
      a->setEnabled(true);
      a->setBool("SitDown", true);
    }
  }
}

void test3::update() {
  eng::World& w = world();
  // Ticked before the camera check, so the frame rate is shown even without a main camera.
  meter.tick(w, false);
  eng::SceneObject* c = cam.get();
  if (!c) return;
  const eng::Input& input = w.service<eng::Input>();
  // Scaled by the frame time: at speed 5 a frame of 0.02 seconds moves the camera by 0.1.
  const float step = speed * w.time().deltaTime();
  // The keys are tested independently, so A with W moves diagonally and A with D cancels out.
  if (input.getKey("A")) c->translate(-c->right() * step);
  if (input.getKey("D")) c->translate(c->right() * step);
  if (input.getKey("W")) c->translate(c->forward() * step);
  if (input.getKey("X")) c->translate(-c->forward() * step);
}

eng::SceneObject* test3::FindDeep(eng::SceneObject& self, std::string_view name) const {
  return findBone(self, name, NameRule::Contains, false);
}

// Takes the whole name, where FindDeep is content with a part of it.
eng::SceneObject* test3::FindDeep2(eng::SceneObject& self, std::string_view name) const {
  return findBone(self, name, NameRule::Equals, false);
}

// Works on the object passed in, not on the behaviour's own. Names match by part here, with
// exactArms set in addition.
void test3::restoreRagDoll(eng::SceneObject& ob, bool flag, bool flag2) {
  RagdollSearch s;
  s.rule = NameRule::Contains;
  s.searchInactive = false;
  s.exactArms = true;
  s.setDrag = true;
  s.drag = ragDrag;
  switchRagdoll(ob, flag, flag2, s);
}

void test3::ResetSpring(eng::SceneObject& ob, std::string_view name, bool flag, bool flag2) {
  resetSpring(FindDeep(ob, name), true, ragDrag, flag, flag2);
}

// Differs from ResetSpring only in finding the bone by its whole name.
void test3::ResetSpring2(eng::SceneObject& ob, std::string_view name, bool flag, bool flag2) {
  resetSpring(FindDeep2(ob, name), true, ragDrag, flag, flag2);
}

void test3::writeFields(nlohmann::ordered_json& f) const {
  f["cam"] = fields::pathOf(cam);
  writeMeter(f, meter);
  f["speed"] = fields::number(speed);
  f["ragDrag"] = fields::number(ragDrag);
}

// ---- test0 ------------------------------------------------------------------------------------

void test0::onStart() {
  eng::Render& render = world().service<eng::Render>();
  const int width = render.resolutionWidth(), height = render.resolutionHeight();
  // The limit of 1 means the picture is never enlarged. 1600 x 900 gives 0.5 and so 800 x 450; a
  // width of 640 would give 1.25 and is left as it is. Both sides use one factor, which keeps the
  // proportions up to the dropped fractions.
  const float k = std::min(kWidthCap / static_cast<float>(width), 1.0f);
  render.setResolution(static_cast<int>(static_cast<float>(width) * k), static_cast<int>(static_cast<float>(height) * k),
                       true);
  meter.setUp(world(), "test0 on '" + object().path() + "'");
}

void test0::update() { meter.tick(world(), true); }

void test0::writeFields(nlohmann::ordered_json& f) const { writeMeter(f, meter); }

}  // namespace testscenes
