/*
 * Runs small worlds frame by frame and checks which renderers the visibility pass finds, and how
 * often it tells the behaviours on their objects. Each world step runs the updates first and the
 * pass afterwards, so a test places its objects, steps, and then reads the counters. Further tests
 * cover the main camera lookup, shared and copied materials, and the clocks of particle systems.
 * The last group writes asset and scene files to a temporary directory and loads them, checking
 * both the finished objects and the error messages for bad input.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/render/render.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace {

using eng::Camera;
using eng::MeshRenderer;
using eng::Render;
using eng::SceneObject;
using eng::Vec3;

// Counts the "about to be drawn" notices of its object, and keeps a seen flag the way the
// game's character models do: cleared every update, raised by the notice.
struct Watcher : eng::Behaviour {
  // Counts over the whole test and is not reset, so later expectations in a test are running
  // totals.
  int notices = 0;
  bool seen = false;
  uint64_t lastFrame = 0;
  void update() override { seen = false; }
  void onWillRenderObject() override {
    ++notices;
    seen = true;
    // Taken from the global clock during the notice, so a test can tell in which frame the notice
    // came.
    lastFrame = eng::time().frameCount();
  }
};

// A camera at the origin with default settings, shared by most tests here. The references are set
// up in declaration order and need world built before them.
struct RenderTest : ::testing::Test {
  eng::World world;
  Render& render = world.service<Render>();
  SceneObject& cameraObject = world.createObject("Main Camera");
  Camera& camera = cameraObject.addComponent<Camera>();
  eng::LogCapture log;

  // The tag is what lets Camera::main find this camera.
  RenderTest() { cameraObject.setTag("MainCamera"); }

  // A mesh renderer with a watcher at `position`, parented when asked.
  MeshRenderer& renderer(const std::string& name, Vec3 position, SceneObject* parent = nullptr) {
    SceneObject& o = world.createObject(name, parent);
    // Set after parenting and in world space: a child ends up at this position wherever its parent
    // stands.
    o.setPosition(position);
    o.addComponent<Watcher>();
    // With no mesh given, the renderer's box is a 1 m cube around the object. The edge positions
    // in the tests below are worked out from that half metre on each side.
    return o.addComponent<MeshRenderer>();
  }
  // Works only for a component whose object carries a Watcher, as those made by renderer() do,
  // because the result is dereferenced unchecked.
  static Watcher& watcher(eng::Component& c) { return *c.object().getComponent<Watcher>(); }
};

// ---------------------------------------------------------------------------------------------
// The visibility pass

struct PlaceCase {
  const char* label;
  Vec3 position;
  // With a single camera this is either 3, one notice a frame, or 0.
  int noticesIn3Frames;
};

class RenderPlaceTest : public RenderTest, public ::testing::WithParamInterface<PlaceCase> {};

// At z = 10 the view reaches 10.26 m to each side, and 10.78 m at the box's back face, z = 10.5. A
// box at x = -10.7 has its inner side at -10.2 and is seen; one at -11.4 ends at -10.9 and is not.
// At z = 1000.4 the front face lies at 999.9, just before the far plane.
TEST_P(RenderPlaceTest, NoticeOncePerFrameOnlyInsideTheFrustum) {
  const PlaceCase& c = GetParam();
  MeshRenderer& r = renderer("Box", c.position);
  world.run(3);
  EXPECT_EQ(watcher(r).notices, c.noticesIn3Frames) << c.label;
  EXPECT_EQ(r.isVisible(), c.noticesIn3Frames > 0) << c.label;
}

// Camera at the origin looking along +z, 60 degrees high, 16:9, clipping at 0.3 and 1000 m.
INSTANTIATE_TEST_SUITE_P(Places, RenderPlaceTest,
                         ::testing::Values(PlaceCase{"straight ahead", {0, 0, 10}, 3},
                                           PlaceCase{"behind", {0, 0, -10}, 0},
                                           PlaceCase{"far beyond the far plane", {0, 0, 1100}, 0},
                                           PlaceCase{"box reaching over the far plane", {0, 0, 1000.4f}, 3},
                                           PlaceCase{"off to the right", {40, 0, 10}, 0},
                                           PlaceCase{"above", {0, 30, 10}, 0},
                                           PlaceCase{"box overlapping the left edge", {-10.7f, 0, 10}, 3},
                                           PlaceCase{"box just past the left edge", {-11.4f, 0, 10}, 0}),
                         [](const ::testing::TestParamInfo<PlaceCase>& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "straight ahead" becomes "straight_ahead". Labels must stay
                           // distinct after the replacement.
                           std::string n = param.param.label;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(RenderTest, EachCameraThatSeesItGivesOneNoticePerFrame) {
  MeshRenderer& r = renderer("Box", {0, 0, 10});
  SceneObject& second = world.createObject("Second Camera");
  second.addComponent<Camera>();
  SceneObject& away = world.createObject("Camera Facing Away");
  away.setEulerAngles({0, 180, 0});
  away.addComponent<Camera>();
  world.run(2);
  // Two cameras see the box in each of two frames, 2 * 2 = 4; the one turned away adds nothing.
  EXPECT_EQ(watcher(r).notices, 4);
}

TEST_F(RenderTest, DisabledRendererInactiveObjectOrDestroyedObjectGetsNoNotice) {
  MeshRenderer& disabled = renderer("Disabled", {0, 0, 10});
  disabled.setEnabled(false);
  MeshRenderer& inactive = renderer("Inactive", {0, 0, 10});
  inactive.object().setActive(false);
  SceneObject& hiddenParent = world.createObject("HiddenParent");
  MeshRenderer& underInactiveParent = renderer("Child", {0, 0, 10}, &hiddenParent);
  // Only the parent is switched off; the child's own active flag is left alone, so the pass has to
  // respect the state of the ancestors.
  hiddenParent.setActive(false);
  MeshRenderer& doomed = renderer("Doomed", {0, 0, 10});
  world.destroy(&doomed.object());
  world.step();
  // The doomed renderer is left out because its object is gone after the step and the reference no
  // longer points to anything.
  for (MeshRenderer* r : {&disabled, &inactive, &underInactiveParent}) {
    EXPECT_EQ(watcher(*r).notices, 0) << r->object().name();
    EXPECT_FALSE(r->isVisible()) << r->object().name();
  }
  EXPECT_EQ(render.renderers().size(), 3u) << "the destroyed renderer unregistered";
}

TEST_F(RenderTest, DisabledBehaviourIsNotToldButTheOthersOnTheObjectAre) {
  MeshRenderer& r = renderer("Box", {0, 0, 10});
  // Fetched before the second Watcher is added, while there is just one on the object to find.
  Watcher& first = watcher(r);
  Watcher& second = r.object().addComponent<Watcher>();
  first.setEnabled(false);
  world.step();
  EXPECT_EQ(first.notices, 0);
  EXPECT_EQ(second.notices, 1);
  // Visibility belongs to the renderer and does not depend on whether a behaviour listens.
  EXPECT_TRUE(r.isVisible());
}

TEST_F(RenderTest, CamerasThatDrawNothingSeeNothing) {
  MeshRenderer& r = renderer("Box", {0, 0, 10});
  // Three ways to make the camera draw nothing, each undone before the next so that one cause acts
  // at a time: disabled, on an inactive object, and with a rect of zero width.
  camera.setEnabled(false);
  world.step();
  camera.setEnabled(true);
  cameraObject.setActive(false);
  world.step();
  cameraObject.setActive(true);
  camera.setRect({0, 0, 0, 1});
  world.step();
  EXPECT_EQ(watcher(r).notices, 0);
  // The control: the same box gets its notice once the rect has an area again, so the zero above
  // was not due to its position.
  camera.setRect({0, 0, 1, 1});
  world.step();
  EXPECT_EQ(watcher(r).notices, 1);
}

TEST_F(RenderTest, CullingMaskLeavesOutOtherLayers) {
  MeshRenderer& shown = renderer("Shown", {0, 0, 10});
  MeshRenderer& masked = renderer("Masked", {1, 0, 10});
  masked.object().setLayer(27);  // left unnamed: the layer table is the whole program's
  // Each bit of the mask stands for a layer. This clears bit 27 and leaves the others set, so the
  // box still on its initial layer is drawn.
  camera.setCullingMask(~(1u << 27));
  world.step();
  EXPECT_EQ(watcher(shown).notices, 1);
  EXPECT_EQ(watcher(masked).notices, 0);
}

// The game reads its seen flag in update: it tells whether the last drawn frame showed it.
TEST_F(RenderTest, SeenFlagClearedInUpdateFollowsTheObjectInAndOutOfView) {
  MeshRenderer& r = renderer("Box", {0, 0, 10});
  Watcher& w = watcher(r);
  world.step();
  EXPECT_TRUE(w.seen);
  // The notice arrives within the same frame as the update that cleared the flag, not in the one
  // after.
  EXPECT_EQ(w.lastFrame, world.time().frameCount());
  r.object().setPosition({0, 0, -10});
  // The update clears the flag and no notice follows to raise it, so it stays false.
  world.step();
  EXPECT_FALSE(w.seen);
  EXPECT_FALSE(r.isVisible());
  r.object().setPosition({0, 0, 10});
  world.step();
  EXPECT_TRUE(w.seen);
}

TEST_F(RenderTest, IsVisibleDuringUpdateTellsThePreviousFrame) {
  // Samples isVisible from inside update, before that frame's pass has run.
  struct Reader : eng::Behaviour {
    MeshRenderer* target = nullptr;
    std::vector<bool> readings;
    void update() override { readings.push_back(target->isVisible()); }
  };
  MeshRenderer& r = renderer("Box", {0, 0, 10});
  Reader& reader = world.createObject("Reader").addComponent<Reader>();
  // Has to be set before the first step, since update dereferences it without a check.
  reader.target = &r;
  world.step();
  r.object().setPosition({0, 0, -10});
  world.step();
  world.step();
  // The first update precedes any pass and reads false. The second reads true although the box has
  // already moved behind the camera, because frame 1 showed it. The third sees the result of frame
  // 2, false.
  EXPECT_EQ(reader.readings, (std::vector<bool>{false, true, false}));
}

TEST_F(RenderTest, SizeFromTheMeshAndScaleDecideWhetherAnEdgeBoxIsSeen) {
  // At z = 10 the view reaches x = 10.26: a 1 m box centred at x = 12 stays outside.
  MeshRenderer& plain = renderer("Plain", {12, 0, 10});
  MeshRenderer& bigMesh = renderer("BigMesh", {12, 0, 10});
  // A width of 4 puts the near side at 12 - 2 = 10, inside 10.26. The scaled cube below gets the
  // same width from its object instead.
  bigMesh.setMesh(render.addMesh({"Wall", {Vec3(0.0f), Vec3(4.0f, 1.0f, 1.0f)}}));
  MeshRenderer& scaled = renderer("Scaled", {12, 0, 10});
  scaled.object().setLocalScale({4, 1, 1});
  MeshRenderer& offsetMesh = renderer("OffsetMesh", {12, 0, 10});
  // The size stays 1 m but the centre shifts by -2, so the box spans x 9.5 to 10.5 and crosses the
  // edge.
  offsetMesh.setMesh(render.addMesh({"Shifted", {Vec3(-2.0f, 0.0f, 0.0f), Vec3(1.0f)}}));
  world.step();
  EXPECT_EQ(watcher(plain).notices, 0);
  EXPECT_EQ(watcher(bigMesh).notices, 1);
  EXPECT_EQ(watcher(scaled).notices, 1);
  EXPECT_EQ(watcher(offsetMesh).notices, 1);
}

// The pass keeps a renderer's world box while its pose and its local box stay as they were. A box
// left out of view for some frames, then brought into view by each kind of change, must be seen
// in the very next pass. At z = 10 the view reaches x = 10.26; a 1 m box at x = 12 is outside.
TEST_F(RenderTest, AStillRendererIsSeenAsSoonAsAnyChangeBringsItIntoView) {
  // The change is a plain function pointer, so the lambdas can capture nothing and get the service
  // and the renderer as arguments.
  struct Case {
    const char* name;
    void (*change)(Render&, MeshRenderer&);
  };
  const Case cases[] = {
      {"moved", [](Render&, MeshRenderer& r) { r.object().setPosition({0, 0, 10}); }},
      {"its parent moved", [](Render&, MeshRenderer& r) { r.object().parent()->setPosition({-12, 0, 0}); }},
      {"its grandparent moved",
       [](Render&, MeshRenderer& r) { r.object().parent()->parent()->setPosition({-12, 0, 0}); }},
      {"moved under another parent",
       [](Render&, MeshRenderer& r) {
         SceneObject& other = r.object().world().createObject("Other");
         other.setPosition({-12, 0, 0});
         // With false the local position (12, 0, 10) is kept, so under a parent at x = -12 the box
         // lands at x = 0. Keeping the world position would leave it out of view.
         r.object().setParent(&other, false);
       }},
      {"scaled", [](Render&, MeshRenderer& r) { r.object().setLocalScale({4, 1, 1}); }},
      {"given a bigger mesh",
       [](Render& service, MeshRenderer& r) { r.setMesh(service.addMesh({"Wall", {Vec3(0.0f), Vec3(4.0f, 1.0f, 1.0f)}})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two ancestors at the origin let a case move either one; the renderer's own local position
    // then stays untouched, and only the chain above it changes.
    SceneObject& grandparent = world.createObject("Grandparent");
    SceneObject& parent = world.createObject("Parent", &grandparent);
    MeshRenderer& r = renderer("Box", {12, 0, 10}, &parent);
    // Several frames out of view give the pass time to settle on a kept box, which the change must
    // then make stale.
    world.run(3);
    EXPECT_EQ(watcher(r).notices, 0);
    c.change(render, r);
    // A single step, so a change noticed one pass late fails the case.
    world.step();
    EXPECT_EQ(watcher(r).notices, 1);
    world.destroy(&grandparent);
    // One case moves the renderer under "Other", out of the grandparent's tree, so that tree needs
    // its own destroy. Reading the parent is still valid here because destroyed objects last until
    // the end of the next step.
    if (r.object().parent() != &parent) world.destroy(&r.object().root());
    // Carries out the destruction, so the next case does not start with this one's renderers.
    world.step();
  }
}

TEST_F(RenderTest, SkinnedBoundsFollowTheRootBone) {
  SceneObject& model = world.createObject("Model");
  model.setPosition({0, 0, 10});
  SceneObject& hips = world.createObject("Hips", &model);
  SceneObject& body = world.createObject("Body", &model);
  body.addComponent<Watcher>();
  auto& skin = body.addComponent<eng::SkinnedMeshRenderer>();
  // From here the box is placed by the bone's pose and no longer by that of the body object.
  skin.setRootBone(&hips);
  world.step();
  EXPECT_EQ(watcher(skin).notices, 1);
  hips.setPosition({0, 0, -10});  // the ragdoll fell behind the camera; the object stayed
  world.step();
  // The count stays at 1 although the body itself is still at z = 10, in plain view.
  EXPECT_EQ(watcher(skin).notices, 1);
  world.destroy(&hips);
  world.step();  // the bone goes at the end of this frame
  // The first step still uses the bone behind the camera and gives no notice. Only this second one
  // falls back to the body's pose, which brings the total to 2.
  world.step();
  EXPECT_EQ(skin.rootBone(), nullptr);
  EXPECT_EQ(watcher(skin).notices, 2) << "without a root bone the object's own pose counts";
}

TEST_F(RenderTest, LineIsSeenByItsPointsAndNeedsTwo) {
  SceneObject& o = world.createObject("Aim");
  o.setPosition({0, 0, -50});  // the object itself is behind the camera
  Watcher& w = o.addComponent<Watcher>();
  auto& line = o.addComponent<eng::LineRenderer>();
  // The points are in world space at first, so the line lies ahead of the camera wherever its
  // object is.
  line.setPositions({{0, 0, 10}});
  world.step();
  EXPECT_EQ(w.notices, 0) << "one point draws nothing";
  line.setPositions({{0, 0, 10}, {0, 0, 20}});
  world.step();
  EXPECT_EQ(w.notices, 1);
  // Added to the object's z of -50 the points end up at -40 and -30, behind the camera, so the
  // count does not rise.
  line.setUseWorldSpace(false);  // now the points are 10 m and 20 m in front of an object behind
  world.step();
  EXPECT_EQ(w.notices, 1);
}

// A behaviour told that it is about to be drawn may make more renderers on its own object.
TEST_F(RenderTest, RendererAddedDuringTheNoticeWaitsForTheNextPass) {
  struct Spawner : eng::Behaviour {
    int notices = 0;
    void onWillRenderObject() override {
      // Spawns on the first notice only; otherwise each pass would add eight more for every notice
      // received.
      if (notices++ == 0)
        for (int i = 0; i < 8; ++i) object().addComponent<eng::SpriteRenderer>();
    }
  };
  SceneObject& o = world.createObject("Spawner");
  o.setPosition({0, 0, 10});
  Spawner& s = o.addComponent<Spawner>();
  o.addComponent<MeshRenderer>();
  world.step();
  // Had the running pass taken up any of the new sprites, the count would already be above 1.
  EXPECT_EQ(s.notices, 1);
  world.step();
  // The second pass finds the mesh renderer and the eight sprites, nine renderers on one object,
  // and each of them gives the behaviour its own notice.
  EXPECT_EQ(s.notices, 1 + 9);
}

TEST_F(RenderTest, MainCameraIsTheFirstEnabledTaggedCameraInHierarchyOrder) {
  EXPECT_EQ(Camera::main(world), &camera);
  SceneObject& rig = world.createObject("Rig");
  SceneObject& later = world.createObject("Later");
  later.setTag("MainCamera");
  Camera& laterCamera = later.addComponent<Camera>();
  // Made last, but before "Later" in hierarchy order.
  SceneObject& onRig = world.createObject("Rig Camera", &rig);
  // Camera creation order is main, Later, Rig Camera, while hierarchy order puts Rig Camera before
  // Later. A lookup by creation order would therefore return laterCamera below.
  onRig.setTag("MainCamera");
  Camera& rigCamera = onRig.addComponent<Camera>();
  EXPECT_EQ(Camera::main(world), &camera);
  cameraObject.setActive(false);
  EXPECT_EQ(Camera::main(world), &rigCamera);
  rigCamera.setEnabled(false);
  EXPECT_EQ(Camera::main(world), &laterCamera);
  later.setTag("Untagged");
  // By now each camera fails for another reason: inactive object, disabled component, wrong tag.
  // With none left the result is null.
  EXPECT_EQ(Camera::main(world), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Materials and meshes

eng::MaterialDef named(std::string name) {
  // Fields other than the name keep their defaults, among them the shader, "Standard".
  eng::MaterialDef d;
  d.name = std::move(name);
  return d;
}

TEST_F(RenderTest, OwnMaterialCopyLeavesTheSharedOneAlone) {
  eng::MaterialDef def = named("Skin");
  def.colors["_Color"] = {1, 0.8f, 0.7f, 1};
  eng::MaterialPtr skin = render.addMaterial(def);
  MeshRenderer& a = renderer("A", {0, 0, 10});
  MeshRenderer& b = renderer("B", {0, 0, 10});
  a.setSharedMaterial(skin);
  b.setSharedMaterial(skin);

  // The first call to material() copies the shared material and puts the copy in the renderer's
  // slot; later calls return that same copy. Reading through sharedMaterial() makes no copy.
  eng::MaterialPtr own = a.material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, skin);
  EXPECT_EQ(own->name(), "Skin (Instance)");
  EXPECT_EQ(own->color(), (eng::Color{1, 0.8f, 0.7f, 1}));
  // Edits the copy only: the shared material and renderer b must keep the old colour.
  own->setColor({1, 0, 0, 1});
  EXPECT_EQ(a.material(), own) << "the copy is made once";
  EXPECT_EQ(a.sharedMaterial(), own) << "the renderer shows its copy";
  EXPECT_EQ(skin->color(), (eng::Color{1, 0.8f, 0.7f, 1}));
  EXPECT_EQ(b.sharedMaterial(), skin);

  // A shared change (the snow shader) reaches everyone still on the shared material.
  skin->setShader("Custom/Snow2");
  skin->setFloat("_Snow", 0.3f);
  EXPECT_EQ(b.sharedMaterial()->shader(), "Custom/Snow2");
  EXPECT_EQ(own->shader(), "Standard");

  // Given the shared one back, the renderer copies afresh next time.
  a.setSharedMaterial(skin);
  EXPECT_NE(a.material(), own);
}

TEST_F(RenderTest, MaterialWithoutSlotsIsNullAndLoggedOnce) {
  MeshRenderer& r = renderer("Bare", {0, 0, 10});
  EXPECT_EQ(r.material(), nullptr);
  EXPECT_EQ(r.material(), nullptr);
  EXPECT_TRUE(r.materials().empty());
  int lines = 0;
  // The comparison adds 1 for each log line holding the object's path. Two calls to material() and
  // one to materials() may leave a single line between them.
  for (const std::string& l : log.lines()) lines += l.find("/Bare") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(RenderTest, UnsetPropertiesReadTheirDefaults) {
  eng::Material m;
  EXPECT_EQ(m.color(), eng::kWhite);
  EXPECT_EQ(m.getColor("_EmissionColor"), eng::kClear);
  EXPECT_EQ(m.getFloat("_Snow"), 0.0f);
  EXPECT_FALSE(m.hasProperty("_Snow"));
  // Storing the default value still counts as setting the property: getFloat reads 0 before and
  // after, and only hasProperty tells the two apart.
  m.setFloat("_Snow", 0.0f);
  EXPECT_TRUE(m.hasProperty("_Snow"));
}

// The level-of-detail swap: a new shared mesh, a copied and edited material list, fewer bones.
TEST_F(RenderTest, SkinnedSharedMeshAndMaterialSwapIsSeenByReaders) {
  eng::MeshPtr full = render.addMesh({"f02_h_Merged", {Vec3(0, 0.8f, 0), Vec3(0.6f, 1.6f, 0.4f)}});
  eng::MeshPtr reduced = render.addMesh({"LODMESH_L", {Vec3(0, 0.8f, 0), Vec3(0.5f, 1.6f, 0.3f)}});
  eng::MaterialPtr costume = render.addMaterial(named("costume1"));
  eng::MaterialPtr face = render.addMaterial(named("face0"));
  eng::MaterialPtr lodFace = render.addMaterial(named("LODFaceMat"));
  SceneObject& body = world.createObject("Body");
  auto& skin = body.addComponent<eng::SkinnedMeshRenderer>();
  skin.setSharedMesh(full);
  skin.setSharedMaterials({costume, face});
  skin.setQuality(eng::SkinQuality::Bone2);
  // The same component reached by lookup, as other code would find it, so the checks below read
  // the state that the setters left behind.
  const eng::SkinnedMeshRenderer& reader = *body.getComponent<eng::SkinnedMeshRenderer>();

  skin.setSharedMesh(reduced);
  // A copy of the list: editing its entries does not touch the renderer until setSharedMaterials
  // hands it back.
  std::vector<eng::MaterialPtr> list = skin.sharedMaterials();
  list[0] = lodFace;
  list[1] = costume;
  skin.setQuality(eng::SkinQuality::Bone1);
  skin.setSharedMaterials(list);

  EXPECT_EQ(reader.sharedMesh(), reduced);
  EXPECT_EQ(reader.sharedMesh()->name, "LODMESH_L");
  ASSERT_EQ(reader.sharedMaterials().size(), 2u);
  EXPECT_EQ(reader.sharedMaterials()[0], lodFace);
  EXPECT_EQ(reader.sharedMaterials()[1], costume);
  EXPECT_EQ(reader.quality(), eng::SkinQuality::Bone1);
  // The width is the reduced mesh's 0.5, not the 0.6 of the full one, so the bounds follow the
  // mesh now set.
  EXPECT_NEAR(reader.bounds().size.x, 0.5f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Particle systems

TEST_F(RenderTest, ParticleSystemThatDoesNotLoopEndsAfterItsDuration) {
  auto& burst = world.createObject("Explosion").addComponent<eng::ParticleSystem>();
  burst.setLoop(false);
  burst.setDuration(0.5f);
  burst.play();
  // 29/60 s is 0.483, just short of the 0.5 s duration; two more frames make 0.517. Stopping at 30
  // frames would land on the boundary itself, where rounding could decide the result.
  world.run(29);  // 29/60 s
  EXPECT_TRUE(burst.isPlaying());
  world.run(2);
  EXPECT_FALSE(burst.isPlaying());
  EXPECT_FALSE(burst.isEmitting());
  // Playing after the end starts over: time returns to 0 and the play count goes up.
  burst.play();
  EXPECT_TRUE(burst.isPlaying());
  EXPECT_EQ(burst.time(), 0.0f);
  EXPECT_EQ(burst.playCount(), 2);
}

TEST_F(RenderTest, LoopingParticleSystemPlaysUntilStoppedAndPausesWhileInactive) {
  // Loop is not set here, so the test relies on looping being the default.
  auto& rain = world.createObject("RainInner").addComponent<eng::ParticleSystem>();
  rain.setDuration(1.0f);
  rain.play();
  rain.play();  // already playing: carries on
  world.run(90);
  EXPECT_TRUE(rain.isPlaying());
  EXPECT_EQ(rain.playCount(), 1);
  // 90 frames are 1.5 s, which wraps at the 1 s duration to 0.5. The tolerance allows for rounding
  // summed over the frames.
  EXPECT_NEAR(rain.time(), 0.5f, 1e-3f);
  rain.object().setActive(false);
  // Half a second on an inactive object must leave the clock where it was.
  world.run(30);
  EXPECT_NEAR(rain.time(), 0.5f, 1e-3f);
  // Turning emission off does not stop the system: it goes on playing without emitting until
  // stop().
  rain.setEmissionEnabled(false);
  EXPECT_TRUE(rain.isPlaying());
  EXPECT_FALSE(rain.isEmitting());
  rain.stop();
  EXPECT_FALSE(rain.isPlaying());
}

// ---------------------------------------------------------------------------------------------
// Asset files and scene files

struct RenderFilesTest : ::testing::Test {
  // The process id keeps test programs running side by side apart. Tests within one process reuse
  // the path one after another, which is why TearDown has to empty it.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("render_test_" + std::to_string(::getpid()));
  eng::LogCapture log;

  void SetUp() override {
    // The asset files go into this subdirectory, and a file stream does not create missing
    // directories, so it must exist before write() is used.
    std::filesystem::create_directories(dir / "render");
    // Makes component types such as "MeshRenderer" known to the scene loader. It runs before each
    // test of the fixture, so registering again must do no harm.
    eng::registerRenderComponents();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // loader opens the file. A failed write is not reported here.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  eng::WorldDef def() const {
    eng::WorldDef d;
    // Asset files are looked for below this root, in its render directory.
    d.assetRoot = dir;
    return d;
  }
};

TEST_F(RenderFilesTest, AssetsFromSeveralFilesAndASceneThatUsesThem) {
  // The shader is listed in one file and used by a material in the other, so references have to
  // resolve across files.
  write("render/a_shaders.json", R"({"shaders": ["Custom/Snow2"]})");
  write("render/b_school.json", R"({
    // materials may use shaders of any file
    "meshes": [{"name": "desk01", "center": [0, 0.4, 0], "size": [1.2, 0.8, 0.6]}],
    "materials": [{"name": "Wood", "shader": "Custom/Snow2", "colors": {"_Color": [0.6, 0.4, 0.2]},
                   "floats": {"_Snow": 0.25}}],
    "sprites": [{"name": "fukidasi", "size": [2, 1]}]})");
  write("scene.json", R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [
      {"type": "Camera", "fieldOfView": 40, "nearClipPlane": 0.1, "farClipPlane": 200, "cullingMask": ["Default"]}]},
    {"name": "Desk", "position": [0, 0, 5], "components": [
      {"type": "MeshRenderer", "mesh": "desk01", "materials": ["Wood"]}]},
    {"name": "Balloon", "position": [0, 1, 5], "components": [
      {"type": "SpriteRenderer", "sprite": "fukidasi", "color": [1, 1, 1, 0.5]},
      {"type": "TextMesh", "text": "hello", "anchor": "MiddleCenter", "fontSize": 40}]},
    {"name": "Sun", "components": [{"type": "Light", "lightType": "Directional", "shadows": "Hard"}]},
    {"name": "Heart", "components": [{"type": "ParticleSystem", "loop": false, "duration": 1}]},
    {"name": "Quiet", "components": [{"type": "ParticleSystem", "playOnAwake": false}]}]})");
  eng::World world(def());
  eng::loadScene(world, dir / "scene.json");
  Render& render = world.service<Render>();
  Camera* cam = Camera::main(world);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->fieldOfView(), 40.0f);
  // "Default" is layer 0, so the mask made from that one name is 1 << 0 = 1.
  EXPECT_EQ(cam->cullingMask(), 1u);
  auto* desk = world.find("/Desk")->getComponent<MeshRenderer>();
  ASSERT_NE(desk->mesh(), nullptr);
  EXPECT_EQ(desk->mesh()->bounds.size, Vec3(1.2f, 0.8f, 0.6f));
  ASSERT_EQ(desk->sharedMaterials().size(), 1u);
  EXPECT_EQ(desk->sharedMaterial(), render.material("Wood")) << "scene and code share the one asset";
  EXPECT_EQ(desk->sharedMaterial()->getFloat("_Snow"), 0.25f);
  // The file gives three numbers for the colour; the missing alpha becomes 1.
  EXPECT_EQ(desk->sharedMaterial()->color(), (eng::Color{0.6f, 0.4f, 0.2f, 1.0f}));
  EXPECT_EQ(world.find("/Balloon")->getComponent<eng::TextMesh>()->text(), "hello");
  // Read before any step: playing on awake is the default and has already happened when loadScene
  // returns. Quiet turns it off.
  EXPECT_TRUE(world.find("/Heart")->getComponent<eng::ParticleSystem>()->isPlaying());
  EXPECT_FALSE(world.find("/Quiet")->getComponent<eng::ParticleSystem>()->isPlaying());
  EXPECT_NE(render.findShader("Custom/Snow2"), nullptr);
  EXPECT_EQ(render.findShader("Custom/Snow3"), nullptr);
  world.step();
  EXPECT_TRUE(desk->isVisible());
  // The three are the desk's mesh and the two on Balloon, its sprite and its text, each counted by
  // itself. The light and the particle systems add nothing.
  EXPECT_EQ(render.visibleCount(), 3);
}

// The two texts become a.json and b.json, and each string in expected must occur somewhere in the
// one error message. Matching parts leaves the wording between them free to change.
struct BrokenAssetCase {
  const char* label;
  const char* fileA;
  const char* fileB;
  std::vector<std::string> expected;
};

class BrokenAssetTest : public RenderFilesTest, public ::testing::WithParamInterface<BrokenAssetCase> {};

TEST_P(BrokenAssetTest, FailsNamingFileAndEntry) {
  const BrokenAssetCase& c = GetParam();
  write("render/a.json", c.fileA);
  write("render/b.json", c.fileB);
  eng::World world(def());
  try {
    world.service<Render>().loadAssets();
    // Reached only if loading succeeds. Just SceneLoadError is caught below, so an exception of
    // another type fails the test as well.
    FAIL() << "no error for " << c.label;
  } catch (const eng::SceneLoadError& e) {
    const std::string message = e.what();
    for (const std::string& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

// Entry numbers in the messages count from 0, so the second mesh of b.json is meshes[1]. In the
// texture coordinate case six vertex numbers make 2 vertices, while two uv numbers make only 1
// pair. Where one file is enough to cause the error, the other is an empty object.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenAssetTest,
    ::testing::Values(
        BrokenAssetCase{"name twice across files", R"({"meshes": [{"name": "desk"}]})",
                        R"({"meshes": [{"name": "chair"}, {"name": "desk"}]})",
                        {"b.json: meshes[1] 'desk'", "already defined in", "a.json"}},
        BrokenAssetCase{"unknown shader", R"({"shaders": ["Toon/Face"]})",
                        R"({"materials": [{"name": "Face", "shader": "Toon/Fase"}]})",
                        {"b.json: materials[0] 'Face'", "shader 'Toon/Fase' is not listed"}},
        BrokenAssetCase{"misspelt field", R"({"sprites": [{"name": "mark", "sise": [1, 1]}]})", "{}",
                        {"a.json: sprites[0] 'mark'", "unknown field 'sise'"}},
        BrokenAssetCase{"bad colour", "{}", R"({"materials": [{"name": "M", "colors": {"_Color": [1, 0]}}]})",
                        {"b.json: materials[0] 'M'", "colour '_Color'"}},
        BrokenAssetCase{"unknown section", R"({"animations": []})", "{}", {"a.json", "unknown section 'animations'"}},
        BrokenAssetCase{"not JSON", "{", "{}", {"a.json", "not valid JSON"}},
        BrokenAssetCase{"texture without a size", R"({"textures": [{"name": "skin"}]})", "{}",
                        {"a.json: textures[0] 'skin'", "'size' must be [width, height]"}},
        BrokenAssetCase{"texture coordinates not one pair a vertex",
                        R"({"meshes": [{"name": "quad", "vertices": [0, 0, 0, 1, 0, 0], "uv": [0, 0]}]})", "{}",
                        {"a.json: meshes[0] 'quad'", "'uv' must hold one pair per vertex (2 vertices, 1 pairs)"}},
        BrokenAssetCase{"vertices not in threes", R"({"meshes": [{"name": "quad", "vertices": [0, 0]}]})", "{}",
                        {"a.json: meshes[0] 'quad'", "'vertices' must be a flat array of numbers in groups of 3"}}),
    [](const ::testing::TestParamInfo<BrokenAssetCase>& param) { return "case" + std::to_string(param.index); });

// The scene names one known and one unknown material, and the message must point to the unknown
// one. It gives the full path from the root, since "Desk" alone could fit several objects.
TEST_F(RenderFilesTest, SceneNamingAnUnknownAssetFailsWithTheObjectPath) {
  write("render/a.json", R"({"materials": [{"name": "Wood"}]})");
  write("scene.json", R"({"objects": [{"name": "Room", "children": [
    {"name": "Desk", "components": [{"type": "MeshRenderer", "materials": ["Wood", "Wod"]}]}]}]})");
  eng::World world(def());
  try {
    eng::loadScene(world, dir / "scene.json");
    FAIL() << "no error";
  } catch (const eng::SceneLoadError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("/Room/Desk"), std::string::npos) << message;
    EXPECT_NE(message.find("'Wod'"), std::string::npos) << message;
  }
}

// Unlike a bad name in a scene file, a bad name asked for by code does not throw: the caller gets
// null and has to check for it.
TEST_F(RenderFilesTest, MissingAssetAtRunTimeIsNullAndLoggedOnce) {
  eng::World world(def());
  Render& render = world.service<Render>();
  EXPECT_EQ(render.material("Nowhere"), nullptr);
  EXPECT_EQ(render.material("Nowhere"), nullptr);
  // The find functions are for asking whether an asset exists, so a miss leaves no log line, while
  // material() logs the first miss of a name.
  EXPECT_EQ(render.findMesh("Nothing"), nullptr);
  int lines = 0;
  for (const std::string& l : log.lines()) lines += l.find("'Nowhere'") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_FALSE(log.contains("'Nothing'"));
}

}  // namespace
