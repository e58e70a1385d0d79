// The loose bodies of the real school come to rest: every class-room chair and desk and every
// teacher's desk stands where it was put, upright on what is under it, and sleeps a few seconds
// after the load; so does every ball, however it lies. The fish swim instead, upright and carried
// by their own steps in the water.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/physics/physics.h"
#include "game/character/character.h"
#include "tests/game/start_up_fixture.h"

namespace game {
namespace {

using testing::StartedGame;

struct Piece {
  eng::SceneObject* object;
  float halfHeight;  // of its collider in metres: 0 when the object's origin is its foot
};

// Top of the first fixed solid under `o`: bodies (the piece itself, its neighbours) and the
// people sitting on it are looked through.
float groundUnder(eng::World& w, const eng::SceneObject& o) {
  const eng::Vec3 from = o.position() + eng::Vec3(0.0f, 2.0f, 0.0f);
  for (const eng::RaycastHit& h :
       w.service<eng::Physics>().raycastAll(from, eng::Vec3(0.0f, -1.0f, 0.0f), 20.0f, eng::kAllLayers, false))
    if (!h.rigidbody && h.collider->shape() != eng::ColliderShape::CharacterCapsule) return h.point.y;
  return -1e9f;
}

class RestingBodies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game = new StartedGame();  // NOLINT: one load shared by the read-only checks
    game->load();
    game->frames(4 * 60);  // four seconds of play after the last piece was made
  }
  static void TearDownTestSuite() {
    delete game;  // NOLINT
    game = nullptr;
  }
  static inline StartedGame* game = nullptr;

  static std::vector<Piece> named(const std::string& name, float halfHeight) {
    std::vector<Piece> out;
    game->world->forEachObject([&](eng::SceneObject& o) {
      if (o.name() == name && o.getComponent<eng::Rigidbody>()) out.push_back({&o, halfHeight});
    });
    return out;
  }

  static void expectAtRestOnTheGround(const std::vector<Piece>& pieces, float tolerance) {
    for (const Piece& p : pieces) {
      SCOPED_TRACE(p.object->path());
      const auto* body = p.object->getComponent<eng::Rigidbody>();
      ASSERT_NE(body, nullptr);
      EXPECT_TRUE(body->isSleeping());
      const float ground = groundUnder(*game->world, *p.object);
      EXPECT_NEAR(p.object->position().y - p.halfHeight, ground, tolerance);
      EXPECT_GT(glm::dot(p.object->rotation() * eng::Vec3(0.0f, 1.0f, 0.0f), eng::Vec3(0.0f, 1.0f, 0.0f)), 0.99f);
    }
  }
};

TEST_F(RestingBodies, EveryStudentsChairAndDeskStandsOnItsFloorAsleep) {
  std::vector<Piece> pieces;
  for (int no = 0; no < Main::castSize(); ++no) {
    const Character* c = Main::character(no);
    if (!c) continue;
    if (eng::SceneObject* chair = c->myChair.get()) pieces.push_back({chair, 0.0f});
    if (eng::SceneObject* desk = c->myDesk.get()) pieces.push_back({desk, 0.0f});
  }
  ASSERT_GE(pieces.size(), 60u);
  expectAtRestOnTheGround(pieces, 0.03f);
}

TEST_F(RestingBodies, EveryTeachersDeskStandsOnItsFloorAsleep) {
  const std::vector<Piece> desks = named("desk01", 0.0f);
  ASSERT_FALSE(desks.empty());
  expectAtRestOnTheGround(desks, 0.03f);
}

TEST_F(RestingBodies, EveryFishSwimsUprightInTheWaterCarriedByItsOwnSteps) {
  std::vector<Piece> fish = named("Tuna", 0.25f);
  for (const Piece& p : named("Shark", 0.45f)) fish.push_back(p);
  ASSERT_EQ(fish.size(), 9u);
  for (const Piece& p : fish) {
    SCOPED_TRACE(p.object->path());
    EXPECT_TRUE(p.object->getComponent<eng::Rigidbody>()->isKinematic());
    EXPECT_LE(p.object->position().y, -0.8f);
    EXPECT_GT(p.object->position().y - p.halfHeight, groundUnder(*game->world, *p.object));
    EXPECT_GT(glm::dot(p.object->rotation() * eng::Vec3(0.0f, 1.0f, 0.0f), eng::Vec3(0.0f, 1.0f, 0.0f)), 0.99f);
  }
}

TEST_F(RestingBodies, EveryBallLiesOnTheGroundAsleep) {
  std::vector<Piece> balls;
  for (const char* name : {"ball", "ball2", "ball3"})
    for (const Piece& p : named(name, 0.11f)) balls.push_back(p);
  ASSERT_EQ(balls.size(), 3u);
  for (const Piece& p : balls) {
    SCOPED_TRACE(p.object->path());
    EXPECT_TRUE(p.object->getComponent<eng::Rigidbody>()->isSleeping());
    EXPECT_NEAR(p.object->position().y - p.halfHeight, groundUnder(*game->world, *p.object), 0.03f);
  }
}

}  // namespace
}  // namespace game
