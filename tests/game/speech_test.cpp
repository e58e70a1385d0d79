// The speech balloon, the message line, action texts, own sounds and the floating "point" text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/audio/audio.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/world/point.h"

namespace game {
namespace {

// Calls a Character's speech and feedback methods directly and checks what they leave in the
// balloon, the text widgets, the timers and the audio service. The fixture builds a bare world by
// hand with a Main, a camera and four characters, so a test sets inputs such as distCamera and
// talkingNo itself and calls one method at a time. Only the last test runs frames. The cast and
// the flags of Main are static, so the fixture resets them before it builds a cast and again when
// the test ends.
std::filesystem::path assets() { return std::filesystem::path(SCHOOL_ASSET_DIR); }

struct SpeechFixture : ::testing::Test {
  static void SetUpTestSuite() { registerComponents(); }
  // The lambda fills in the definition inside the member initialiser, so the world exists before
  // the constructor body creates objects in it. Members are destroyed after the destructor body,
  // so the world is also still there while the statics are reset.
  eng::World world{[] {
    eng::WorldDef def;
    def.assetRoot = assets();
    def.headless = false;  // the frames take the times the tests give them
    return def;
  }()};
  Main* main = nullptr;
  eng::SceneObject* cam = nullptr;

  SpeechFixture() {
    Main::resetAllStatics();
    Main::resetSceneStatics();
    main = &world.createObject("Main").addComponent<Main>();
    cam = &world.createObject("Camera");
    cam->setTag("MainCamera");
    cam->addComponent<eng::Camera>();
    for (int i = 0; i < 4; ++i) spawn();
  }
  ~SpeechFixture() override {
    Main::resetAllStatics();
    Main::resetSceneStatics();
  }

