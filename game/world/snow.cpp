// Snow on the scene's snowable materials (the roofs, the grounds), the snowfall's slow rise of
// the cover, and the stone fence.
#include "game/core/main.h"

#include <array>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/core/call_log.h"

namespace game {

namespace {

constexpr float kSnowStepSeconds = 2.0f;
constexpr float kSnowLevelStep = 0.02f;   // of a full cover, per step
constexpr float kSnowCoverFactor = 0.6f;  // the strength a full level shows
constexpr int kSnowSteps = 50;

constexpr const char* kFenceParent = "/Fence2";
constexpr const char* kFenceWall = "StoneFence_Wall_LOD2";

}  // namespace

void Main::setSnow(float snow) {
  for (const eng::MaterialPtr& m : snowMaterials) {
    if (!m) continue;
    if (snow == 0.0f) {
      m->setShader("Mobile/Diffuse");
    } else {
      m->setShader("Custom/Snow2");
      m->setFloat("_Snow", snow);
    }
  }
}

eng::Routine Main::makeSnow() {
  noteCall(Call::makeSnow, -1);
  float level = 0.0f;
  int steps = 0;
  for (;;) {
    // Plain seconds: the snow settles at the same pace whatever the game speed.
    co_await eng::seconds(kSnowStepSeconds);
    level += kSnowLevelStep;
    // Started on the manager, the routine dies with it: `this` is still the manager here.
    setSnow(level * kSnowCoverFactor);
    ++steps;
    // 50 steps of 0.02 come to 1 only about the 50th step in floats; the count ends it anyway.
    if (level >= 1.0f || steps >= kSnowSteps) co_return;
  }
}

namespace {

// One straight row of fence sections: `count` sections from `first`, `step` apart.
struct FenceRow {
  int count;
  eng::Vec3 first;
  eng::Vec3 step;
  float yaw;
};

constexpr float kFenceGap = 3.0f;
constexpr std::array<FenceRow, 4> kFenceRows{{
    {31, {-42.0f, 0.0f, -124.0f}, {kFenceGap, 0.0f, 0.0f}, -90.0f},
    {31, {-42.0f, 0.0f, 33.0f}, {kFenceGap, 0.0f, 0.0f}, -90.0f},
    {52, {-44.0f, 0.0f, -122.0f}, {0.0f, 0.0f, kFenceGap}, 0.0f},
    {52, {50.0f, 0.0f, -122.0f}, {0.0f, 0.0f, kFenceGap}, 0.0f},
}};

}  // namespace

void Main::setFence() {
  eng::World& w = world();
  eng::SceneObject* parent = w.find(kFenceParent);
  eng::logInfo("setFence: parent %s %s", kFenceParent, parent ? "found" : "missing");
  const bool wall = w.resources().exists(kFenceWall);
  eng::logInfo("setFence: wall %s %s", kFenceWall, wall ? "loaded" : "missing");
  if (!parent || !wall) return;
  for (const FenceRow& row : kFenceRows) {
    const eng::Quat rotation = eng::euler(0.0f, row.yaw, 0.0f);
    for (int k = 0; k < row.count; ++k) {
      eng::SceneObject* s = w.resources().instantiate(kFenceWall, eng::Vec3(0.0f), rotation, parent);
      if (!s) return;
      s->setLocalPosition(row.first + static_cast<float>(k) * row.step);
      Tools::StripClone(s);
    }
  }
}

}  // namespace game
