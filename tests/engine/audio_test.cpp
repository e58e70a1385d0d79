/*
 * Drives the audio service through a real world, where time passes only when a test steps frames,
 * so each playing length is checked as an exact frame count at 60 frames per second. Most tests
 * share a fixture that makes silent sources, triggers them and then reads two results: whether the
 * source still plays, and the log of play records kept by the service. The last two tests build
 * their own world over a temporary asset folder, because the clip file must exist before the world
 * that reads it.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace {

using eng::AudioSource;
using eng::Vec3;

struct AudioTest : ::testing::Test {
  eng::World world;
  // Members initialise in declaration order, so the world has to stay above this reference.
  eng::Audio& audio = world.service<eng::Audio>();
  eng::LogCapture log;

  // Play-on-awake is switched off so that the play log holds only what a test triggers itself.
  AudioSource& makeSource(const std::string& name, Vec3 at = Vec3{0.0f}) {
    auto& o = world.createObject(name);
    o.setPosition(at);
    auto& s = o.addComponent<AudioSource>();
    s.setPlayOnAwake(false);
    return s;
  }
  // Frames stepped while `s` still plays, up to `limit`.
  int framesPlaying(const AudioSource& s, int limit = 600) {
    // The limit keeps a looping source from hanging the test; reaching it returns the limit
    // itself.
    int n = 0;
    while (n < limit && s.isPlaying()) {
      world.step();
      ++n;
    }
    return n;
  }
};

TEST_F(AudioTest, AClipPlaysForItsLengthOverPitchInFrameTime) {
  struct Case {
    float length;
    float pitch;
    int frames;
  };
  // Frames are length / |pitch| * 60: 1.0 s at pitch 0.5 lasts 2 s, or 120 frames. A negative
  // pitch counts by its magnitude, so 0.25 s at -1 gives 15.
  const Case cases[] = {{0.5f, 1.0f, 30}, {0.5f, 2.0f, 15}, {1.0f, 0.5f, 120}, {0.25f, -1.0f, 15}};
  int n = 0;
  for (const Case& c : cases) {
    AudioSource& s = makeSource("speaker" + std::to_string(n));
    // The increment comes after the source name was built, so source and clip share a number and
    // no case reuses a name.
    s.setClip(audio.addClip("clip" + std::to_string(n++), c.length));
    s.setPitch(c.pitch);
    world.step();
    s.play();
    EXPECT_EQ(framesPlaying(s), c.frames) << c.length << " s at pitch " << c.pitch;
  }
}

TEST_F(AudioTest, APitchChangeKeepsWhatWasPlayed) {
  AudioSource& s = makeSource("engine");
  s.setClip(audio.addClip("se25", 1.0f));
  s.play();
  world.run(30);  // half the clip
  s.setPitch(2.0f);
  // The remaining 0.5 s at double pitch takes 0.25 s, hence 15 frames; restarting the clip would
  // give 30.
  EXPECT_EQ(framesPlaying(s), 15);
}

TEST_F(AudioTest, ALoopPlaysUntilStopped) {
  AudioSource& s = makeSource("footsteps");
  s.setClip(audio.addClip("se31", 0.4f));
  s.setLoop(true);
  s.play();
  // 200 frames are about 3.3 s, more than eight passes of the 0.4 s clip.
  world.run(200);
  EXPECT_TRUE(s.isPlaying());
  s.stop();
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndAreLoggedWithTheirPlace) {
  AudioSource& s = makeSource("camera", {1, 2, 3});
  s.setVolume(0.5f);
  world.run(3);
  s.playOneShot(audio.addClip("se22", 0.5f));
  world.step();
  s.playOneShot(audio.addClip("se27", 0.2f), 0.5f);
  s.playOneShot(audio.clip("se22"));  // the same clip again, over the first

  ASSERT_EQ(audio.played().size(), 3u);
  const eng::AudioPlayRecord& second = audio.played()[1];
  EXPECT_EQ(second.clip, "se27");
  EXPECT_EQ(second.source, "/camera");
  EXPECT_EQ(second.position, Vec3(1, 2, 3));
  // Three frames from the run plus one step; the first shot was logged at frame 3.
  EXPECT_EQ(second.frame, 4u);
  EXPECT_TRUE(second.oneShot);
  // The source's volume times the shot's own scale: 0.5 * 0.5.
  EXPECT_FLOAT_EQ(second.volume, 0.25f);
  EXPECT_EQ(audio.played()[0].frame, 3u);

  // The last one started a frame after the first: it sounds a frame longer.
  EXPECT_EQ(framesPlaying(s), 30);
  audio.clearPlayed();
  EXPECT_TRUE(audio.played().empty());
}

TEST_F(AudioTest, PlayReplacesTheClipButNotTheOneShotsAndStopEndsBoth) {
  AudioSource& s = makeSource("main");
  s.setClip(audio.addClip("se19", 0.1f));
  s.playOneShot(audio.addClip("se20", 2.0f));
  s.play();
  // Ten frames outlast the 0.1 s clip (6 frames) but not the 2 s one-shot (120 frames).
  world.run(10);
  EXPECT_TRUE(s.isPlaying());  // the one-shot goes on after the clip ended
  s.stop();
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, ClipAtPointIsLoggedWithoutASource) {
  world.step();
  AudioSource::playClipAtPoint(audio.clip("se6"), {4, 0, -2}, 0.7f);
  ASSERT_EQ(audio.played().size(), 1u);
  EXPECT_EQ(audio.played()[0].source, "");
  EXPECT_EQ(audio.played()[0].position, Vec3(4, 0, -2));
  EXPECT_TRUE(audio.played()[0].oneShot);
  EXPECT_FLOAT_EQ(audio.clip("se6").length(), 1.0f);  // no clips.json: the default length
}

TEST_F(AudioTest, ASwitchedOffSourcePlaysNothingAndSaysSoOnce) {
  AudioSource& s = makeSource("muted");
  s.setClip(audio.clip("se1"));
  s.setEnabled(false);
  s.play();
  s.play();
  s.playOneShot(audio.clip("se1"));
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(audio.played().empty());
  int lines = 0;
  // Each comparison adds 0 or 1, so this counts the log lines that mention the source's path.
  for (const std::string& l : log.lines()) lines += l.find("/muted") != std::string::npos;
  EXPECT_EQ(lines, 2);  // once for play, once for playOneShot
}

TEST_F(AudioTest, TheListenerIsTheFirstLiveOne) {
  EXPECT_EQ(audio.listener(), nullptr);
  auto& cam = world.createObject("Main Camera");
  cam.setPosition({0, 10, 0});
  auto& first = cam.addComponent<eng::AudioListener>();
  world.createObject("Other").addComponent<eng::AudioListener>();
  world.step();
  EXPECT_EQ(audio.listener(), &first);
  EXPECT_EQ(audio.listenerPosition(), Vec3(0, 10, 0));
  cam.setActive(false);
  // Checks only that the inactive listener is passed over, not which one replaces it.
  EXPECT_NE(audio.listener(), &first);
}

// A world of its own over an asset folder written by the test.
struct AudioFilesTest : ::testing::Test {
  // The process id keeps test processes running at the same time out of each other's folders.
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("school_audio_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(root / "audio"); }
  void TearDown() override { std::filesystem::remove_all(root); }
  // The temporary stream closes at the end of the statement, so the text is on disk when this
  // returns.
  void writeClips(const std::string& text) { std::ofstream(root / "audio" / "clips.json") << text; }
  eng::WorldDef def() const {
    eng::WorldDef d;
    d.assetRoot = root;
    return d;
  }
};

TEST_F(AudioFilesTest, LengthsComeFromClipsJsonAndSourcesFromScenes) {
  writeClips(R"({"se20": 12.5, /* game over */ "se22": 0.25})");
  eng::World world(def());
  eng::registerAudioComponents();
  eng::Audio& audio = world.service<eng::Audio>();
  EXPECT_FLOAT_EQ(audio.clip("se20").length(), 12.5f);
  EXPECT_FLOAT_EQ(audio.clip("other").length(), 1.0f);

  world.resources().add("Speaker", R"({"name": "Speaker", "position": [0, 1, 0],
    "components": [{"type": "AudioSource", "clip": "se22", "volume": 0.5, "playOnAwake": true}]})");
  eng::SceneObject* sp = world.resources().instantiate("Speaker");
  ASSERT_NE(sp, nullptr);
  world.step();  // starts: plays on awake
  ASSERT_EQ(audio.played().size(), 1u);
  EXPECT_EQ(audio.played()[0].clip, "se22");
  EXPECT_EQ(audio.played()[0].source, "/Speaker(Clone)");
  EXPECT_FALSE(audio.played()[0].oneShot);
  EXPECT_TRUE(sp->getComponent<AudioSource>()->isPlaying());
  // The clip's 0.25 s from the file make 15 frames; the default length of 1 s would still be
  // playing.
  world.run(15);
  EXPECT_FALSE(sp->getComponent<AudioSource>()->isPlaying());
}

TEST_F(AudioFilesTest, ABadLengthNamesTheFileAndTheClip) {
  writeClips(R"({"se20": "long"})");
  eng::World world(def());
  try {
    // Creating the service and looking up the clip both sit inside the try, so the error may come
    // from either.
    world.service<eng::Audio>().clip("se20");
    ADD_FAILURE() << "accepted a bad clips.json";
  } catch (const eng::SceneLoadError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("clips.json"), std::string::npos) << what;
    EXPECT_NE(what.find("'se20'"), std::string::npos) << what;
  }
}

}  // namespace
