// The talk window and the message window of the player's chain on a hand-built cast whose own
// frames are off: the player (2) talks with student 3, the clerk 4 or the teacher 5; the buttons
// come from a pad the test holds and the window's draws from the rolls each test gives. Last, the
// message window on the loaded school as `school run --script` drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/physics/character_controller.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/combat/explosives.h"
#include "game/core/main.h"
#include "game/core/number_text.h"
#include "game/player/context_chain.h"
#include "game/player/talk_window.h"
#include "game/world/item_records.h"
#include "game/world/point.h"
#include "tests/game/live_world_fixture.h"
#include "tests/game/loaded_school_fixture.h"
#include "tests/game/pad_buttons.h"

namespace game::testing {
namespace {

using Context = Character::Context;
using st = Character::st;


// Indexes into the cast, counted from 0. The prompts show the number plus one, so student 3 is
// printed as "#4" and clerk 4 as "#5". The constructor gives the clerk type 2 and the teacher type
// 1.
constexpr int kStudent = 3, kClerk = 4, kTeacher = 5;

// A test usually goes talkWith(), then hold() or opinions(), then press(), and reads the fields
// afterwards. Because hud() disables the characters, a context runs just when a test calls it, so
// one press() stands for one frame of the window. Loops over cases share one fixture, so a row has
// to reset whatever the row before it changed and its own checks depend on.
struct TalkWindow : LiveWorldFixture {
  // Borrowed: the input service owns the source through the unique_ptr it was given, and this
  // pointer stays good as long as that source is not replaced.
  PadSource* pad = nullptr;
  Character* player = nullptr;
  eng::Image* panel = nullptr;
  // Answers for the coming draws, taken from the front. When the list runs dry a draw returns its
  // lower bound, so a test that does not care about the roll can leave it empty.
  std::deque<int> rolls;
  std::vector<std::pair<int, int>> asked;  // the bounds of every draw, a <= r < b

  // The order matters: the raw pad pointer is taken before the unique_ptr is moved away, and
  // player is set before hud(), which dereferences it.
  TalkWindow() : LiveWorldFixture(7) {
    auto source = std::make_unique<PadSource>();
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));
    // The player stands at the origin and the others in a row 20 away, student 3 for example at x
    // = 12. Numbers 3, 4 and 5 are brought close below; the remaining two stay far off.
    for (int no = 0; no < 6; ++no) person(no == Main::playerNo ? eng::Vec3(0.0f) : eng::Vec3(4.0f * no, 0.0f, 20.0f));
    frame();
    player = Main::character(Main::playerNo);
    Main::character(kClerk)->type = 2;
    Main::character(kTeacher)->type = 1;
    // The three partners share one spot 0.8 in front of the player. That is fine for the talk
    // tests, since talkWith() picks the partner by number and not by place.
    for (int no : {kStudent, kClerk, kTeacher}) Main::character(no)->object().setPosition(eng::Vec3(0.0f, 0.0f, 0.8f));
    hud();
    // The bounds are recorded before the answer is chosen, so asked also lists draws that found no
    // roll. A roll is handed back unchecked; a test must keep it within a <= r < b itself.
    talk::draw = [this](int a, int b) {
      asked.emplace_back(a, b);
      if (rolls.empty()) return a;
      const int r = rolls.front();
      rolls.pop_front();
      return r;
    };
  }
  // The draw hook and the language flags are static and outlive the fixture. The hook captures
  // this, so leaving it set would let a later draw call into a destroyed object, and a leftover
  // flag would change the prompts of the next test.
  ~TalkWindow() override {
    talk::draw = nullptr;
    Main::English = Main::Spanish = false;
  }

  // The cast size before the member is added is the number the new member will get. That is how
  // the player, and nobody else, receives a CharacterController here.
  Character& person(eng::Vec3 at) {
    eng::SceneObject& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    if (Main::castSize() == Main::playerNo) o.addComponent<eng::CharacterController>();
    return castMember(o);
  }
  // Fills in by hand the links and fields the windows read, for everyone in the cast at this
  // moment. A character added later gets none of this and has to be wired by its test. The objects
  // of the player's screen come last.
  void hud() {
    for (int i = 0; i < Main::castSize(); ++i) {
      Character& c = *Main::character(i);
      c.setEnabled(false);
      eng::SceneObject& o = c.object();
      c.anim = o.getComponent<eng::Animator>();
      c.playerHead = o.find("Head");
      c.playerTorso = o.find("Torso");
      c.playerRightHand = o.find("RightHand");
      // 0 is a valid cast number, so "nobody" has to be -1; a zero here would make character 0 the
      // lover or talk partner of everyone.
      c.lover = c.LoveMaxNo = c.isDrag2 = c.isStraddle = c.talkingNo = c.informationNo = -1;
      c.lastCommunicateNo = -1;
      // Sized by maxPlayer and not by the size of the cast, so a character numbered maxPlayer or
      // higher has no entry in anybody's opinions.
      c.reputation.assign(Main::maxPlayer, 0.0f);
      c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
      c.state = st::freetime;
      c.distCamera = 1.0f;
    }
    Character& p = *player;
    p.ActionText1 = &world.createObject("ActionText (1)").addComponent<eng::Text>();
    p.Text = &world.createObject("Text").addComponent<eng::Text>();
    p.gameMessage = &world.createObject("gameMessage").addComponent<eng::Text>();
    panel = &world.createObject("Panel").addComponent<eng::Image>();
    p.PanelImage = panel;
    p.audioSource = &p.object().addComponent<eng::AudioSource>();
    p.cc = p.object().getComponent<eng::CharacterController>();
    main->se22 = world.service<eng::Audio>().clip("se22");
    main->se11 = world.service<eng::Audio>().clip("se11");
  }

  // The frame length is fixed at a sixtieth of a second before the step, which keeps timers
  // independent of the speed of the machine running the test.
  void frame() {
    world.setNextFrameTime(1.0 / 60.0);
    world.step();
  }
  // The next context sees `button` clicked: held for a frame, released in the one that follows.
  void click(const char* button) {
    pad->buttons = {button};
    frame();
    pad->buttons.clear();
    frame();
  }
  // Two frames are enough even if a button is still held: the first turns it into a release and
  // the second drops that release, so the next context sees no click.
  void noClick() {
    pad->buttons.clear();
    frame();
    frame();
  }

