// The developer behaviours in their scenes: poses, crowd, resolution, navpath, atlas, mover,
// and the snapshot's "behaviours" member.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/snapshot.h"
#include "game/testscenes/developer_behaviours.h"
#include "test_scene_fixture.h"

namespace game::testing {
namespace {

// Ties each figure's starting state to the drag on its bones. The hugging figure needs 2.0 on all
// thirteen bodies and the other two need 1.0. The bodies must also be kinematic, so the animation
// moves the bones and the physics does not.
TEST_F(TestSceneFixture, PosesTakeTheKissAndHugByNameWithTheRagdollDrag) {
  load("poses");
  frames(2);
  struct Case {
    const char* model;
    const char* state;  // null: the controller's default state
    float drag;
  };
  for (const Case& c : {Case{"/f02_h_tomoka", "Kiss", 1.0f}, Case{"/f02_h_ragdoll", "Hug", 2.0f},
                        Case{"/m01_h_satosi", nullptr, 1.0f}}) {
    SCOPED_TRACE(c.model);
    const eng::Animator& a = component<eng::Animator>(c.model);
    const eng::AnimatorStateInfo st = a.currentState(0);
    // A null state has no name to match, so the test only rules out the two states that the other
    // figures take.
    if (c.state)
      EXPECT_TRUE(st.isName(c.state)) << st.name;
    else
      EXPECT_FALSE(st.isName("Kiss") || st.isName("Hug")) << st.name;
    eng::SceneObject& m = object(c.model);
    int bones = 0;
    for (const char* bone : {"Hips", "Spine", "Head", "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg",
                             "RightFoot", "LeftArm", "LeftForeArm", "RightArm", "RightForeArm"}) {
      const eng::Rigidbody* b = m.findDeep(bone)->getComponent<eng::Rigidbody>();
      EXPECT_EQ(b->drag(), c.drag) << bone;
      EXPECT_TRUE(b->isKinematic()) << bone;
      ++bones;
    }
    EXPECT_EQ(bones, 13);
  }
  // Read after the loop, so a lookup that failed for any of the three figures, at load or in the
  // two frames, is caught here.
  EXPECT_FALSE(log.contains("FindDeep fail"));
}

TEST_F(TestSceneFixture, TheCrowdSeatsAHundredGhostsAndItsKeysMoveTheCamera) {
  load("crowd");
  frames(1);
  int ghosts = 0;
  for (eng::SceneObject* root : world.roots()) {
    if (root->name() != "netGhost") continue;
    ++ghosts;
    // The crowd sits in a square around (-63, 20) that reaches 2 units each way, so x lies in -65
    // to -61 and z in 18 to 22. Only the height is fixed.
    EXPECT_LE(std::abs(root->position().x + 63.0f), 2.0f);
    EXPECT_LE(std::abs(root->position().z - 20.0f), 2.0f);
    EXPECT_NEAR(root->position().y, 0.2f, 1e-5f);
    const eng::Animator* a = root->getComponent<eng::Animator>();
    EXPECT_TRUE(a->enabled());
    EXPECT_TRUE(a->getBool("SitDown"));
  }
  // With no ghosts at all the loop would pass without checking anything, so this count proves that
  // its checks ran. Only root objects are counted, so a ghost put under a parent would be missed
  // and fail here.
  EXPECT_EQ(ghosts, 100);
  EXPECT_FLOAT_EQ(world.time().fixedDeltaTime(), 0.03f);
  EXPECT_EQ(component<eng::Light>("/Directional light").shadows(), eng::LightShadows::None);

  eng::SceneObject& cam = object("/Main Camera");
  struct Case {
    std::set<std::string, std::less<>> keys;
    eng::Vec3 along;  // in the camera's right and forward
  };
  // The axes add up without being normalised: A with W moves a full 0.5 along both, about 0.71 in
  // all, while A with D cancels to nothing.
  for (const Case& c : {Case{{"A"}, {-1, 0, 0}}, Case{{"D"}, {1, 0, 0}}, Case{{"W"}, {0, 0, 1}}, Case{{"X"}, {0, 0, -1}},
                        Case{{"A", "W"}, {-1, 0, 1}}, Case{{"A", "D"}, {0, 0, 0}}}) {
    input->keys = c.keys;
    // The camera is not put back between cases, so each one measures its own displacement from
    // where the last one ended.
    const eng::Vec3 before = cam.position();
    frames(6);
    // Six frames at 60 a second and 5 units a second give 5 * 6 / 60 = 0.5 units along each held
    // axis.
    const eng::Vec3 expected = (cam.right() * c.along.x + cam.forward() * c.along.z) * (5.0f * 6.0f / 60.0f);
    EXPECT_NEAR(glm::distance(cam.position() - before, expected), 0.0f, 1e-4f) << *c.keys.begin();
  }
}

// Steps around the meter's readings at 60 frames a second: 29 frames (0.48 s) is before the first,
// 32 (0.53 s) is just after it, and 94 (1.57 s) is past the second.
TEST_F(TestSceneFixture, TheMetersReadHalfASecondInAndThenEverySecond) {
  load("crowd");
  frames(29);
  const eng::Text& text = component<eng::Text>("/Canvas/FPS");
  EXPECT_EQ(text.text(), "");
  frames(3);
  // The first reading divides about half a second's frames by about one second.
  std::smatch m;
  // The match keeps iterators into the string it searched, so the text is copied into a local that
  // outlives the reads of m[1].
  const std::string first = text.text();
  ASSERT_TRUE(std::regex_match(first, m, std::regex("([0-9]+\\.[0-9])fps"))) << first;
  EXPECT_NEAR(std::stod(m[1]), 30.0, 1.5);
  // Slightly more than one second, so a whole second's reading has replaced the halved first one.
  frames(62);
  const std::string later = text.text();
  ASSERT_TRUE(std::regex_match(later, m, std::regex("([0-9]+\\.[0-9])fps"))) << later;
  EXPECT_NEAR(std::stod(m[1]), 60.0, 1.5);
}

TEST_F(TestSceneFixture, TheResolutionIsCappedAtEightHundredPixelsWide) {
  struct Case {
    int w, h, toW, toH;
  };
  // The height follows the width's ratio: 1600 x 900 becomes 800 wide and 900 * 800 / 1600 = 450
  // high. A width of exactly 800 or below is left alone, so 720 is not scaled up.
  for (const Case& c : {Case{1600, 900, 800, 450}, Case{720, 480, 720, 480}, Case{800, 600, 800, 600}}) {
    SCOPED_TRACE(c.w);
    // Each case builds its own world and sets the size before the scene loads, so a cap applied in
    // one case cannot carry over to the next.
    eng::World w(def(1));
    w.service<eng::Render>();
    w.service<eng::Input>().setResolution(c.w, c.h, false);
    eng::loadScene(w, std::filesystem::path(SCHOOL_ASSET_DIR) / "scenes" / "resolution.json");
    for (int i = 0; i < 40; ++i) w.step();
    const eng::Render& r = w.service<eng::Render>();
    EXPECT_EQ(r.resolutionWidth(), c.toW);
    EXPECT_EQ(r.resolutionHeight(), c.toH);
    EXPECT_TRUE(r.fullScreen());
    // The cap lowers the rendering resolution and not the screen's own width: in the first case
    // the one is 800 while the other stays 1600.
    EXPECT_EQ(r.screenWidth(), c.w);
    const std::string t = w.find("/Canvas/FPS")->getComponent<eng::Text>()->text();
    // The whole text has to match, trailing space included. The crowd scene's meter writes "fps"
    // with no spaces, so the two patterns are not interchangeable.
    EXPECT_TRUE(std::regex_match(t, std::regex("[0-9]+\\.[0-9] fps "))) << t;
  }
}

TEST_F(TestSceneFixture, APressDrawsThePathAndPutsOnlyTheMarkersItHasCornersFor) {
  load("navpath");
  frames(1);
  eng::SceneObject& walker = object("/Walker");
  const auto& nav = component<testscenes::navtest>("/Walker");
  const eng::LineRenderer& line = component<eng::LineRenderer>("/Walker");
  EXPECT_TRUE(line.enabled());
  EXPECT_FLOAT_EQ(line.startWidth(), 0.1f);
  EXPECT_FLOAT_EQ(line.endWidth(), 0.1f);
  // The agent must not move its object. The walker therefore stays at walkerAt, which serves below
  // both as a goal and as the expected position after each press.
  EXPECT_FALSE(component<eng::NavMeshAgent>("/Walker").updatePosition());
  const eng::Vec3 walkerAt = walker.position();

  struct Case {
    const char* what;
    eng::Vec3 goal;
  };
  for (const Case& c : {Case{"behind the wall", {2, 0, 9}}, Case{"in plain sight", {-6, 0, -6}},
                        Case{"at the walker", walkerAt}}) {
    SCOPED_TRACE(c.what);
    object("/GOAL").setPosition(c.goal);
    eng::Vec3 markers[3];
    // The markers go to three distinct places far from the goals, (-12, 0, 12) to (-10, 0, 12), so
    // one that the press left alone can be told from one that it moved.
    for (int i = 0; i < 3; ++i) {
      markers[i] = eng::Vec3(-12.0f + static_cast<float>(i), 0.0f, 12.0f);
      object("/NAV" + std::to_string(i + 1)).setPosition(markers[i]);
    }
    pressButton("joystick button 0");
    ASSERT_TRUE(nav.path.has_value());
    const std::vector<eng::Vec3>& corners = nav.path->corners;
    EXPECT_EQ(nav.length, static_cast<int>(corners.size()));
    // Fatal, because the loop below reads as many line positions as nav.length says.
    ASSERT_EQ(line.positionCount(), nav.length);
    for (int i = 0; i < nav.length; ++i)
      EXPECT_EQ(line.getPosition(i), corners[static_cast<size_t>(i)] + eng::Vec3(0, 0.5f, 0));
    EXPECT_EQ(line.startColor(), eng::Color(1, 0, 0, 1));
    EXPECT_EQ(line.endColor(), eng::Color(0, 0, 1, 1));
    for (int i = 0; i < 3; ++i) {
      const eng::Vec3 at = object("/NAV" + std::to_string(i + 1)).position();
      // With two corners, NAV1 and NAV2 move onto them and NAV3 keeps its place. With more than
      // three corners the extra ones get no marker, though the line still passes through them.
      EXPECT_EQ(at, i < nav.length ? corners[static_cast<size_t>(i)] : markers[i]) << i;
    }
    if (std::string(c.what) == "behind the wall") {
      EXPECT_GE(nav.length, 3);
    }
    if (std::string(c.what) == "in plain sight") {
      EXPECT_EQ(nav.length, 2);
    }
    EXPECT_EQ(walker.position(), walkerAt);
  }
}

TEST_F(TestSceneFixture, TheAtlasPacksFourTexturesInRowsAndRemapsEachGroup) {
  load("atlas");
  eng::Render& render = world.service<eng::Render>();
  const auto& a = component<testscenes::atlas>("/AtlasModel");
  // 170 frames are 2.83 s and the 20 below bring it to 3.17 s, one stop on each side of the
  // packing. The atlas texture already exists at the first stop, while its rectangles are still
  // empty.
  frames(170);
  ASSERT_TRUE(a.AtlasTex);
  EXPECT_FALSE(a.Rects[0].has_value());  // not before 3 s
  frames(20);
  EXPECT_EQ(a.AtlasTex->width(), 2048);
  EXPECT_EQ(a.AtlasTex->height(), 2048);
  // Pixel boxes of face (512 x 512), hair (512 x 256), skin (256 x 256), cloth (1024 x 1024).
  struct Box {
    int x, y, w, h;
  };
  // Boxes run left to right with a gap of 2 pixels: 512 + 2 = 514, then 514 + 512 + 2 = 1028.
  // Cloth would start at 1286 and end at 2310, past 2048, so it opens a new row at y = 514, below
  // the tallest box of the first row.
  const Box boxes[] = {{0, 0, 512, 512}, {514, 0, 512, 256}, {1028, 0, 256, 256}, {0, 514, 1024, 1024}};
  const char* textures[] = {"atlasFace", "atlasHair", "atlasSkin", "atlasCloth"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(textures[i]);
    ASSERT_TRUE(a.Rects[static_cast<size_t>(i)].has_value());
    const eng::TextureRect r = *a.Rects[static_cast<size_t>(i)];
    // Exact comparison works because dividing by 2048, a power of two, loses nothing in a float
    // for these sizes.
    EXPECT_EQ(r, (eng::TextureRect{boxes[i].x / 2048.0f, boxes[i].y / 2048.0f, boxes[i].w / 2048.0f, boxes[i].h / 2048.0f}));
    EXPECT_EQ(a.AtlasTex->getPixel(boxes[i].x + 1, boxes[i].y + 1),
              render.findTexture(textures[i])->getPixel(1, 1));
  }
  EXPECT_EQ(render.findMaterial("AtlasMaterial")->mainTexture(), a.AtlasTex->name());

  const struct {
    const std::vector<eng::Ref<eng::SkinnedMeshRenderer>>* group;
    int rect;
  } groups[] = {{&a.FaceMeshs, 0}, {&a.HairMeshs, 1}, {&a.SkinMeshs, 2}, {&a.ClothMeshs, 3}};
  for (const auto& g : groups) {
    const eng::TextureRect r = *a.Rects[static_cast<size_t>(g.rect)];
    for (const auto& ref : *g.group) {
      const eng::SkinnedMeshRenderer* m = ref.get();
      SCOPED_TRACE(m->object().path());
      const eng::MeshPtr source = render.findMesh(m->object().name());
      // The renderer has to hold a mesh of its own. The expected coordinates are worked out from
      // the source mesh, which would be wrong if the remap had been written into it.
      ASSERT_NE(m->sharedMesh(), source);
      EXPECT_EQ(m->sharedMaterial(), render.findMaterial("AtlasMaterial"));
      ASSERT_EQ(m->sharedMesh()->uv.size(), source->uv.size());
      for (size_t k = 0; k < source->uv.size(); ++k) {
        const eng::Vec2 uv = source->uv[k];
        // For hair, x = 514 / 2048 = 0.251, width = 0.25 and height = 0.125, so a source corner
        // (1, 1) lands at about (0.501, 0.125).
        EXPECT_EQ(m->sharedMesh()->uv[k], eng::Vec2(uv.x * r.width + r.x, uv.y * r.height + r.y));
      }
    }
  }
  // The source meshes keep their coordinates.
  EXPECT_EQ(render.findMesh("atlasFace")->uv[2], eng::Vec2(1, 1));
}

TEST_F(TestSceneFixture, TheMoverGoesForwardAndTurnsByItsAxes) {
  load("mover");
  frames(1);
  eng::SceneObject& mover = object("/Mover");
  struct Case {
    float ax, ay, metres, degrees;
  };
  // Sixty frames are one second, so the figures are speeds: 3 units and 10 degrees a second at
  // full axis. Half the axis backwards gives -1.5. No case drives both axes, so the path stays
  // straight along z.
  for (const Case& c : {Case{0, 1, 3, 0}, Case{0, -0.5f, -1.5f, 0}, Case{1, 0, 0, 10}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.ax) + " " + std::to_string(c.ay));
    // Position and heading are reset because the turning case leaves the mover at 10 degrees, and
    // results would otherwise add up.
    mover.setPosition(eng::Vec3(0, 0.5f, 0));
    mover.setEulerAngles(eng::Vec3(0, 0, 0));
    input->axes = {{"Horizontal", c.ax}, {"Vertical", c.ay}};
    frames(60);
    EXPECT_NEAR(mover.position().z, c.metres, 1e-3f);
    EXPECT_NEAR(mover.position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(mover.eulerAngles().y, c.degrees, 1e-2f);
  }
}

TEST_F(TestSceneFixture, TheMouseLoggerWritesEachHeldButtonOnceAFrame) {
  load("mover");
  frames(1);
  struct Case {
    bool left, right;
    int lines0, lines1;
  };
  for (const Case& c : {Case{true, false, 3, 0}, Case{false, true, 0, 3}, Case{true, true, 3, 3}, Case{false, false, 0, 0}}) {
    input->mouse = {c.left, c.right, false};
    // The log keeps growing through the test, so each case counts only the lines written after
    // this index. Three frames with a button held must add three lines for it.
    const size_t from = log.lines().size();
    frames(3);
    int b0 = 0, b1 = 0;
    for (size_t i = from; i < log.lines().size(); ++i) {
      b0 += log.lines()[i].ends_with("button0");
      b1 += log.lines()[i].ends_with("button1");
    }
    EXPECT_EQ(b0, c.lines0);
    EXPECT_EQ(b1, c.lines1);
  }
}

TEST_F(TestSceneFixture, TheSnapshotListsTheBehavioursOnlyWithoutAGameManager) {
  load("poses");
  frames(2);
  const nlohmann::ordered_json j = worldSnapshot(world);
  ASSERT_TRUE(j.contains("behaviours"));
  std::vector<std::string> seen;
  for (const auto& e : j.at("behaviours")) seen.push_back(e.at("path").get<std::string>() + " " + e.at("type").get<std::string>());
  // The order matters as well as the content: the lookups by index 0 and 3 below rely on it.
  EXPECT_EQ(seen, (std::vector<std::string>{"/f02_h_tomoka Sorvane::test2", "/f02_h_ragdoll Sorvane::test2",
                                            "/m01_h_satosi Sorvane::test2", "/Easel paintTest"}));
  const auto& tomoka = j.at("behaviours")[0];
  EXPECT_EQ(tomoka.at("fields").at("ragDrag"), 1.0);
  EXPECT_EQ(tomoka.at("fields").at("anim"), "/f02_h_tomoka");
  EXPECT_EQ(tomoka.at("animator").at("state"), "Kiss");
  // A behaviour on an object with no animator still carries the key, with null as its value.
  EXPECT_TRUE(j.at("behaviours")[3].at("animator").is_null());

  // A bare world with only Main in it is enough to drop the member; no scene has to be loaded.
  eng::World school(def(1));
  school.createObject("Main").addComponent<Main>();
  EXPECT_FALSE(worldSnapshot(school).contains("behaviours"));
}

}  // namespace
}  // namespace game::testing
