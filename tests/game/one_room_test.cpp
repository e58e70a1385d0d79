// Finding a character's one-room flat: the three name forms in their order, the first that
// exists decides, and the set-up of the cast places a resident at the flat's home or, without a
// flat, leaves it where it was made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/world/one_room.h"

namespace game {
namespace {

struct Flats {
  eng::LogCapture log;
  eng::World world;
  eng::SceneObject& rooms = world.createObject("OneRooms");

  // A flat named "OneRoom" + form + no, with a OneRoom unless `bare`.
  OneRoom* flat(const std::string& form, int no, bool bare = false) {
    eng::SceneObject& f = world.createObject("OneRoom" + form + std::to_string(no), &rooms);
    if (bare) return nullptr;
    OneRoom& r = f.addComponent<OneRoom>();
    for (const char* a : {"home", "chair", "bed", "toilet"}) world.createObject(a, &f);
    r.home = f.find("home");
    r.chair = f.find("chair");
    r.bed = f.find("bed");
    r.toilet = f.find("toilet");
    return &r;
  }
};

TEST(FlatLookup, TheFirstOfMThenLThenRThatExistsIsTheFlat) {
  struct Case {
    const char* what;
    std::vector<std::string> forms;  // made in this order
    std::vector<std::string> bare;   // made without a OneRoom
    const char* expected;            // the form found, null for none
  };
  const Case cases[] = {
      {"M alone", {"M"}, {}, "M"},
      {"L alone", {"L"}, {}, "L"},
      {"R alone", {"R"}, {}, "R"},
      {"M and L, L made first", {"L", "M"}, {}, "M"},
      {"L and R", {"R", "L"}, {}, "L"},
      {"all three", {"R", "L", "M"}, {}, "M"},
      {"an M without a OneRoom before a proper L", {"L"}, {"M"}, nullptr},
      {"none", {}, {}, nullptr},
  };
  int no = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flats w;
    std::vector<OneRoom*> made;
    for (const std::string& f : c.forms) made.push_back(w.flat(f, no));
    for (const std::string& f : c.bare) w.flat(f, no, true);
    OneRoom* found = flatOf(w.world, no);
    if (!c.expected) {
      EXPECT_EQ(found, nullptr);
      EXPECT_TRUE(w.log.contains("character " + std::to_string(no) + " has no flat"));
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->object().name(), std::string("OneRoom") + c.expected + std::to_string(no));
      EXPECT_NE(found->toilet.get(), nullptr);
    }
    // Another character's flat is not this one's.
    EXPECT_EQ(flatOf(w.world, no + 100), nullptr);
    no += 1000;  // each miss is logged once per character number
  }
}

TEST(FlatLookup, TheSetUpPutsAResidentAtHomeAndLeavesOneWithoutAFlatWhereItIs) {
  Main::resetAllStatics();
  {
    Flats w;
    Main& main = w.world.createObject("Main").addComponent<Main>();
    OneRoom* l = w.flat("L", 5);
    l->home->setPosition(eng::Vec3(10.0f, 0.0f, 20.0f));
    // Bare records of a type no set-up rule of its own touches.
    for (int no = 0; no <= 7; ++no) {
      eng::SceneObject& o = w.world.createObject("npc");
      o.setPosition(eng::Vec3(-3.0f, 0.0f, static_cast<float>(no)));
      Character& c = o.addComponent<Character>();
      c.type = 99;
      c.setEnabled(false);
      Main::appendCharacter(&o, &c);
    }
    main.setCharaStatus();
    EXPECT_EQ(Main::character(5)->object().position(), eng::Vec3(10.0f, 0.0f, 20.0f));
    for (int no : {4, 6, 7}) EXPECT_EQ(Main::character(no)->object().position(), eng::Vec3(-3.0f, 0.0f, static_cast<float>(no))) << no;
  }
  Main::resetAllStatics();
}

}  // namespace
}  // namespace game