  // The number of a new character is the cast size before the append, and chIndex is set to the
  // size after it. The anchor is not parented to the character, so it reaches the character only
  // when BaloonUpdate() places it.
  Character& spawn() {
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    auto& c = o.addComponent<Character>();
    Main::appendCharacter(&o, &c);
    main->chIndex = Main::castSize();
    c.main = main;
    c.cameraTransform = cam;
    // The balloon parts a model brings: anchor, balloon with its picture and text.
    auto& anchor = world.createObject("characterUI");
    auto& balloon = world.createObject("FukidasiImage");
    balloon.setParent(&anchor);
    c.Baloon = &anchor;
    c.Fukidasi = &balloon;
    c.FukidasiImage = &balloon.addComponent<eng::SpriteRenderer>();
    c.fukidasi = &balloon.addComponent<eng::TextMesh>();
    auto& head = world.createObject("Head");
    head.setParent(&o);
    // Set after parenting, so 1.6 is an offset from the character and not a place in the world.
    head.setLocalPosition(eng::Vec3(0.0f, 1.6f, 0.0f));
    c.playerHead = &head;
    return c;
  }
  Character& ch(int no) { return *Main::character(no); }
  Character& player() { return ch(Main::playerNo); }
  Character& npc() { return ch(0); }
  // The object's own active flag and the sprite's enabled flag must both be on; either one off
  // counts as hidden.
  bool shown(Character& c) { return c.Fukidasi->activeSelf() && c.FukidasiImage->enabled(); }
  // The index moves on by one with each logged line, so it serves as the number of lines logged
  // for that character.
  int timelineLines(int no) { return main->timeLineIndex[static_cast<size_t>(no)]; }
  void frame(double dt) {
    world.setNextFrameTime(dt);
    world.step();
  }
};

TEST_F(SpeechFixture, BalloonStaysEightSecondsForThePlayerAndSixtyForOthers) {
  player().showTalkText("やあ");
  npc().showTalkText("やあ");
  EXPECT_FLOAT_EQ(player().ballonTalkTimer, 8.0f);
  EXPECT_FLOAT_EQ(npc().ballonTalkTimer, 60.0f);
  EXPECT_TRUE(shown(npc()));
  EXPECT_EQ(npc().fukidasi->text(), "やあ");
}

// Clearing empties the balloon but leaves preTalkText at the last line spoken. The repeat filter
// still knows that line, so saying it again is dropped.
TEST_F(SpeechFixture, ClearedLineSaidAgainShowsNothing) {
  Character& c = npc();
  c.showTalkText("おはよう");
  c.showTalkText("");
  EXPECT_FALSE(shown(c));
  EXPECT_EQ(c.fukidasi->text(), "");
  EXPECT_EQ(c.preTalkText, "おはよう");
  // Zeroed so that a timer restarted by the repeat would show as 60 instead of 0.
  c.ballonTalkTimer = 0.0f;
  c.showTalkText("おはよう");
  EXPECT_FALSE(shown(c));
  EXPECT_EQ(c.fukidasi->text(), "");
  EXPECT_FLOAT_EQ(c.ballonTalkTimer, 0.0f);
}

// A line that has a translation gets past the repeat filter, unlike the untranslated one in the
// test before, so each round of clearing and speaking shows it again. Logging depends on
// talkingNo: with 1 each round adds a timeline entry, and after it goes back to -1 the count stays
// at 3.
TEST_F(SpeechFixture, TranslatedLineShowsAgainAndLogsEachTimeInAConversation) {
  Main::Spanish = true;
  Main::MultiLang["おはよう"] = "Buenos días";
  Character& c = npc();
  c.talkingNo = 1;
  for (int i = 1; i <= 3; ++i) {
    c.showTalkText("");
    c.showTalkText("おはよう");
    EXPECT_TRUE(shown(c));
    EXPECT_EQ(c.fukidasi->text(), "Buenos días");
    EXPECT_EQ(timelineLines(0), i);
  }
  // rfind() with start 0 can match only at the beginning, so 0 means the entry starts with this
  // prefix. What follows the colon is not checked.
  EXPECT_EQ(main->timeLine[0][0].rfind("Buenos días to:", 0), 0u) << main->timeLine[0][0];

  // Out of a conversation nothing is logged; an untranslated repeat is filtered.
  c.talkingNo = -1;
  c.showTalkText("hello");
  c.showTalkText("hello");
  EXPECT_EQ(timelineLines(0), 3);
}

TEST_F(SpeechFixture, BalloonHidesBeyondFifteenMetres) {
  Character& c = npc();
  c.showTalkText("hi");
  struct Case {
    float dist;
    bool visible;
  } cases[] = {{15.0f, true}, {15.01f, false}, {3.0f, true}};
  // The cases share one character and their order matters: 3.0 comes after 15.01 to show that a
  // balloon hidden by distance returns without a new showTalkText() call. The limit itself still
  // shows the balloon.
  for (const Case& k : cases) {
    c.distCamera = k.dist;
    c.BaloonUpdate();
    EXPECT_EQ(shown(c), k.visible) << k.dist;
  }
  // An empty balloon stays hidden even near the camera.
  c.showTalkText("");
  c.BaloonUpdate();
  EXPECT_FALSE(shown(c));
}

// Crouching wins over sitting, as the first case sets both, and the standing offsets depend on
// sex. The 90 degree turn puts forward along the x axis, so an offset applied along world z would
// fail. For the standing male the expected height is 0.5 + 1.95 = 2.45.
TEST_F(SpeechFixture, BalloonAnchorFollowsThePosture) {
  struct Case {
    const char* what;
    bool crouch, seated;
    int sex;
    // up is the final height above the root at the given scaleY; the expected value is not
    // multiplied by the scale.
    float scaleY, up, forward;
  } cases[] = {
      {"crouching", true, true, 1, 1.0f, 1.0f, 0.3f},
      {"seated", false, true, 1, 1.0f, 1.4f, 0.2f},
      {"standing male", false, false, 1, 1.2f, 1.95f, 0.22f},
      {"standing female", false, false, 0, 0.9f, 1.6f, 0.2f},
  };
  Character& c = npc();
  eng::SceneObject& root = c.object();
  root.setPosition(eng::Vec3(2.0f, 0.5f, -1.0f));
  root.setEulerAngles(eng::Vec3(0.0f, 90.0f, 0.0f));
  cam->setPosition(eng::Vec3(2.0f, 1.5f, -10.0f));
  for (const Case& k : cases) {
    c.isCrouch = k.crouch;
    c.isSitdown = k.seated;
    c.sex = k.sex;
    root.setLocalScale(eng::Vec3(1.0f, k.scaleY, 1.0f));
    c.BaloonUpdate();
    const eng::Vec3 want = root.position() + eng::Vec3(0.0f, k.up, 0.0f) + root.forward() * k.forward;
    const eng::Vec3 got = c.Baloon->position();
    EXPECT_NEAR(got.x, want.x, 1e-4f) << k.what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << k.what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << k.what;
    // Its front looks along the line from the camera.
    const eng::Vec3 away = glm::normalize(got - cam->position());
    // The dot product of two unit vectors is the cosine of the angle between them, so 0.9999
    // allows about 0.8 degrees.
    EXPECT_GT(glm::dot(c.Baloon->forward(), away), 0.9999f) << k.what;
  }
}

TEST_F(SpeechFixture, MessageLineAndActionTexts) {
  Character& p = player();
  p.gameMessage = &world.createObject("message").addComponent<eng::Text>();
  p.ActionText = &world.createObject("action").addComponent<eng::Text>();
  p.showMessage("見られた");
  EXPECT_EQ(p.gameMessage->text(), "見られた");
  EXPECT_FLOAT_EQ(p.mesTimer, 5.0f);
  p.showMessage("");
  EXPECT_EQ(p.gameMessage->text(), "");

  // A record without a message line shows nothing and keeps no timer.
  Character& other = npc();
  other.showMessage("again");
  EXPECT_FLOAT_EQ(other.mesTimer, 0.0f);

  // A repeat of the untranslated action text leaves the HUD alone, even after it was edited.
  p.showActionText("Talk");
  // Changed behind the method's back, so a second write of "Talk" would be visible. The filter
  // therefore goes by the last text it was given and not by what the widget holds.
  p.ActionText->setText("changed");
  p.showActionText("Talk");
  EXPECT_EQ(p.ActionText->text(), "changed");
  p.showActionText("");
  EXPECT_EQ(p.ActionText->text(), "");
}

TEST_F(SpeechFixture, StopTalkingEndsOnlyAConversation) {
  Character& c = npc();
  c.showTalkText("ねえ");
  c.stopTalking();  // not in a conversation: the balloon stays
  EXPECT_TRUE(shown(c));
  // Both marks of a conversation are set together, so this test does not tell which of them
  // stopTalking() looks at.
  c.isCommunicate = true;
  c.talkingNo = 1;
  c.stopTalking();
  EXPECT_FALSE(c.isCommunicate);
  EXPECT_EQ(c.talkingNo, -1);
  EXPECT_FALSE(shown(c));
}

// The limit is exclusive: 20.0 is silent and 19.9 plays. The source gets the effect volume even
// from the silent call.
TEST_F(SpeechFixture, PlaySoundOnlyNearTheCameraAtTheEffectVolume) {
  Character& c = npc();
  c.audioSource = &c.object().addComponent<eng::AudioSource>();
  main->env1.vol2 = 0.4f;
  eng::Audio& audio = world.service<eng::Audio>();
  const eng::AudioClip clip = audio.clip("se");
  c.distCamera = 20.0f;
  c.playSound(clip);
  EXPECT_TRUE(audio.played().empty());
  EXPECT_FLOAT_EQ(c.audioSource->volume(), 0.4f);
  c.distCamera = 19.9f;
  c.playSound(clip);
  c.playSound(clip);  // overlaps the first
  // Fatal on purpose, because back() on an empty list in the next check would be undefined.
  ASSERT_EQ(audio.played().size(), 2u);
  EXPECT_FLOAT_EQ(audio.played().back().volume, 0.4f);
}

TEST_F(SpeechFixture, PointTextOnlyNearAndAtMostOncePerCoolDown) {
  Character& c = npc();
  // Looks at root objects only, so a point placed under a parent would not be counted.
  auto points = [&] {
    int n = 0;
    for (eng::SceneObject* o : world.roots())
      if (o->getComponent<point>()) ++n;
    return n;
  };
  c.distCamera = 6.01f;
  c.pointText("+5", eng::kWhite);
  EXPECT_EQ(points(), 0);
  c.distCamera = 6.0f;
  c.pointText("+5", eng::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
  c.pointText("+6", eng::kWhite);  // inside the 0.3 s cool-down
  ASSERT_EQ(points(), 1);
  EXPECT_FLOAT_EQ(c.pointTimer, 0.3f);
  // No frame runs here to count the timer down. Left at 0.3, the cool-down alone would stop "+7"
  // and the missing head would go untested.
  c.pointTimer = 0.0f;
  c.playerHead = nullptr;  // a model without a head: nothing, quietly
  c.pointText("+7", eng::kWhite);
  EXPECT_EQ(points(), 1);
}

TEST_F(SpeechFixture, PointRisesThreeSecondsAndGoesThreeTenthsLater) {
  const eng::Vec3 spot(1.0f, 2.0f, 3.0f);
  eng::SceneObject* o = world.resources().instantiate("point", spot, eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
  ASSERT_NE(o, nullptr);
  point* p = o->getComponent<point>();
  ASSERT_NE(p, nullptr);
  p->text = "+5评价";
  p->col = eng::Vec4(0.0f, 0.0f, 1.0f, 1.0f);
  // The object is destroyed during the test. The Ref then tests false, where the raw pointer would
  // dangle.
  const eng::Ref<eng::SceneObject> text(o);
  // A frame of no length starts the component, which passes text and colour to the mesh, without
  // any rise yet. The start may lie up to 0.1 from the given spot on each axis, so the rise below
  // is measured from start and not from spot.
  frame(0.0);
  const eng::Vec3 start = text->position();
  for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::abs(start[axis] - spot[axis]), 0.1f + 1e-5f);
  const eng::TextMesh* mesh = text->getComponent<eng::TextMesh>();
  EXPECT_EQ(mesh->text(), "+5评价");
  EXPECT_EQ(mesh->color(), eng::Vec4(0.0f, 0.0f, 1.0f, 1.0f));

  // Ten frames of 0.1 s make one second, so the rise is 0.15 per second.
  for (int i = 0; i < 10; ++i) frame(0.1);
  EXPECT_NEAR(text->position().y - start.y, 0.15f, 1e-3f);
  EXPECT_NEAR(text->position().x, start.x, 1e-5f);
  // Facing away from the camera.
  EXPECT_GT(glm::dot(text->forward(), glm::normalize(text->position() - cam->position())), 0.9999f);

  for (int i = 0; i < 21; ++i) frame(0.1);  // 3.1 s: the timer has run out
  ASSERT_TRUE(text);
  frame(0.1);
  frame(0.1);
  ASSERT_TRUE(text) << "gone before 0.3 s had passed";
  // 31 frames made 3.1 s, two more 3.3 s, and these three end at 3.6 s. The removal is bracketed
  // between the last two, which leaves room for rounding in the summed 0.1 steps.
  for (int i = 0; i < 3; ++i) frame(0.1);
  EXPECT_FALSE(text);
}

}  // namespace
}  // namespace game