  Character& ch(int no) { return *Main::character(no); }
  // Both sides of a talk as the talk start leaves them; the partner was in free time.
  Character& talkWith(int no) {
    // Sets the link in both directions and leaves free time as the single entry of the partner's
    // state stack, below the talking state. Hands, opinions, timers and spoken texts are not
    // touched and carry over from an earlier talk in the same test.
    Character& q = ch(no);
    player->isCommunicate = q.isCommunicate = true;
    player->talkingNo = no;
    q.talkingNo = Main::playerNo;
    q.stateStack[0].state = st::freetime;
    q.stackPoint = 1;
    q.state = st::talking;
    panel->setEnabled(true);
    return q;
  }
  // A copy of resource `name` in the hand of `who` (the player unless given).
  eng::SceneObject* hold(const char* name, Character* who = nullptr) {
    // The bare name is tried first and the foods folder second, so a case can write "Bat" or
    // "Cola" without knowing where the resource lies. A name found in neither place fails the test
    // here and gives nullptr.
    eng::SceneObject* o = world.resources().instantiate(name);
    if (!o) o = world.resources().instantiate(std::string("foods/") + name);
    EXPECT_NE(o, nullptr) << name;
    if (!o) return nullptr;
    o->setName(name);
    (who ? who : player)->itemEquipRightHand(o);
    return o;
  }
  // The player's opinion of `no` and `no`'s opinion of the player.
  void opinions(int no, float own, float theirs) {
    // The first value is stored with the player under the partner's number, the second with the
    // partner under the player's number. The partner's number must be below maxPlayer, or the
    // first write would land past the end of the array.
    player->reputation[static_cast<size_t>(no)] = own;
    ch(no).reputation[Main::playerNo] = theirs;
  }
  float theirOpinion(int no) { return ch(no).reputation[Main::playerNo]; }
  std::string prompt() const { return player->ActionText1->text(); }
  // Looks at the routines of the player alone; one running on the partner is not found.
  bool runs(std::string_view routine) const {
    for (std::string_view n : player->runningRoutineNames())
      if (n == routine) return true;
    return false;
  }
  // Collects the text of each point component in the world, including texts left from earlier
  // steps of the test. Callers therefore compare counts before and after instead of looking for a
  // single text.
  std::vector<std::string> floating() const {
    std::vector<std::string> texts;
    world.forEachObject([&](eng::SceneObject& o) {
      if (const point* p = o.getComponent<point>()) texts.push_back(p->text);
    });
    return texts;
  }
  // The index counts from 0 while the message on screen counts from 1: mission 4 here is announced
  // as "#5".
  bool missionDone(int n) const { return main->mis1.locked[static_cast<size_t>(n)] != 0; }
  // The talk window in one frame with `button` clicked (none for nullptr).
  Context press(const char* button) {
    // The click takes two frames, then the talk context is called once and directly, without the
    // rest of the player's chain. An effect is thus applied once per press, and the result is the
    // context's own answer.
    if (button) click(button);
    else noClick();
    return player->contextTalkWindow();
  }
};

// ---------------------------------------------------------------------------------------------
// The prompt.

TEST_F(TalkWindow, ThePromptNamesThePartnerItsOpinionAndTheTail) {
  // The opinion 12.25 is expected as "12.3". The value is exact in binary, so this pins the
  // rounding of a tie to one decimal: it goes up, not to the even digit 12.2.
  talkWith(kStudent);
  opinions(kStudent, 0.0f, 12.25f);
  EXPECT_EQ(press(nullptr), Context::EndsFrame);
  const std::string expected = std::string("会話中 (X)Skip\n (Y)ほめる (B)けなす\n (L)情報\n#4 ") +
                               player->getName(kStudent) + "\nあなたへの感情:12.3" +
                               player->KissAskOutInterval(kStudent);
  EXPECT_EQ(prompt(), expected);
  // Held still, facing each other, the panel behind the window.
  EXPECT_TRUE(panel->enabled());
  EXPECT_EQ(player->lookTarget, kStudent);
  // The tail is the romance's note: with the player as the partner's lover, the kiss is offered.
  ch(kStudent).lover = Main::playerNo;
  press(nullptr);
  // An empty tail would make the ends_with check below true for any prompt, so the note has to be
  // proved non-empty first.
  ASSERT_FALSE(player->KissAskOutInterval(kStudent).empty());
  EXPECT_TRUE(prompt().ends_with(player->KissAskOutInterval(kStudent)));
}

