// Burning on hand-built bodies: ten upward jumps of 20..39, one a second from 1.1 s to 10.1 s, a
// flame on the torso for 15 s, and a charred skin for people (not for officers or zombies); a
// torso without a rigid body gets neither jumps nor flame but is charred all the same.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;

struct Burning : LiveWorldFixture {
  eng::MaterialPtr skin = std::make_shared<eng::Material>();
  eng::MaterialPtr cloth = std::make_shared<eng::Material>();
  eng::MaterialPtr hair = std::make_shared<eng::Material>();

  Burning() : LiveWorldFixture(9) { main->black = std::make_shared<eng::Material>(); }

  // A dead body of `type` with a three-material skin and, when asked, a torso body that only the
  // burning moves (no gravity, 1 kg: its upward speed is the sum of the jumps).
  Character& body(int type, bool torsoBody) {
    Character& c = castMemberAt(Vec3(3.0f * static_cast<float>(Main::castSize()), 0.0f, 0.0f));
    bindBareBody(c);
    c.type = type;
    c.isDead = true;
    auto& r = world.createObject("body", &c.object()).addComponent<eng::SkinnedMeshRenderer>();
    r.setSharedMaterials({skin, cloth, hair});
    c.skinRender = &r;
    if (torsoBody) c.playerTorso->addComponent<eng::Rigidbody>().setUseGravity(false);
    return c;
  }
  static float upSpeed(const Character& c) { return c.playerTorso->getComponent<eng::Rigidbody>()->velocity().y; }
  static int flames(const Character& c) {
    int n = 0;
    for (const eng::SceneObject* o : c.playerTorso->children())
      if (o->name() == "Eff_Fire_Fix(Clone)") ++n;
    return n;
  }
  void frame(double dt) {
    world.setNextFrameTime(dt);
    world.step();
  }
};

TEST_F(Burning, TenJumpsOfTwentyToThirtyNineOneASecondUnderOneFlame) {
  Character& c = body(0, true);
  c.start(c.shake(), "shake");
  // Frames of 0.05 s: the jumps fall at 1.1, 2.1 ... 10.1 s.
  std::vector<double> at;
  std::vector<float> sizes;
  float before = 0.0f;
  for (int f = 1; f <= 260; ++f) {
    frame(0.05);
    const float now = upSpeed(c);
    if (now != before) {
      at.push_back(0.05 * f);
      sizes.push_back(now - before);
      before = now;
    }
    if (f == 4) {
      EXPECT_EQ(flames(c), 1) << "the flame is lit after the first 0.1 s";
    }
  }
  ASSERT_EQ(at.size(), 10u);
  for (size_t i = 0; i < at.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(at[i], 1.1 + static_cast<double>(i), 0.051);
    EXPECT_GE(sizes[i], 20.0f);
    EXPECT_LE(sizes[i], 39.0f);
    EXPECT_EQ(sizes[i], static_cast<float>(static_cast<int>(sizes[i]))) << "whole numbers";
  }
  EXPECT_EQ(flames(c), 1) << "one flame for the whole burning";
  for (int f = 0; f < 38; ++f) frame(0.05);
  EXPECT_EQ(flames(c), 1) << "at 14.9 s the flame still burns";
  for (int f = 0; f < 6; ++f) frame(0.05);
  EXPECT_EQ(flames(c), 0) << "the flame lit at 0.1 s goes 15 s later";
}

TEST_F(Burning, PeopleEndCharredOthersKeepTheirSkin) {
  struct Case {
    int type;
    bool torsoBody;
    bool charred;
  };
  const Case cases[] = {
      {0, true, true},    // a student
      {1, true, true},    // a teacher
      {4, true, true},    // the nurse
      {45, true, false},  // a police officer
      {47, true, false},  // a maid
      {50, true, false},  // a zombie
      {0, false, true},   // a student whose torso has no body
  };
  std::vector<Character*> burnt;
  for (const Case& k : cases) {
    Character& c = body(k.type, k.torsoBody);
    c.start(c.shake(), "shake");
    burnt.push_back(&c);
  }
  for (int f = 0; f < 100; ++f) frame(0.1);
  EXPECT_EQ(burnt[0]->skinRender->sharedMaterials()[0], skin) << "at 10 s the last jump is still due";
  for (int f = 0; f < 2; ++f) frame(0.1);
  for (size_t i = 0; i < burnt.size(); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(::testing::Message() << "type " << k.type << (k.torsoBody ? "" : ", no torso body"));
    const auto& mats = burnt[i]->skinRender->sharedMaterials();
    ASSERT_EQ(mats.size(), 3u);
    EXPECT_EQ(mats[0] == main->black, k.charred);
    EXPECT_EQ(mats[1] == main->black, k.charred);
    EXPECT_EQ(mats[2], hair) << "only the first two materials char";
    if (!k.torsoBody) {
      EXPECT_EQ(flames(*burnt[i]), 0);
    }
  }
}

}  // namespace
}  // namespace game::testing
