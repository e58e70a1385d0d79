// Sorvane::test, the model under the pad, with its faces and blink, and the "model" scene's keys
// that call them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/render/renderer.h"
#include "game/testscenes/developer_behaviours.h"
#include "game/testscenes/scene_fields.h"

namespace testscenes {

namespace {

// The area mask of the probe: area 0 only.
constexpr int kProbeMask = 1;
constexpr int kProbeSamples = 50;
constexpr float kProbeReach = 5.0f;
// Multiplies the squared stick deflection in walk(): half tilt on one axis gives 0.25 * 12 = 3,
// full tilt gives 12.
constexpr float kWalkSpeedFactor = 12.0f;
constexpr int kBlinkShape = 6;
// NormalFace clears shapes 0 to 32.
constexpr int kNormalShapes = 33;

// Shape index = weight, in the order set.
struct ShapeWeight {
  int shape;
  float weight;
};
using Preset = std::vector<ShapeWeight>;
// The values index FaceRow::presets, so their order must match the order of the lists in each
// table row; kColumns is the count and sizes that array.
enum FaceColumn { kAngry, kScared, kDead, kJoy, kSad, kColumns };

// One row per model: the object names that take it and its five presets (empty: sets nothing).
struct FaceRow {
  // Views of string literals, which live as long as the program, so the static table can keep
  // them.
  std::vector<std::string_view> names;
  std::array<Preset, kColumns> presets;
};

// Built on the first call and shared afterwards. The lists in a row run angry, scared, dead, joy,
// sad: for "Bob" the fourth one sets shapes 2 and 9 to 100.
const std::vector<FaceRow>& faceTable() {
  static const std::vector<FaceRow> table = {
      {{"halfup_sailor", "Katame"},
       {{{{15, 100}, {5, 100}, {18, 60}, {31, 50}},
         {{1, 100}, {5, 100}, {18, 60}, {31, 50}},
         {{1, 70}, {3, 50}, {5, 100}, {18, 80}, {30, 30}},
         {{2, 100}, {7, 50}, {29, 100}},
         {{1, 100}, {18, 50}}}}},
      {{"EyeGlassTightSkirt"},
       {{{{3, 100}, {5, 100}, {15, 100}, {30, 100}},
         {},
         {{1, 100}, {5, 50}, {18, 90}, {30, 50}},
         {{2, 100}},
         {{1, 100}, {18, 50}}}}},
      {{"ZomOyaji"}, {{{{3, 100}, {44, 100}}, {}, {{1, 100}, {36, 30}}, {{2, 100}}, {{1, 100}}}}},
      {{"CamiPink"},
       {{{{3, 100}, {6, 100}, {20, 30}},
         {{1, 100}, {6, 100}, {15, 100}},
         {{1, 70}, {6, 100}, {16, 100}},
         {{2, 50}, {6, 50}, {9, 30}, {30, 30}, {33, 20}},
         {{1, 100}, {20, 50}}}}},
      {{"Bob"},
       {{{{1, 50}, {3, 100}, {22, 100}},
         {{1, 50}, {6, 100}, {22, 100}},
         {{1, 50}, {6, 100}, {17, 100}},
         {{2, 100}, {9, 100}},
         {{1, 100}, {22, 50}}}}},
      {{"LongPonny", "PonnyGirl"},
       {{{{3, 50}, {6, 100}, {20, 100}, {35, 20}, {22, 60}},
         {{1, 100}, {6, 100}, {20, 50}, {32, 50}},
         {{1, 50}, {6, 100}, {17, 100}, {20, 40}},
         {{2, 50}, {6, 100}, {9, 100}, {51, 100}},
         {{1, 100}, {22, 50}}}}},
  };
  return table;
}

// A float in the shortest decimal text that reads back to it ("1.5", "-0.25").
std::string decimal(float v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the string is built from the range it reports.
  return ec == std::errc() ? std::string(buf, end) : std::string("NaN");
}

}  // namespace

namespace Sorvane {

// The text itself is the key: the same wording is logged once per behaviour, while a different
// wording counts as new.
void test::logOnce(std::string_view what) {
  if (std::find(logged_.begin(), logged_.end(), what) != logged_.end()) return;
  logged_.emplace_back(what);
  eng::logWarning("Sorvane::test on '%s': %.*s", object().path().c_str(), static_cast<int>(what.size()), what.data());
}

void test::awake() {
  agent = object().getComponent<eng::NavMeshAgent>();
  cameraTransform = world().find("Camera");
  if (!agent) logOnce("no NavMeshAgent on its object; the probe is left out");
  if (!cameraTransform) logOnce("no object 'Camera'; the walk is left out");
}

void test::onStart() {
  eng::SceneObject& self = object();
  // FindDeep matches on part of a name and takes the first hit in hierarchy order, so an earlier
  // bone whose name merely contains "jaw" would win.
  jaw = FindDeep(self, "jaw");
  mayuLeft = FindDeep(self, "eyebrow_b_Left");
  mayuRight = FindDeep(self, "eyebrow_b_Right");
  // The eyes are named from the model's side: eyeLeft holds "eye_Right", as the characters do.
  eyeLeft = FindDeep(self, "eye_Right");
  eyeRight = FindDeep(self, "eye_Left");
  anim = self.getComponent<eng::Animator>();
  if (!anim) logOnce("no Animator on its object; speed, crouch and swing are left out");
  // Makes the bodies kinematic and the colliders triggers, so the animation and not the physics
  // moves the limbs.
  restoreRagDoll(true, true);
}

void test::update() {
  walk();
  eng::Input& input = world().service<eng::Input>();
  eng::Animator* a = anim.get();
  if (input.getButtonDown("joystick button 1")) {
    // The state flips even without an Animator, so isCrouch still follows the button in the
    // written fields.
    isCrouch = !isCrouch;
    if (a) a->setBool("Crouch", isCrouch);
  }
  if (input.getButtonDown("joystick button 2") && a) a->setTrigger("Swing");
  if (input.getButtonDown("joystick button 0")) probe();
}

void test::walk() {
  eng::Input& input = world().service<eng::Input>();
  ax = input.getAxis("Horizontal");
  ay = input.getAxis("Vertical");
  // Squaring makes small tilts slow. The sum is not capped here: both axes at 1 give 24. The same
  // number drives the animation and the movement.
  const float s = (ay * ay + ax * ax) * kWalkSpeedFactor;
  // Comes before the early return below so that releasing the stick sends 0; otherwise the
  // animation would keep the last walking speed.
  if (eng::Animator* a = anim.get()) a->setFloat("speed", s);
  if (ax == 0.0f && ay == 0.0f) return;
  const eng::SceneObject* cam = cameraTransform.get();
  if (!cam) return;
  // Only the direction of this vector matters, so it is not normalized; the pace comes from `s`.
  const eng::Vec3 d = cam->right() * ax + cam->forward() * ay;
  eng::SceneObject& self = object();
  // Keeps the turn about the vertical axis and drops the rest, so a camera looking down does not
  // tip the model over.
  const float yaw = eng::eulerAngles(eng::lookRotation(d)).y;
  self.setEulerAngles(eng::Vec3(0.0f, yaw, 0.0f));
  // `forward` is read after the turn, so the step follows the new heading: at s = 12 a frame of
  // 0.02 s moves 0.24.
  self.translate(self.forward() * (s * world().time().deltaTime()));
}

// Only logs what it finds and does not move the agent. It does take up to 150 numbers from the
// world's shared random source, which shifts what later users of it draw; without an agent it
// takes none.
void test::probe() {
  const eng::NavMeshAgent* a = agent.get();
  if (!a) return;
  const eng::Navigation& nav = world().service<eng::Navigation>();
  eng::Random& rng = world().random();
  const eng::Vec3 at = object().position();
  for (int i = 0; i < kProbeSamples; ++i) {
    // One statement per draw fixes their order. As arguments of a single call they could be
    // evaluated in a different order, and the samples would differ between compilers.
    const float u1 = rng.range(-kProbeReach, kProbeReach);
    const float u2 = rng.range(-kProbeReach, kProbeReach);
    const float u3 = rng.range(-kProbeReach, kProbeReach);
    // Samples fill a box around the object, up to 5 units either way along the world's axes.
    const eng::Vec3 sample = at + eng::kForward * u1 + eng::kRight * u2 + eng::kUp * u3;
    const eng::NavHit hit = nav.nearestPoint(sample, kProbeReach, kProbeMask);
    if (!hit.found()) continue;
    const eng::NavRayHit ray = a->raycast(hit.position);
    // Keeps just the points that the agent's ray reaches without being blocked.
    if (!ray.found() || ray.blocked) continue;
    eng::logDebug("flag=True/False x=%s y=%s z=%s", decimal(hit.position.x).c_str(), decimal(hit.position.y).c_str(),
                  decimal(hit.position.z).c_str());
  }
}

eng::SceneObject* test::FindDeep(eng::SceneObject& self, std::string_view name) const {
  return findBone(self, name, NameRule::Contains, true);
}

void test::restoreRagDoll(bool flag, bool flag2) {
  // The fields not set here keep their defaults: drag is left alone, missing bones are not logged
  // and the arms follow the same rule as the other limbs.
  RagdollSearch s;
  s.rule = NameRule::Contains;
  s.searchInactive = true;
  switchRagdoll(object(), flag, flag2, s);
}

void test::ResetSpring(std::string_view name, const eng::Rigidbody* parent, bool flag, bool flag2) {
  (void)parent;
  // The 0 for drag has no effect, because the argument before it switches drag off.
  resetSpring(FindDeep(object(), name), false, 0.0f, flag, flag2);
}

// Searches the bone list of the first skinned mesh under `obj`, not the hierarchy, and needs the
// exact name, unlike FindDeep. Unset bones are skipped.
eng::SceneObject* test::GetBone(eng::SceneObject* obj, std::string_view bone) const {
  if (!obj) return nullptr;
  const eng::SkinnedMeshRenderer* r = obj->getComponentInChildren<eng::SkinnedMeshRenderer>(true);
  if (!r) return nullptr;
  for (const eng::Ref<eng::SceneObject>& b : r->bones())
    if (const eng::SceneObject* o = b.get(); o && o->name() == bone) return b.get();
  return nullptr;
}

// The object's name picks the row and `column` the preset. A name that is not in the table changes
// nothing.
void test::face(int column) {
  eng::SkinnedMeshRenderer* mesh = SkinnedMesh.get();
  if (!mesh) return;
  const std::string& name = object().name();
  for (const FaceRow& row : faceTable()) {
    if (std::find(row.names.begin(), row.names.end(), name) == row.names.end()) continue;
    // Writes only the listed shapes, so presets add up until something clears them: on "Bob", joy
    // after anger leaves shapes 1, 3 and 22 as anger set them.
    for (const ShapeWeight& w : row.presets[static_cast<size_t>(column)]) mesh->setBlendShapeWeight(w.shape, w.weight);
    return;
  }
}

void test::NormalFace() {
  eng::SkinnedMeshRenderer* mesh = SkinnedMesh.get();
  if (!mesh) return;
  for (int shape = 0; shape < kNormalShapes; ++shape) mesh->setBlendShapeWeight(shape, 0.0f);
}
void test::AngryFace() { face(kAngry); }
void test::ScaredFace() { face(kScared); }
void test::DeadFace() { face(kDead); }
// The argument has no effect on the result; SadFace treats its own the same way.
void test::JoyFace(int no2) {
  (void)no2;
  face(kJoy);
}
void test::SadFace(int no2) {
  (void)no2;
  face(kSad);
}

// Sets fixed local positions, so calling it again changes nothing more. NormalFace clears blend
// shapes only and does not move the eyes back.
void test::DeadFace2() {
  if (eng::SceneObject* e = eyeRight.get()) e->setLocalPosition(eng::Vec3(-0.02089f, 0.0113f, 0.023207f));
  if (eng::SceneObject* e = eyeLeft.get()) e->setLocalPosition(eng::Vec3(-0.02088f, 0.013f, -0.0232f));
}

void test::AngryFace2() {
  // The brows tilt by equal and opposite angles about z, which mirrors them across the face.
  if (eng::SceneObject* b = mayuRight.get()) b->setLocalEulerAngles(eng::Vec3(0.0f, 0.0f, 12.0f));
  if (eng::SceneObject* b = mayuLeft.get()) b->setLocalEulerAngles(eng::Vec3(0.0f, 0.0f, -12.0f));
  if (eng::SceneObject* b = jaw.get()) b->setLocalPosition(eng::Vec3(-0.0064f, -0.0497f, 0.0f));
}

eng::Routine test::Mabataki() {
  // The routine is this behaviour's: it ends with it, so `this` holds across the waits.
  while (true) {
    // The pause is drawn anew on each round and lasts about 2 to 4 seconds.
    co_await eng::seconds(3.0f + world().random().range(-1.0f, 1.0f));
    // Fetches the mesh again on each call, because it may disappear while the routine waits
    // between frames.
    const auto set = [this](float w) {
      if (eng::SkinnedMeshRenderer* mesh = SkinnedMesh.get()) mesh->setBlendShapeWeight(kBlinkShape, w);
    };
    set(0.0f);
    // Closes over ten frames, holds for one and opens over ten, so a blink lasts 21 frames, about
    // 0.35 s at 60 frames a second. Its length follows the frame rate. Some presets also set this
    // shape, and a running blink overwrites their weight.
    for (int w = 10; w <= 100; w += 10) {
      co_await eng::nextFrame();
      set(static_cast<float>(w));
    }
    co_await eng::nextFrame();
    set(100.0f);
    for (int w = 90; w >= 0; w -= 10) {
      co_await eng::nextFrame();
      set(static_cast<float>(w));
    }
  }
}

void test::writeFields(nlohmann::ordered_json& f) const {
  f["agent"] = fields::pathOf(agent);
  f["cameraTransform"] = fields::pathOf(cameraTransform);
  f["anim"] = fields::pathOf(anim);
  f["ax"] = fields::number(ax);
  f["ay"] = fields::number(ay);
  f["isCrouch"] = isCrouch;
  f["SkinnedMesh"] = fields::skinnedMesh(SkinnedMesh.get());
  f["jaw"] = fields::pathOf(jaw);
  f["mayuLeft"] = fields::pathOf(mayuLeft);
  f["mayuRight"] = fields::pathOf(mayuRight);
  f["eyeLeft"] = fields::pathOf(eyeLeft);
  f["eyeRight"] = fields::pathOf(eyeRight);
}

}  // namespace Sorvane

void FaceKeys::onStart() {
  // The qualified name matters: testscenes has another class called `test`, the mouse logger,
  // which an unqualified name would pick.
  target = object().getComponent<Sorvane::test>();
  if (!target) eng::logWarning("FaceKeys on '%s': no Sorvane::test on its object; the keys do nothing", object().path().c_str());
}

// The keys are tested in ascending order, so when two go down in the same frame the higher one has
// the last word on shapes both set. The blink is started on the target, so it belongs to that
// behaviour and not to this one.
void FaceKeys::update() {
  Sorvane::test* t = target.get();
  if (!t) return;
  const eng::Input& input = world().service<eng::Input>();
  if (input.getKeyDown("1")) t->NormalFace();
  if (input.getKeyDown("2")) t->AngryFace();
  if (input.getKeyDown("3")) t->ScaredFace();
  if (input.getKeyDown("4")) t->DeadFace();
  if (input.getKeyDown("5")) t->JoyFace(0);
  if (input.getKeyDown("6")) t->SadFace(0);
  if (input.getKeyDown("7")) t->DeadFace2();
  if (input.getKeyDown("8")) t->AngryFace2();
  // One blink loop at a time: a second would fight the first over the same shape.
  if (input.getKeyDown("9") && !blink_.alive()) blink_ = t->start(t->Mabataki(), "Mabataki");
}

void FaceKeys::writeFields(nlohmann::ordered_json& f) const {
  f["target"] = fields::pathOf(target);
  // Asked of the routine handle at the moment of writing; no separate flag has to be kept in step.
  f["blinking"] = blink_.alive();
}

}  // namespace testscenes