// The offers are tried in the order item, kiss, confession, contact IDs, plain. Rows often meet
// the conditions of a later offer too: the first has a lover and opinions of 60 and 30, yet the
// Bat in the hand wins. A change to the order shows up here even if each condition stays right.
TEST_F(TalkWindow, TheHeadIsTheFirstOfferThatHolds) {
  constexpr const char* kGive = "会話中 (X)Skip\n (Y)ほめる (B)けなす\n(A)Batを渡す ";
  constexpr const char* kSell = "会話中 (X)Skip\n (Y)ほめる (B)けなす\n(A)Colaを売る ";
  constexpr const char* kKiss = "会話中 (X)Skip\n (Y)ほめる (B)けなす\n (A)キス ";
  constexpr const char* kConfess = "会話中 (X)Skip\n (Y)ほめる (B)けなす\n (A)告白 ";
  constexpr const char* kContacts = "会話中 (X)Skip\n (Y)ほめる (B)けなす\n (A)SNS交換 ";
  constexpr const char* kPlain = "会話中 (X)Skip\n (Y)ほめる (B)けなす\n (L)";
  // The rows sit on both sides of the limits. The confession needs an own opinion of 50 and fails
  // at 49.9; contact IDs need 20 in both directions, no earlier exchange, and pass with type 39
  // but not 40. A lover whose kiss is blocked is offered contact IDs despite an opinion of 60, not
  // the confession.
  struct Case {
    const char* what;
    int partner;
    const char* hand;         // the player's
    const char* partnerHand;
    bool lover;
    float kissTimer, own, theirs;
    bool zombies;
    int partnerType;          // -1 keeps it
    int email;
    const char* head;
  } cases[] = {
      {"an item to a student", kStudent, "Bat", nullptr, true, 0.0f, 60.0f, 30.0f, false, -1, 0, kGive},
      {"a food to the clerk", kClerk, "Cola", nullptr, false, 0.0f, 0.0f, 0.0f, false, -1, 0, kSell},
      {"a weapon to the clerk is a gift", kClerk, "Bat", nullptr, false, 0.0f, 0.0f, 0.0f, false, -1, 0, kGive},
      {"a partner with a full hand: the kiss", kStudent, "Bat", "Rock", true, 0.0f, 0.0f, 0.0f, false, -1, 0, kKiss},
      {"the lover: the kiss", kStudent, nullptr, nullptr, true, 0.0f, 60.0f, 30.0f, false, -1, 0, kKiss},
      {"a kiss still blocked", kStudent, nullptr, nullptr, true, 3.0f, 60.0f, 30.0f, false, -1, 0, kContacts},
      {"the confession at 50", kStudent, nullptr, nullptr, false, 0.0f, 50.0f, 30.0f, false, -1, 0, kConfess},
      {"no confession at 49.9", kStudent, nullptr, nullptr, false, 0.0f, 49.9f, 30.0f, false, -1, 0, kContacts},
      {"no kiss in zombie mode", kStudent, nullptr, nullptr, true, 0.0f, 60.0f, 30.0f, true, -1, 0, kContacts},
      {"no confession in zombie mode", kStudent, nullptr, nullptr, false, 0.0f, 60.0f, 19.0f, true, -1, 0, kPlain},
      {"contact IDs at 20 both ways", kStudent, nullptr, nullptr, false, 0.0f, 20.0f, 20.0f, false, -1, 0, kContacts},
      {"no contact IDs below 20", kStudent, nullptr, nullptr, false, 0.0f, 20.0f, 19.9f, false, -1, 0, kPlain},
      {"no contact IDs twice", kStudent, nullptr, nullptr, false, 0.0f, 30.0f, 30.0f, false, -1, 1, kPlain},
      {"contact IDs with type 39", kStudent, nullptr, nullptr, false, 0.0f, 30.0f, 30.0f, false, 39, 0, kContacts},
      {"no contact IDs with type 40", kStudent, nullptr, nullptr, false, 0.0f, 30.0f, 30.0f, false, 40, 0, kPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Character& q = talkWith(c.partner);
    // A hand is three things: the object in the world, the reference to it and the item number.
    // Clearing just some of them would leave the next row with a hand that looks half full.
    for (Character* who : {player, &q}) {
      if (eng::SceneObject* h = who->holdItem.get()) world.destroy(h);
      who->holdItem.reset();
      who->isItemHave = -1;
    }
    if (c.hand) hold(c.hand);
    if (c.partnerHand) hold(c.partnerHand, &q);
    q.lover = c.lover ? Main::playerNo : -1;
    q.kissTimer = c.kissTimer;
    // The type is written in every row, with the clerk's 2 or 0 as the default, because a row such
    // as the one with type 39 would otherwise pass its type on to the next.
    q.type = c.partnerType >= 0 ? c.partnerType : c.partner == kClerk ? 2 : 0;
    opinions(c.partner, c.own, c.theirs);
    main->isZombie = c.zombies;
    main->env1.email[static_cast<size_t>(c.partner)] = c.email;
    press(nullptr);
    EXPECT_TRUE(prompt().starts_with(c.head)) << prompt();
  }
}

// Either language flag selects the second set of texts. The gift head fills in a name for a weapon
// and leaves a gap for another gift, while the sale head names the food. The plain heads differ by
// a single space after the first word, and with both flags on the Spanish form wins.
TEST_F(TalkWindow, TheSecondVariantOfHeadsAndLabels) {
  struct Case {
    const char* what;
    bool english, spanish;
    const char* hand;
    const char* partnerHand;
    int partner;
    const char* start;
  } cases[] = {
      {"a weapon is named", true, false, "Bat", nullptr, kStudent, "说话 (X)跳过\n (Y)赞扬 (B)贬低\n (A)给予 球棒 (L)信息.\n#4 "},
      {"any other gift is not", true, false, "Cola", nullptr, kStudent, "说话 (X)跳过\n (Y)赞扬 (B)贬低\n (A)给予  (L)信息.\n#4 "},
      {"the sale names the food", true, false, "Cola", nullptr, kClerk, "说话 (X)跳过\n (Y)赞扬 (B)贬低\n (A)出售 Cola (L)信息.\n#5 "},
      {"Spanish alone takes the second heads", false, true, "Bat", nullptr, kStudent, "说话 (X)跳过\n (Y)赞扬 (B)贬低\n (A)给予 球棒 (L)信息.\n#4 "},
      {"plain, English", true, false, nullptr, nullptr, kStudent, "对话 (X)跳过\n (Y)赞扬 (B)贬低\n  (L)信息.\n#4 "},
      {"plain, Spanish", false, true, nullptr, nullptr, kStudent, "对话(X)跳过\n (Y)赞扬 (B)贬低\n  (L)信息.\n#4 "},
      {"plain, both", true, true, nullptr, nullptr, kStudent, "对话(X)跳过\n (Y)赞扬 (B)贬低\n  (L)信息.\n#4 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    talkWith(c.partner);
    if (eng::SceneObject* h = player->holdItem.get()) world.destroy(h);
    player->holdItem.reset();
    player->isItemHave = -1;
    if (c.hand) hold(c.hand);
    Main::English = c.english;
    Main::Spanish = c.spanish;
    press(nullptr);
    EXPECT_TRUE(prompt().starts_with(c.start)) << prompt();
    // No opinion is set in this test, so the zero that hud() stored is what gets printed, with its
    // decimal.
    EXPECT_NE(prompt().find("\n为你评估:0.0"), std::string::npos) << prompt();
  }
}

// The partner's highest club number decides, so leading 1 and 4 offers karate, club 4. The part
// says leave when the player is already in that club and join otherwise. Club 5 gives no part at
// all.
TEST_F(TalkWindow, TheClubPartNamesTheHighestClubThePartnerLeads) {
  struct Case {
    const char* what;
    std::vector<int> leads;
    int own;
    bool english;
    const char* part;  // between the head and the information label
  } cases[] = {
      {"no club", {}, 0, false, ""},
      {"join tennis", {1}, 0, false, "(R)テニス部入部 "},
      {"leave tennis", {1}, 1, false, "(R)テニス部退部 "},
      {"karate before tennis", {1, 4}, 0, false, "(R)空手部入部 "},
      {"join, second variant", {2}, 0, true, "(R)加入 游泳俱乐部 "},
      {"leave, second variant", {3}, 3, true, "(R)退出 游戏俱乐部 "},
      {"basketball is not joined here", {5}, 0, false, ""},
  };
  talkWith(kStudent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaders of the previous row must go first. Since the highest club wins, club 4 from the
    // karate row would otherwise hide club 2 in the row after it.
    main->leaders.fill(-1);
    for (int k : c.leads) main->leaders[static_cast<size_t>(k)] = kStudent;
    player->clubNo = c.own;
    Main::English = c.english;
    press(nullptr);
    const std::string head = c.english ? "对话 (X)跳过\n (Y)赞扬 (B)贬低\n " : "会話中 (X)Skip\n (Y)ほめる (B)けなす\n ";
    const std::string info = c.english ? " (L)信息.\n#4 " : "(L)情報\n#4 ";
    EXPECT_TRUE(prompt().starts_with(head + c.part + info)) << prompt();
  }
}

// ---------------------------------------------------------------------------------------------
// Button A.

TEST_F(TalkWindow, TheClerkPaysByTheFood) {
  // The price moves from the clerk to the player in full. The dollar text is the yen divided by
  // 100, so 60 yen reads "+$0.6" and 200 yen "+$2".
  struct Case {
    const char* food;
    int price;
    const char* yen;
    const char* dollars;
  } cases[] = {
      {"Shark", 200, "+200円", "+$2"},   {"Tuna", 300, "+300円", "+$3"},   {"Cauldron", 300, "+300円", "+$3"},
      {"Pumpkin", 200, "+200円", "+$2"}, {"Cola", 60, "+60円", "+$0.6"}, {"Cake", 60, "+60円", "+$0.6"},
  };
  Character& clerk = ch(kClerk);
  for (bool english : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.food) + (english ? ", second variant" : ""));
      Main::English = english;
      talkWith(kClerk);
      // A reference that turns null once its object is destroyed, which lets the end of the loop
      // body check the food without touching freed memory.
      const eng::Ref<eng::SceneObject> food = hold(c.food);
      player->money = 1000;
      // This timer spaces the player's floating texts. Starting at zero keeps the text of the
      // previous sale from holding back the one being checked.
      player->pointTimer = 0.0f;
      clerk.money = 500;
      clerk.preTalkText.clear();
      const std::vector<std::string> before = floating();
      // The first sale also completes the mission of giving food, whose floating text comes
      // first and takes the spacing of the player's floating texts.
      const bool reportsMission = !missionDone(4);
      press(kA);
      EXPECT_EQ(player->money, 1000 + c.price);
      EXPECT_EQ(clerk.money, 500 - c.price);
      EXPECT_EQ(player->isItemHave, -1);
      EXPECT_EQ(player->holdItem.get(), nullptr);
      EXPECT_EQ(clerk.preTalkText, english ? "谢谢你!\n买到了" : "ありがとう\n買い取った");
      const std::vector<std::string> after = floating();
      const std::string shownText = reportsMission ? (english ? "5号任务完成" : "#5 ミッション達成") : (english ? c.dollars : c.yen);
      // The difference of the two counts is checked because equal texts can still be floating from
      // an earlier row: Shark and Pumpkin both show "+200円".
      EXPECT_EQ(std::count(after.begin(), after.end(), shownText) - std::count(before.begin(), before.end(), shownText), 1);
      EXPECT_FALSE(player->isCommunicate);
      EXPECT_FALSE(panel->enabled());
      EXPECT_TRUE(missionDone(4));
      frame();
      EXPECT_EQ(food.get(), nullptr) << "the food is gone";
    }
  }
}

