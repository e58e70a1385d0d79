// Burning: a character set on fire (the lighter, the flame gun) is already dead; its body jumps
// up ten times in ten seconds under a flame on its torso, and a person's skin ends charred. A
// police officer, a maid or a zombie keeps its skin. A torso without a rigid body gets no jumps
// and no flame but is charred all the same.
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr float kFirstWait = 0.1f;    // s, frame time
constexpr float kStepWait = 1.0f;     // s, frame time
constexpr int kSteps = 10;
constexpr float kFlameSeconds = 15.0f;
constexpr int kJumpBase = 20, kJumpDraws = 20;  // 20 plus a whole number 0..19
constexpr int kCharredTypeMax = 4;              // students, the player and staff

eng::Rigidbody* torsoBody(const Character& c) {
  eng::SceneObject* t = c.playerTorso.get();
  return t ? t->getComponent<eng::Rigidbody>() : nullptr;
}

void charSkin(Character& c) {
  if (c.type > kCharredTypeMax) return;
  eng::SkinnedMeshRenderer* skin = c.skinRender.get();
  Main* m = frame::manager(c);
  if (!skin || !m) return;
  std::vector<eng::MaterialPtr> mats = skin->sharedMaterials();
  if (mats.size() < 2) return;
  mats[0] = mats[1] = m->black;
  skin->setSharedMaterials(std::move(mats));
}

}  // namespace

eng::Routine Character::shake() {
  noteCall(Call::shake, no);
  const int self = no;
  co_await eng::seconds(kFirstWait);
  eng::Ref<eng::Rigidbody> body;
  bool found = false;  // the flame is lit once, when the torso first has a body
  for (int step = 0; step < kSteps; ++step) {
    Character* me = Main::character(self);
    if (!me) co_return;
    if (!found) {
      body = torsoBody(*me);
      found = static_cast<bool>(body);
      if (found) {
        eng::World& w = me->world();
        if (eng::SceneObject* flame = w.resources().instantiate("Eff_Fire_Fix", me->playerTorso.get())) {
          flame->setLocalPosition(eng::Vec3(0.0f));
          w.destroy(flame, kFlameSeconds);
        }
      }
    }
    co_await eng::seconds(kStepWait);
    me = Main::character(self);
    if (!me) co_return;
    if (eng::Rigidbody* b = body.get()) {
      const int jump = kJumpBase + me->world().random().range(0, kJumpDraws);
      b->addForce(eng::kUp * static_cast<float>(jump), eng::ForceMode::Impulse);
    }
  }
  if (Character* me = Main::character(self)) charSkin(*me);
}

}  // namespace game
