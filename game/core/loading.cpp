// The staged loading of the cast while the title menu shows: one student per frame, then the
// staff, the extras and everybody's set-up in one frame, and the end of loading.
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/records.h"
#include "game/ads/receiver.h"

namespace game {

namespace {

// Characters, not bytes: a name typed on a phone may hold any letters.
size_t codePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

// A spawn may create nothing (the scene's xl limit, a missing model); nothing may then read
// number chIndex - 1 as the new character, since that is the one before.
bool created(Main& m, int before, const char* what) {
  if (m.chIndex > before) return true;
  eng::logError("end of loading: %s created no character %d; the cast after it is numbered on from there", what,
                before);
  return false;
}

}  // namespace

void Main::loadingStep() {
  if (chIndex < TeacherStartNo) {
    const int before = chIndex;
    spawn(0);
    if (chIndex > before) {
      loadingStall_ = 0;
      return;
    }
    // The step repeats every frame until the spawn succeeds; a stall is said once when it
    // begins and once more when it has lasted long enough to be no passing hiccup.
    ++loadingStall_;
    if (loadingStall_ == 1)
      eng::logWarning("loading: student %d was not created; trying again every frame", before);
    if (loadingStall_ == loadingStallReportFrames)
      eng::logError("loading stalled: student %d still not created after %d frames (Main.xl %d must be at most 19, "
                    "and the student models must exist)",
                    before, loadingStall_, xl);
    return;
  }
  if (chIndex > TeacherStartNo) {
    // Only a creation outside loading gets here; the end of loading never runs then.
    if (++loadingStall_ == loadingStallReportFrames)
      eng::logError("loading stalled: %d characters exist before the end of loading, which expects %d",
                    chIndex, TeacherStartNo);
    return;
  }
  endOfLoading();
}

void Main::endOfLoading() {
  eng::World& w = world();

  // Staff and extras, numbered on from 48.
  auto make = [this](int type, bool named) {
    const int before = chIndex;
    if (named)
      spawn(type);
    else
      spawnNoRandom(type);
    const std::string what = (named ? "spawn(" : "spawnNoRandom(") + std::to_string(type) + ")";
    created(*this, before, what.c_str());
  };
  for (int k = 0; k < classMax; ++k) make(1, true);
  make(2, true);
  make(3, false);
  make(4, false);
  make(40, true);
  make(41, true);
  make(47, true);
  make(47, true);
  if (!(iOS && env1.playCount < 10))
    for (int k = 0; k < polMaxSetting(); ++k) make(45, true);

  setCharaStatus();

  // The closed content switch hides everybody but the player. Not now: characters made in
  // this frame have not run their own start yet, and an inactive one would never run it; the
  // set-up below also reaches into their models. The first frame of the game loop hides them.
  hideCastPending_ = true;
  // Their models are bound in the next frame too, once their start has run, and before the
  // phase of that frame sends the school to its morning: the binding puts a character into free
  // time, which must not undo the phase's state.
  bindCastPending_ = true;

  setFixedHair();
  setupCastPass();
  setClubOffices();
  setClubLeaders();

  if (eng::SceneObject* p = characterObject(playerNo)) p->setEulerAngles(eng::Vec3(0.0f, -100.0f, 0.0f));
  BGMmode = 0;
  playBGM(se19);

  // From here on draws differ between games.
  w.random().setSeed(static_cast<uint32_t>(w.time().wallClock().millisecond));
  appTime = 0.0f;

  setStartNeeds();
  spawnFish();

  // The share identity. It comes from the system's entropy rather than the game's generator,
  // which has just been seeded with one of only 1000 values: installs would share identities.
  if (codePoints(env1.uniqueStr) <= 2) {
    env1.uniqueStr = newUniqueStr();
    envSave();
  }

  loadComplete = true;
}

void Main::bindLoadedCast() {
  bindCastPending_ = false;
  for (int no = 0; no < castSize(); ++no) {
    Character* c = character(no);
    if (!c || c->playerHipmaster) continue;
    c->setupNPC(no, !c->freeze && !c->sleep && !c->isDead);
  }
}

void Main::hideCastWhileShielded() {
  hideCastPending_ = false;
  if (!Receiver::IsShielded) return;
  for (int no = 0; no < castSize(); ++no)
    if (no != playerNo)
      if (eng::SceneObject* o = characterObject(no)) o->setActive(false);
}

}  // namespace game