TEST_F(TalkWindow, AClerkShortOfMoneyBuysNothingAndTheWindowCloses) {
  Character& clerk = ch(kClerk);
  talkWith(kClerk);
  eng::SceneObject* shark = hold("Shark");
  player->money = 100;
  // One yen below the 200 the Shark costs, so the test fails if the comparison with the price is
  // off by one.
  clerk.money = 199;
  press(kA);
  EXPECT_EQ(clerk.preTalkText, "所持金が足りないので\n今は買えません");
  EXPECT_EQ(player->money, 100);
  EXPECT_EQ(clerk.money, 199);
  EXPECT_EQ(player->holdItem.get(), shark);
  EXPECT_EQ(player->isItemHave, 15);
  EXPECT_FALSE(player->isCommunicate);
  EXPECT_FALSE(panel->enabled());
}

// The limit lies at exactly zero, which counts as willing: -0.5 refuses and 0.0 accepts. After a
// refusal the item stays with the player and the talk goes on; after an acceptance the talk is
// over.
TEST_F(TalkWindow, AGiftIsRefusedBelowZeroAndTakenFromZeroOn) {
  struct Case {
    const char* what;
    float theirs;
    bool taken;
  } cases[] = {{"disliked", -0.5f, false}, {"indifferent", 0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Character& q = talkWith(kStudent);
    // A gift is offered just to a partner with an empty hand, so anything the partner holds has to
    // go before the row starts.
    if (eng::SceneObject* h = q.holdItem.get()) world.destroy(h);
    q.holdItem.reset();
    q.isItemHave = -1;
    q.preTalkText.clear();
    eng::SceneObject* bat = hold("Bat");
    opinions(kStudent, 0.0f, c.theirs);
    rolls = {20};
    asked.clear();
    EXPECT_EQ(press(kA), Context::EndsFrame);
    EXPECT_EQ(q.preTalkText, c.taken ? "ありがとう" : "いらない");
    EXPECT_EQ(q.holdItem.get(), c.taken ? bat : nullptr);
    EXPECT_EQ(player->holdItem.get(), c.taken ? nullptr : bat);
    EXPECT_EQ(player->isCommunicate, !c.taken) << "a refused gift keeps the talk open";
    if (c.taken) {
      EXPECT_EQ(q.isItemHave, 104);
      EXPECT_EQ(player->isItemHave, -1);
      EXPECT_FLOAT_EQ(theirOpinion(kStudent), 20.0f);
      EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{15, 35}})) << "a whole 15 to 34";
    }
  }
}

