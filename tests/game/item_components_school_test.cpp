// The item and furniture behaviours on the loaded school: the incinerator is the manager's, the
// player carries its pickup volume, and every student's desk, with the furniture at rest, belongs
// to that student.
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/world/desk.h"
#include "game/world/incinerator.h"
#include "game/world/item_getter.h"
#include "tests/game/loaded_school_fixture.h"

namespace {

using game::Character;
using game::Main;

class ItemComponentsOnTheSchool : public game::testing::LoadedSchoolWithMesh {};

TEST_F(ItemComponentsOnTheSchool, IncineratorPickupVolumeAndDeskOwnersAreInPlace) {
  for (int i = 0; i < 120; ++i) game.world->step();

  const eng::SceneObject* furnace = game.world->find("/Incinerator");
  ASSERT_TRUE(furnace);
  const auto* in = furnace->getComponent<game::incinerator>();
  ASSERT_TRUE(in);
  EXPECT_EQ(game.main->incinerator.get(), in);
  EXPECT_EQ(in->state, 0);
  EXPECT_TRUE(in->p1 && in->p2 && in->central);

  const Character* player = Main::character(Main::playerNo);
  ASSERT_TRUE(player);
  const eng::SceneObject* volume = player->object().find("itemGetter");
  ASSERT_TRUE(volume);
  EXPECT_TRUE(volume->getComponent<game::itemGetter>());

  int desks = 0;
  for (int no = 0; no < Main::TeacherStartNo; ++no) {
    const Character* c = Main::character(no);
    if (!c || !c->myDesk) continue;
    const auto* d = c->myDesk->getComponent<game::desk>();
    ASSERT_TRUE(d) << no;
    EXPECT_EQ(d->owner, no) << "the desk of student " << no;
    ++desks;
  }
  EXPECT_GT(desks, 0);
}

}  // namespace
