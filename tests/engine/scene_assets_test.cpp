// The engine's facilities for the test scenes: blend-shape weights, editable meshes, textures and
// their packing, the navigation ray and the full-screen resolution request.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace eng {
namespace {

TEST(BlendShapes, TheMeshGivesTheCountAndIndicesOutsideItAreRefused) {
  LogCapture log;
  World world;
  Mesh m;
  m.name = "face";
  m.blendShapeCount = 4;
  SkinnedMeshRenderer& r = world.createObject("Face").addComponent<SkinnedMeshRenderer>();
  // Without a mesh there are no shapes.
  EXPECT_EQ(r.blendShapeCount(), 0);
  r.setSharedMesh(world.service<Render>().addMesh(m));
  ASSERT_EQ(r.blendShapeCount(), 4);
  r.setBlendShapeWeight(3, 80.0f);
  // Valid indices run from 0 to 3, so 4 and -1 are both refused and must not grow the weight list.
  r.setBlendShapeWeight(4, 10.0f);
  r.setBlendShapeWeight(-1, 10.0f);
  EXPECT_EQ(r.blendShapeWeights(), (std::vector<float>{0, 0, 0, 80}));
  // Reading outside the range answers 0 instead of failing.
  EXPECT_EQ(r.getBlendShapeWeight(9), 0.0f);
  EXPECT_TRUE(log.contains("'/Face': setBlendShapeWeight(4) but its mesh has 4 blend shapes"));
  // A mesh with fewer shapes keeps the weights it shares.
  m.name = "small";
  m.blendShapeCount = 2;
  // The weights are now 0, 5, 0, 80; the two-shape mesh set next keeps the first two and drops the
  // 80.
  r.setBlendShapeWeight(1, 5.0f);
  r.setSharedMesh(std::make_shared<const Mesh>(m));
  EXPECT_EQ(r.blendShapeWeights(), (std::vector<float>{0, 5}));
}

TEST(Textures, PackInRowsWithPaddingAndLeaveOutWhatDoesNotFit) {
  LogCapture log;
  const Texture2D a("a", 6, 4, Color(1, 0, 0, 1)), b("b", 3, 2, Color(0, 1, 0, 1)), c("c", 5, 5, Color(0, 0, 1, 1)),
      big("big", 20, 2, kWhite);
  Texture2D atlas("atlas", 16, 16, kWhite);
  // Results come back in input order with one entry per input. A null texture or one that does not
  // fit leaves an empty entry, so indices still match the caller's list.
  const auto rects = atlas.pack({&a, &big, &b, nullptr, &c}, 2);
  ASSERT_EQ(rects.size(), 5u);
  EXPECT_EQ(rects[0], (TextureRect{0, 0, 6 / 16.0f, 4 / 16.0f}));
  EXPECT_FALSE(rects[1].has_value());
  EXPECT_TRUE(log.contains("'big' (20 x 2) does not fit"));
  // Starts at x = 8: the 6 pixels of the first texture plus 2 of padding.
  EXPECT_EQ(rects[2], (TextureRect{8 / 16.0f, 0, 3 / 16.0f, 2 / 16.0f}));
  EXPECT_FALSE(rects[3].has_value());
  // 8 + 3 + 2 + 5 > 16: a new row above the tallest of the first (4 pixels) and the padding.
  EXPECT_EQ(rects[4], (TextureRect{0, 6 / 16.0f, 5 / 16.0f, 5 / 16.0f}));
  // The far corner of the 6 x 4 texture, which shows that it was copied in full.
  EXPECT_EQ(atlas.getPixel(5, 3), Color(1, 0, 0, 1));
  EXPECT_EQ(atlas.getPixel(7, 0), kClear);  // padding is cleared
  EXPECT_EQ(atlas.getPixel(10, 1), Color(0, 1, 0, 1));
  // The far corner of the 5 x 5 texture, whose rows run from 6 to 10.
  EXPECT_EQ(atlas.getPixel(4, 10), Color(0, 0, 1, 1));
  // Column 16 is one past the last, and reading there gives clear.
  EXPECT_EQ(atlas.getPixel(16, 0), kClear);
}

TEST(NavigationRay, IsBlockedByAnEdgeOfTheMeshAndClearAcrossIt) {
  LogCapture log;
  World world;
  NavGeometry g;
  // A floor 10 m square with a 2 m square hole in the middle.
  const auto quad = [&g](float x0, float z0, float x1, float z1) {
    g.addTriangle({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1});
    g.addTriangle({x0, 0, z0}, {x1, 0, z1}, {x1, 0, z0});
  };
  // Four strips surround the square from -1 to 1 on both axes and leave it open.
  quad(-5, -5, 5, -1);
  quad(-5, 1, 5, 5);
  quad(-5, -1, -1, 1);
  quad(1, -1, 5, 1);
  NavBuildDef def;
  def.settings.threads = 1;
  ASSERT_TRUE(world.service<Navigation>().build(g, def).ok());
  const Navigation& nav = world.service<Navigation>();
  struct Case {
    Vec3 from, to;
    bool blocked;
  };
  for (const Case& c : {Case{{-4, 0, -3}, {4, 0, -3}, false}, Case{{-4, 0, 0}, {4, 0, 0}, true},
                        Case{{0, 0, -4}, {0, 0, 4}, true}, Case{{-4, 0, 3}, {-2, 0, 3}, false}}) {
    SCOPED_TRACE(c.to.x);
    const NavRayHit hit = nav.raycast(c.from, c.to);
    ASSERT_TRUE(hit.found());
    EXPECT_EQ(hit.blocked, c.blocked);
    // A blocked ray stops at the edge of the hole, short of its target; a clear one ends exactly
    // on the target.
    if (c.blocked)
      EXPECT_LT(glm::distance(hit.position, c.from), glm::distance(c.to, c.from));
    else
      EXPECT_EQ(hit.position, c.to);
  }
  // A start far off the mesh gives no hit at all, which is a different answer from a blocked ray.
  EXPECT_FALSE(nav.raycast({40, 0, 40}, {0, 0, 0}).found());
}

TEST(Resolution, ARequestWithTheFullScreenFlagRecordsIt) {
  LogCapture log;
  World world;
  Render& r = world.service<Render>();
  EXPECT_FALSE(r.fullScreen());
  r.setResolution(800, 450, true);
  EXPECT_EQ(r.resolutionWidth(), 800);
  EXPECT_TRUE(r.fullScreen());
  // Leaving out the third argument keeps the full-screen state as it was.
  r.setResolution(640, 360);
  EXPECT_TRUE(r.fullScreen());
  // A width of 0 refuses the request as a whole, so the false flag is not applied either.
  r.setResolution(0, 360, false);
  EXPECT_EQ(r.resolutionWidth(), 640);
  EXPECT_TRUE(r.fullScreen());
}

}  // namespace
}  // namespace eng