// The object decides three separate things: what the partner says, whether it ends up in the hand
// or on the head, and whether the mission counts. Cat ears go on the head without a word, but a
// partner already wearing some takes them in the hand like any other gift.
TEST_F(TalkWindow, WhatAGiftDoesByTheObject) {
  struct Case {
    const char* what;
    const char* item;
    int partner;
    int nekoMimi;
    const char* said;
    bool onHead;
    bool mission;
  } cases[] = {
      {"a food", "Cola", kStudent, 0, "ありがとう", false, true},
      {"a weapon", "Bat", kStudent, 0, "ありがとう", false, false},
      {"cat ears put on", "Neko01", kStudent, 0, "", true, false},
      {"the second cat ears put on", "Neko02", kStudent, 0, "", true, false},
      {"cat ears to a wearer are held", "Neko01", kStudent, 1, "ありがとう", false, false},
      {"the bag to a teacher", "bag", kTeacher, 0, "教科書\n無くても\nいいのか？", false, false},
      {"the bag to a student", "bag", kStudent, 0, "ありがとう", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mission stays done once reached. Without this the food in the first row would make every
    // later row that expects it undone fail.
    main->mis1.locked.fill(0);
    Character& q = talkWith(c.partner);
    q.holdItem.reset();
    q.isItemHave = -1;
    q.nekoMimi = c.nekoMimi;
    q.preTalkText.clear();
    q.reputation[Main::playerNo] = 0.0f;
    eng::SceneObject* ob = hold(c.item);
    rolls = {34};
    press(kA);
    EXPECT_EQ(player->holdItem.get(), nullptr);
    EXPECT_EQ(player->isItemHave, -1);
    EXPECT_EQ(q.preTalkText, c.said);
    EXPECT_EQ(q.holdItem.get(), c.onHead ? nullptr : ob);
    // Compares two truths, so it also fails when an item meant for the hand ends up attached to
    // the head.
    EXPECT_EQ(ob->parent() == q.playerHead.get(), c.onHead);
    if (c.onHead) {
      EXPECT_EQ(q.nekoMimi, 1);
    }
    // 34 is the top of the 15 to 34 range and is added to an opinion of 0. A gift changes what the
    // partner thinks of the player and leaves the player's own opinion alone.
    EXPECT_FLOAT_EQ(theirOpinion(c.partner), 34.0f) << "one way";
    EXPECT_FLOAT_EQ(player->reputation[static_cast<size_t>(c.partner)], 0.0f);
    EXPECT_EQ(missionDone(4), c.mission);
    EXPECT_FALSE(player->isCommunicate);
    EXPECT_FALSE(panel->enabled());
  }
}

TEST_F(TalkWindow, BombsAndMinesAreArmedOnHandOver) {
  for (const char* name : {"TimeBomb", "BigTimeBomb", "Mine", "BigMine"}) {
    SCOPED_TRACE(name);
    Character& q = talkWith(kStudent);
    q.holdItem.reset();
    q.isItemHave = -1;
    eng::SceneObject* ob = hold(name);
    press(kA);
    ASSERT_EQ(q.holdItem.get(), ob);
    const TimeBomb* bomb = ob->getComponent<TimeBomb>();
    const Mime* mine = ob->getComponent<Mime>();
    // Each of the four objects must carry a TimeBomb or a Mime. The assertion also protects the
    // next line, which reads the mine whenever there is no bomb.
    ASSERT_TRUE(bomb || mine);
    EXPECT_TRUE(bomb ? bomb->trigger : mine->trigger);
  }
}

TEST_F(TalkWindow, AGunHandsOverItsMuzzleBulletsAndMagazines) {
  Character& q = talkWith(kStudent);
  eng::SceneObject* pistol = hold("Pistol");
  weapon* w = pistol->getComponent<weapon>();
  ASSERT_NE(w, nullptr);
  // The two counts differ from each other so that a mix-up shows: the 7 bullets must arrive in the
  // partner's reload field and the 2 in its magazine field.
  w->bullets = 7;
  w->magazine = 2;
  // Set beforehand so that the final check proves the hand-over switched it off, and not that it
  // was never on.
  Main::isGunUse = true;
  press(kA);
  EXPECT_EQ(q.holdItem.get(), pistol);
  EXPECT_EQ(q.isItemHave, 108);
  EXPECT_EQ(q.gunfire.get(), pistol->find("gunFire"));
  EXPECT_NE(q.gunfire.get(), nullptr);
  EXPECT_EQ(q.reload, 7);
  EXPECT_EQ(q.magazine, 2);
  EXPECT_FALSE(Main::isGunUse) << "the player stops aiming";
}

// The roll runs from 0 to 9999 and succeeds from 1000 on, which is 9000 of 10000 values or nine
// times in ten. Success blocks the next kiss for 240, failure for 15, and the wording of the
// refusal follows the partner's sex.
TEST_F(TalkWindow, AKissNeedsARollAbove999) {
  struct Case {
    const char* what;
    int roll;
    int sex;
    bool kisses;
    const char* said;
  } cases[] = {
      {"1000 kisses", 1000, 0, true, ""},
      {"9999 kisses", 9999, 1, true, ""},
      {"999 fails, a girl", 999, 0, false, "えー\nちょっと待ってよ"},
      {"0 fails, a boy", 0, 1, false, "ちょっと待ってろ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The kiss of a successful row would still be running in the next one and make the check for a
    // failed kiss wrong, so routines and freezes are cleared on both sides.
    player->stopAll();
    Character& q = talkWith(kStudent);
    q.stopAll();
    q.freeze = false;
    player->freeze = false;
    q.sex = c.sex;
    q.lover = Main::playerNo;
    q.kissTimer = 0.0f;
    q.timer2 = 3.0f;
    q.lastCommunicateNo = Main::playerNo;
    q.preTalkText.clear();
    rolls = {c.roll};
    asked.clear();
    press(kA);
    ASSERT_FALSE(asked.empty());
    // Just the first draw is compared, which leaves the routines free to draw more after it.
    EXPECT_EQ(asked.front(), (std::pair<int, int>{0, 10000}));
    EXPECT_FALSE(panel->enabled());
    EXPECT_FLOAT_EQ(q.kissTimer, c.kisses ? 240.0f : 15.0f);
    EXPECT_EQ(runs("kiss"), c.kisses);
    if (!c.kisses) {
      EXPECT_EQ(q.preTalkText, c.said);
      EXPECT_FALSE(player->isCommunicate);
      EXPECT_FALSE(q.isCommunicate) << "the talk ends on both sides";
      EXPECT_EQ(q.lastCommunicateNo, -1);
      EXPECT_FLOAT_EQ(q.timer2, 0.0f);
      // The next talk with this partner offers no kiss while the block runs.
      talkWith(kStudent);
      // With both opinions at 0 neither the confession nor the contact IDs can take the head, so
      // the plain prompt shows that the kiss itself is what is missing.
      opinions(kStudent, 0.0f, 0.0f);
      press(nullptr);
      EXPECT_TRUE(prompt().starts_with("会話中 (X)Skip\n (Y)ほめる (B)けなす\n (L)")) << prompt();
    }
  }
}

// The opinions pick the offer: 60 and 0 allow the confession but not contact IDs, 30 and 30 the
// reverse. The confession starts the 240 kiss block at once, while the exchange leaves the timer
// at zero.
TEST_F(TalkWindow, TheConfessionAndTheContactIdsStartTheirRoutines) {
  struct Case {
    const char* what;
    float own, theirs;
    const char* routine;
    float kissTimer;
  } cases[] = {{"confession", 60.0f, 0.0f, "LoveYou", 240.0f}, {"contact IDs", 30.0f, 30.0f, "GetEmail", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->stopAll();
    Character& q = talkWith(kStudent);
    q.stopAll();
    q.kissTimer = 0.0f;
    opinions(kStudent, c.own, c.theirs);
    press(kA);
    EXPECT_TRUE(runs(c.routine));
    EXPECT_FLOAT_EQ(q.kissTimer, c.kissTimer);
    EXPECT_FALSE(panel->enabled());
  }
}

// Empty hands, no lover and zero opinions leave nothing to offer, so A must keep the talk open on
// both sides, start no routine and make no draw.
TEST_F(TalkWindow, APlainHeadMakesANothing) {
  Character& q = talkWith(kStudent);
  opinions(kStudent, 0.0f, 0.0f);
  player->money = 10;
  EXPECT_EQ(press(kA), Context::EndsFrame);
  EXPECT_TRUE(player->isCommunicate);
  EXPECT_TRUE(q.isCommunicate);
  EXPECT_TRUE(player->runningRoutineNames().empty());
  EXPECT_TRUE(asked.empty());
}

// ---------------------------------------------------------------------------------------------
// The other buttons.

TEST_F(TalkWindow, XSkipsTheTalkOnBothSides) {
  Character& q = talkWith(kStudent);
  // The fields start with values other than the expected ones, so the checks below prove that the
  // skip wrote them. The partner's timer2 ends at 5 and the player's at 0.
  player->timer2 = 4.0f;
  player->lastCommunicateNo = kStudent;
  q.lastCommunicateNo = Main::playerNo;
  EXPECT_EQ(press(kX), Context::EndsFrame);
  EXPECT_FALSE(player->isCommunicate);
  EXPECT_FALSE(q.isCommunicate);
  EXPECT_EQ(player->talkingNo, -1);
  EXPECT_FLOAT_EQ(q.timer2, 5.0f);
  EXPECT_FLOAT_EQ(player->timer2, 0.0f);
  EXPECT_EQ(q.lastCommunicateNo, -1);
  EXPECT_EQ(player->lastCommunicateNo, -1);
  EXPECT_FALSE(panel->enabled());
}

// Two draws are made in a fixed order: first the line to say, over the size of the word table,
// then the amount from 5 to 14. Disparagement subtracts the same amount, so a roll of 14 gives
// -14. Player and partner change equally, and the table follows the player's sex and language.
TEST_F(TalkWindow, PraiseAndDisparagementMoveBothOpinionsByAWhole5To14) {
  struct Case {
    const char* what;
    const char* button;
    int sex;
    bool english;
    int roll;
    float change;
    const std::string_view* words;
    size_t count;
    bool mission;
  } cases[] = {
      {"a girl praises", kY, 0, false, 14, 14.0f, Character::good2.data(), Character::good2.size(), true},
      {"a boy praises", kY, 1, false, 5, 5.0f, Character::b_good2.data(), Character::b_good2.size(), true},
      {"praise, second variant", kY, 1, true, 9, 9.0f, Character::good2E.data(), Character::good2E.size(), true},
      {"a boy disparages", kB, 1, false, 14, -14.0f, Character::bad2.data(), Character::bad2.size(), false},
      {"disparagement, second variant", kB, 0, true, 5, -5.0f, Character::bad2E.data(), Character::bad2E.size(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->mis1.locked.fill(0);
    Character& q = talkWith(kStudent);
    opinions(kStudent, 0.0f, 0.0f);
    player->sex = c.sex;
    Main::English = c.english;
    player->preTalkText.clear();
    // The 1 picks the second line of the table and the other value becomes the amount; swapping
    // the two draws in the code would break both checks.
    rolls = {1, c.roll};
    asked.clear();
    press(c.button);
    EXPECT_EQ(player->preTalkText, c.words[1]);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{0, static_cast<int>(c.count)}, {5, 15}}));
    EXPECT_FLOAT_EQ(theirOpinion(kStudent), c.change);
    EXPECT_FLOAT_EQ(player->reputation[kStudent], c.change);
    EXPECT_EQ(missionDone(2), c.mission);
    EXPECT_FALSE(player->isCommunicate);
    EXPECT_FALSE(panel->enabled());
    q.isCommunicate = false;
  }
}

TEST_F(TalkWindow, LTogglesThePanelAndKeepsTheTalk) {
  Character& q = talkWith(kStudent);
  press(kL);
  EXPECT_TRUE(player->informationWindow);
  EXPECT_EQ(player->informationNo, kStudent);
  // Some text has to be there first, otherwise the empty text after the second press would prove
  // nothing about closing the panel.
  player->Text->setText("about 3");
  press(kL);
  EXPECT_FALSE(player->informationWindow);
  EXPECT_EQ(player->informationNo, -1);
  EXPECT_EQ(player->Text->text(), "");
  EXPECT_TRUE(player->isCommunicate);
  EXPECT_TRUE(q.isCommunicate);
}

// Pressing R joins the partner's club, also straight from another one, and leaves it when the
// player is already a member, which sets the club to 0. Joining completes the mission and leaving
// does not.
TEST_F(TalkWindow, RAtAClubLeaderJoinsOrLeaves) {
  struct Case {
    const char* what;
    int own;
    bool english;
    int clubAfter;
    const char* said;
    const char* message;  // after the player's name
    bool mission;
  } cases[] = {
      {"join", 0, false, 2, "歓迎する", "は水泳部に入部した", true},
      {"join from another club", 1, true, 2, "Welcome!", " joined swimming club", true},
      {"leave", 2, false, 0, "じゃあね", "は水泳部を退部した", false},
      {"leave, second variant", 2, true, 0, "Bye", " quit swimming club", false},
  };
  main->leaders[2] = kStudent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->mis1.locked.fill(0);
    Character& q = talkWith(kStudent);
    q.preTalkText.clear();
    player->clubNo = c.own;
    // No row ends with club -1, so finding the new club here shows that this press wrote the
    // settings.
    main->env1.clubNo = -1;
    Main::English = c.english;
    press(kR);
    EXPECT_EQ(player->clubNo, c.clubAfter);
    EXPECT_EQ(main->env1.clubNo, c.clubAfter) << "the settings are saved";
    EXPECT_EQ(q.preTalkText, c.said);
    EXPECT_EQ(player->gameMessage->text(), player->getName(Main::playerNo) + c.message);
    EXPECT_EQ(missionDone(16), c.mission);
    EXPECT_TRUE(q.anim->getBool("Greet2"));
    EXPECT_TRUE(player->anim->getBool("Greet"));
    EXPECT_FALSE(player->isCommunicate);
    EXPECT_FALSE(panel->enabled());
    q.isCommunicate = false;
    // A greeting trigger still set from this row would satisfy the next row's check without any
    // new greeting.
    q.anim->resetTrigger("Greet2");
    player->anim->resetTrigger("Greet");
  }
  // R where the partner leads no club does nothing.
  main->leaders.fill(-1);
  talkWith(kStudent);
  player->clubNo = 2;
  press(kR);
  EXPECT_EQ(player->clubNo, 2);
  EXPECT_TRUE(player->isCommunicate);
}

// A talk ends the frame even while its partner is still -1, but then there is nobody to name and
// the prompt stays empty. Without a talk the context lets the chain go on.
TEST_F(TalkWindow, TheWindowEndsEveryFrameOfATalk) {
  struct Case {
    const char* what;
    bool talking;
    int partner;
    Context answer;
  } cases[] = {{"no talk", false, -1, Context::NotApply},
               {"a talk", true, kStudent, Context::EndsFrame},
               {"a talk without a partner yet", true, -1, Context::EndsFrame}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->isCommunicate = c.talking;
    player->talkingNo = c.partner;
    // Removes the prompt of the previous row, so that an empty text really means this call wrote
    // none.
    player->showActionText1("");
    EXPECT_EQ(press(nullptr), c.answer);
    EXPECT_EQ(prompt().empty(), c.partner < 0);
  }
}

TEST_F(TalkWindow, InTheChainATalkTakesYBeforeTheMessageWindow) {
  Character& q = talkWith(kStudent);
  opinions(kStudent, 0.0f, 0.0f);
  rolls = {0, 7};
  // A plain click and not press(): press() would run the talk context itself and use up the Y
  // before the whole chain in Player2() gets to see it.
  click(kY);
  player->Player2();
  EXPECT_FALSE(player->messageWindow);
  EXPECT_FLOAT_EQ(theirOpinion(kStudent), 7.0f) << "Y praised";
  // With the talk closed, the next Y opens the message window.
  q.isCommunicate = false;
  click(kY);
  player->Player2();
  EXPECT_TRUE(player->messageWindow);
}

TEST_F(TalkWindow, APartnerNumberedPastTheStoredArraysTalksLikeAnyOther) {
  // A zombie turned back into a student keeps its number, past the 70 entries of the opinions
  // and the contact record.
  while (Main::castSize() <= Main::maxPlayer) person(eng::Vec3(0.0f, 0.0f, 0.8f));
  // The last character added has number 70, the first without an entry in the player's opinions.
  // It also joined after hud() ran, hence the wiring by hand below.
  const int no = Main::maxPlayer;
  Character& q = ch(no);
  q.setEnabled(false);
  q.anim = q.object().getComponent<eng::Animator>();
  q.playerHead = q.object().find("Head");
  q.lover = q.talkingNo = q.lastCommunicateNo = -1;
  q.reputation.assign(Main::maxPlayer, 0.0f);
  q.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
  q.distCamera = 1.0f;
  // Written directly because opinions() would also store the player's side under number 70, past
  // the end. The partner's own array is indexed by the player's number and is long enough.
  q.reputation[Main::playerNo] = 30.0f;
  // The partner leads every club, yet the prompt offers karate: the highest one that can be joined
  // in a talk, as club 5 is left out.
  main->leaders.fill(no);
  talkWith(no);
  press(nullptr);
  EXPECT_TRUE(prompt().starts_with("会話中 (X)Skip\n (Y)ほめる (B)けなす\n (R)空手部入部 (L)情報\n#71 ")) << prompt();
  EXPECT_NE(prompt().find("\nあなたへの感情:30.0"), std::string::npos) << prompt();
  rolls = {0, 9};
  press(kY);
  EXPECT_FALSE(player->isCommunicate);
  EXPECT_TRUE(missionDone(2));
}

// Once the partner's slot is empty the window may not look the partner up. The first call still
// ends its frame while it closes the talk and the panel; the second finds no talk and lets the
// chain continue.
TEST_F(TalkWindow, ATalkWhosePartnerHasLeftTheWorldEnds) {
  talkWith(kStudent);
  Main::clearCharacterSlot(kStudent);
  EXPECT_EQ(press(nullptr), Context::EndsFrame);
  EXPECT_FALSE(player->isCommunicate);
  EXPECT_EQ(player->talkingNo, -1);
  EXPECT_FALSE(panel->enabled());
  EXPECT_EQ(player->contextTalkWindow(), Context::NotApply);
}

// ---------------------------------------------------------------------------------------------
// The message window.

TEST_F(TalkWindow, YOpensTheMessageWindowAndOneButtonSendsOnceAndClosesIt) {
  Character& near = ch(kStudent);
  struct Case {
    const char* what;
    const char* button;
    int stateAfter;
    bool wave;
  } cases[] = {
      {"follow me", kX, st::FollowMe, true},
      {"come here", kA, st::Call, true},
      {"cancel", kY, st::freetime, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    near.state = st::freetime;
    near.isDead = false;
    // The first two rows wave, so an old trigger would make the cancel row, which expects no wave,
    // fail.
    player->anim->resetTrigger("Greet2");
    player->messageWindow = false;
    player->showActionText1("");
    noClick();
    EXPECT_EQ(player->contextMessageWindow(), Context::NotApply) << "closed, without Y";
    click(kY);
    EXPECT_EQ(player->contextMessageWindow(), Context::EndsFrame);
    EXPECT_TRUE(player->messageWindow);
    EXPECT_TRUE(panel->enabled());
    noClick();
    EXPECT_EQ(player->contextMessageWindow(), Context::EndsFrame) << "open: every frame ends here";
    EXPECT_EQ(prompt(), "(Y)Cancel\n(X)ついてきて (A)来て \n(B)ByeBye");
    click(c.button);
    EXPECT_EQ(player->contextMessageWindow(), Context::EndsFrame);
    EXPECT_EQ(near.state, c.stateAfter);
    EXPECT_EQ(player->anim->getBool("Greet2"), c.wave);
    EXPECT_FALSE(player->messageWindow);
    EXPECT_FALSE(panel->enabled());
    // Closed, the next frame sends nothing more.
    near.state = st::freetime;
    noClick();
    EXPECT_EQ(player->contextMessageWindow(), Context::NotApply);
    EXPECT_EQ(near.state, st::freetime);
  }
  // B sends the followers back to free time.
  near.state = st::FollowMe;
  // The flag alone opens the window here, so this step tests the B answer without going through Y
  // again.
  player->messageWindow = true;
  click(kB);
  player->contextMessageWindow();
  EXPECT_EQ(near.state, st::freetime);
  EXPECT_FALSE(player->messageWindow);
}

TEST_F(TalkWindow, TheMessagePromptsSecondVariant) {
  Main::English = true;
  player->messageWindow = true;
  noClick();
  player->contextMessageWindow();
  EXPECT_EQ(prompt(), "(Y)Cancel\n(X)Follow me (A)Call \n(B)ByeBye");
}

// Yen are divided by 100 and shown with one decimal, which is dropped when it is zero: 250 gives
// "2.5" and 500 gives "5". 125 is 1.25 and comes out as "1.3". The sign stays in front, as in
// "-1.2".
TEST(DollarText, WholeDollarsKeepTheWholeForm) {
  struct Case {
    int yen;
    const char* text;
  } cases[] = {{60, "0.6"}, {250, "2.5"}, {500, "5"}, {200, "2"}, {120, "1.2"}, {0, "0"}, {-120, "-1.2"}, {-500, "-5"}, {125, "1.3"}};
  for (const Case& c : cases) {
    // Starting from "$" checks that the number is appended to the string and does not replace what
    // it already holds.
    std::string out = "$";
    numbers::appendPrice(out, c.yen);
    EXPECT_EQ(out, std::string("$") + c.text) << c.yen;
  }
}

// ---------------------------------------------------------------------------------------------
// The loaded school.

struct MessageWindowInSchool : LoadedSchoolWithMesh {};

// Unlike the tests above, this one steps the real world and never calls a context itself, so the
// scripted button has to travel through the input service and the player's own frames to reach the
// window.
TEST_F(MessageWindowInSchool, YOpensAndClosesTheMessageWindowAtHome) {
  eng::World& world = *game.world;
  game.main->onButtonClick(1, 1);
  // Loading has already used up some frames, so the script's frame numbers must be counted from
  // here.
  const uint64_t f0 = world.time().frameCount();
  // Builds one line of the input script. With f0 at 100, at(20, "down") yields: @120 button
  // "joystick button 3" down.
  const auto at = [&](uint64_t n, const char* how) {
    return "@" + std::to_string(f0 + n) + " button \"joystick button 3\" " + how + "\n";
  };
  // Two clicks of one frame each, at 20 and at 60. The checks at 40 and 80 fall well after each
  // click, which leaves the window time to react.
  world.service<eng::Input>().setSource(std::make_unique<eng::ScriptedInput>(
      at(20, "down") + at(21, "up") + at(60, "down") + at(61, "up"), "message window"));
  Character* player = Main::character(Main::playerNo);
  ASSERT_NE(player, nullptr);
  const eng::Text* slot = world.find("/Canvas/Game/ActionText (1)")->getComponent<eng::Text>();
  ASSERT_NE(slot, nullptr);
  while (world.time().frameCount() < f0 + 40) world.step();
  EXPECT_TRUE(player->messageWindow);
  EXPECT_EQ(slot->text(), "(Y)Cancel\n(X)Follow me (A)Call \n(B)ByeBye");
  while (world.time().frameCount() < f0 + 80) world.step();
  EXPECT_FALSE(player->messageWindow);
  // Other parts of the game may write to this text once the window is closed, so the test asks
  // just that the window's prompt is gone, not that the text is empty.
  EXPECT_NE(slot->text(), "(Y)Cancel\n(X)Follow me (A)Call \n(B)ByeBye");
}

}  // namespace
}  // namespace game::testing
