// The talk window and the message window of the player's chain. The talk window is the player's
// side of a conversation: the partner's number, name and opinion with the buttons the talk offers
// (skip, praise, disparage, the information panel, the partner's club, and with A a gift, a sale
// to the clerk, a kiss, a confession or the exchange of contact IDs). The message window sends one
// of three calls to the characters around the player. The talk itself, its romance routines and
// the evaluations are npc/talk.cpp's, romance.cpp's and social.cpp's.
#include "game/player/talk_window.h"

#include <array>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/character/frame_helpers.h"
#include "game/core/main.h"
#include "game/core/number_text.h"
#include "game/core/text.h"
#include "game/npc/school_places.h"
#include "game/player/hand_items.h"
#include "game/world/item_records.h"

namespace game {

namespace {

using Context = Character::Context;

constexpr eng::AnimatorParameterId kSpeed{"speed"};
const eng::Vec4 kYellow(1.0f, 1.0f, 0.0f, 1.0f);

constexpr int kLastJoinableClub = 4;    // clubs 1 to 4 have names and can be joined here
constexpr float kConfessFrom = 50.0f;   // own opinion of the partner
constexpr float kContactsFrom = 20.0f;  // both opinions
constexpr int kContactsBelowType = 40;  // students and staff; never the crowd, police or maids
constexpr float kKissBlock = 240.0f;    // s until the next kiss or confession with that partner
constexpr float kKissRefusedBlock = 15.0f;
constexpr int kKissRoll = 10000;        // a roll above 999 of 0..9999 kisses
constexpr int kKissFailsUpTo = 999;
constexpr float kSkipTalkDelay = 5.0f;  // s before the skipped partner talks again
constexpr int kGiftLikedMin = 15, kGiftLikedMax = 34;
constexpr int kPraiseMin = 5, kPraiseMax = 14;
constexpr int kMissionPraise = 2, kMissionGiveFood = 4, kMissionJoinClub = 16;

// The heads of the prompt. The second variant shows while English or Spanish is set, so the
// second text stands in as the third too; only the plain head has a third of its own.
constexpr Text kHeadItem{"会話中 (X)Skip\n (Y)ほめる (B)けなす\n(A)", "说话 (X)跳过\n (Y)赞扬 (B)贬低\n (A)",
                         "说话 (X)跳过\n (Y)赞扬 (B)贬低\n (A)"};
constexpr std::string_view kSellAfterJa = "を売る ";
constexpr std::string_view kGiveAfterJa = "を渡す ";
constexpr std::string_view kSellSecond = "出售 ";
constexpr std::string_view kGiveSecond = "给予 ";
constexpr Text kHeadKiss{"会話中 (X)Skip\n (Y)ほめる (B)けなす\n (A)キス ", "交流(X)跳过\n (Y)赞扬 (B)贬低\n (A)亲吻",
                         "交流(X)跳过\n (Y)赞扬 (B)贬低\n (A)亲吻"};
constexpr Text kHeadConfess{"会話中 (X)Skip\n (Y)ほめる (B)けなす\n (A)告白 ",
                            "交流 (X)跳过\n (Y)赞扬 (B)贬低\n (A)邀请约会", "交流 (X)跳过\n (Y)赞扬 (B)贬低\n (A)邀请约会"};
constexpr Text kHeadContacts{"会話中 (X)Skip\n (Y)ほめる (B)けなす\n (A)SNS交換 ",
                             "交流 (X)跳过\n (Y)赞扬 (B)贬低\n (A)获取电话 ", "交流 (X)跳过\n (Y)赞扬 (B)贬低\n (A)获取电话 "};
constexpr Text kHeadPlain{"会話中 (X)Skip\n (Y)ほめる (B)けなす\n ", "对话 (X)跳过\n (Y)赞扬 (B)贬低\n ",
                          "对话(X)跳过\n (Y)赞扬 (B)贬低\n "};
constexpr Text kInfoItem{"(L)情報\n#", "(L)信息.\n#", "(L)信息.\n#"};
constexpr Text kInfoOther{"(L)情報\n#", " (L)信息.\n#", " (L)信息.\n#"};
constexpr Text kOpinionLabel{"\nあなたへの感情:", "\n为你评估:", "\n为你评估:"};

// Spoken lines and the club texts: their second variant by English alone.
constexpr Text kCannotAfford{"所持金が足りないので\n今は買えません", "抱歉\n我付不起\n我没钱"};
constexpr Text kBought{"ありがとう\n買い取った", "谢谢你!\n买到了"};
constexpr Text kNotWanted{"いらない", "不要"};
constexpr Text kThanks{"ありがとう", "谢谢"};
constexpr Text kNoTextbook{"教科書\n無くても\nいいのか？", "你不需要课本吗？"};
constexpr Text kWaitBoy{"ちょっと待ってろ", "等一下啊"};
constexpr Text kWaitGirl{"えー\nちょっと待ってよ", "诶\n等一下啊"};
constexpr Text kBye{"じゃあね", "Bye"};
constexpr Text kWelcome{"歓迎する", "Welcome!"};
constexpr Text kYen{"+", "+$"};
constexpr std::array<Text, kLastJoinableClub + 1> kClubLeft = {{
    {"", ""},
    {"はテニス部を退部した", " quit tennis club"},
    {"は水泳部を退部した", " quit swimming club"},
    {"はゲーム部を退部した", " quit game club"},
    {"は空手部を退部した", " quit karate club"},
}};
constexpr std::array<Text, kLastJoinableClub + 1> kClubJoined = {{
    {"", ""},
    {"はテニス部に入部した", " joined tennis club"},
    {"は水泳部に入部した", " joined swimming club"},
    {"はゲーム部に入部した", " joined game club"},
    {"は空手部に入部した", " joined karate club"},
}};

constexpr Text kMessagePrompt{"(Y)Cancel\n(X)ついてきて (A)来て \n(B)ByeBye", "(Y)Cancel\n(X)Follow me (A)Call \n(B)ByeBye"};

// What A does in this frame's talk, by the head shown.
enum class Offer : uint8_t { Sell, Give, Kiss, Confess, Contacts, None };

int drawWhole(Character& c, int a, int b) {
  if (talk::draw) return talk::draw(a, b);
  return c.world().random().range(a, b);
}

template <size_t N>
std::string_view anyOf(Character& c, const std::array<std::string_view, N>& words) {
  return words[static_cast<size_t>(drawWhole(c, 0, static_cast<int>(N)))];
}

// Numbers grow past the stored per-character arrays once zombies come: these read 0 outside.
float ownOpinionOf(const Character& c, int no2) {
  if (no2 < 0 || no2 >= static_cast<int>(c.reputation.size())) return 0.0f;
  return c.reputation[static_cast<size_t>(no2)];
}
int contactsExchanged(const Main* m, int no2) {
  if (!m || no2 < 0 || no2 >= static_cast<int>(m->env1.email.size())) return 0;
  return m->env1.email[static_cast<size_t>(no2)];
}
// The club whose leader no2 is, tried from 4 down to 1; 0 for none.
int ledClub(const Main* m, int no2) {
  if (!m) return 0;
  for (int k = kLastJoinableClub; k >= 1; --k)
    if (k < static_cast<int>(m->leaders.size()) && m->leaders[static_cast<size_t>(k)] == no2) return k;
  return 0;
}

// The second variant of the heads and labels: English or Spanish.
bool secondHeads() { return Main::English || Main::Spanish; }
std::string_view head(const Text& t) { return shown(t, true); }

bool emptyHand(const Character& c) { return !c.holdItem && c.isItemHave == -1; }

void playClip(Character& c, eng::AudioClip Main::*clip) {
  if (Main* m = frame::manager(c)) c.playSound(m->*clip);
}
void panelOn(Character& c, bool on) {
  if (eng::Image* panel = c.PanelImage.get()) panel->setEnabled(on);
}
// Closing the window after a sale, a gift, praise or disparagement: the partner's side of the
// talk runs out by its own talk timer.
void closeTalk(Character& c) {
  panelOn(c, false);
  c.isCommunicate = false;
}

// The prompt is rebuilt every frame of a talk; the text keeps its room from frame to frame.
std::string& promptBuffer() {
  static std::string text = [] {
    std::string s;
    s.reserve(256);
    return s;
  }();
  return text;
}

// The head of the give and sell prompts, with the object's name where the variant names it.
void appendItemHead(std::string& out, Offer offer, const eng::SceneObject& ob) {
  out += head(kHeadItem);
  const std::string& name = ob.name();
  if (!secondHeads()) {
    out += name;
    out += offer == Offer::Sell ? kSellAfterJa : kGiveAfterJa;
    return;
  }
  if (offer == Offer::Sell) {
    out += kSellSecond;
    out += name;
    out += ' ';
    return;
  }
  out += kGiveSecond;
  for (size_t i = 0; i < Character::weapons.size(); ++i) {
    if (name != Character::weapons[i]) continue;
    out += Character::weaponsChina[i];
    out += ' ';
    return;
  }
  // Objects that are not weapons are not named in the second variant.
  out += ' ';
}

void appendClubPart(std::string& out, int club, int ownClub) {
  if (club == 0) return;
  const auto k = static_cast<size_t>(club);
  const bool leave = club == ownClub;
  if (Main::English) {
    out += leave ? "(R)退出 " : "(R)加入 ";
    out += Character::clubNameE[k];
    out += ' ';
  } else {
    out += "(R)";
    out += Character::clubNameJ[k];
    out += leave ? "退部 " : "入部 ";
  }
}

// The price the clerk pays for a food.
int salePrice(const eng::SceneObject& ob, int item) {
  if (item == 12) return 200;
  if (item == 11 || ob.name() == "Tuna") return 300;
  if (ob.name() == "Shark") return 200;
  return 60;
}

void sell(Character& c, Character& clerk) {
  const eng::SceneObject* ob = c.holdItem.get();
  playClip(c, &Main::se11);
  const int price = salePrice(*ob, c.isItemHave);
  if (clerk.money < price) {
    clerk.showTalkText(shown(kCannotAfford));
    return;
  }
  c.money += price;
  std::string text(shown(kYen));
  if (Main::English) {
    numbers::appendPrice(text, price);
  } else {
    numbers::appendInt(text, price);
    text += "円";
  }
  c.pointText(text, kYellow);
  c.itemDelete();
  npc::trigger(clerk, "Greet");
  clerk.money -= price;
  clerk.LookAtNow(c.no);
  clerk.showTalkText(shown(kBought));
}

void emptyTheHand(Character& c) {
  c.holdItem.reset();
  c.isItemHave = -1;
}

// Answers false when the partner refuses the gift; the talk then stays open.
bool give(Character& c, Character& partner) {
  if (c.getReputation(partner.no) < 0.0f) {
    partner.showTalkText(shown(kNotWanted));
    return false;
  }
  eng::SceneObject* ob = c.holdItem.get();
  hand::setOff(*ob);
  const std::string name = ob->name();
  if ((name == "Neko01" || name == "Neko02") && partner.nekoMimi == 0) {
    partner.AcceEquip(ob);
    partner.nekoMimi = 1;
    emptyTheHand(c);
    partner.sendEval0(c.no, static_cast<float>(drawWhole(c, kGiftLikedMin, kGiftLikedMax + 1)));
    return true;
  }
  const bool gun = c.isAimWeapon();
  partner.holdItem = ob;
  partner.itemEquipRightHand(ob);
  partner.isItemHave = c.isItemHave;
  if (gun) {
    c.AimWeaponOff();
    partner.gunfire = ob->find("gunFire");
    if (const weapon* w = ob->getComponent<weapon>()) {
      partner.reload = w->bullets;
      partner.magazine = w->magazine;
    }
  }
  partner.LookAtNow(c.no);
  const bool staff = partner.type >= 1 && partner.type <= 4;
  partner.showTalkText(name == "bag" && staff ? shown(kNoTextbook) : shown(kThanks));
  emptyTheHand(c);
  partner.sendEval0(c.no, static_cast<float>(drawWhole(c, kGiftLikedMin, kGiftLikedMax + 1)));
  return true;
}

void tryKiss(Character& c, Character& partner) {
  playClip(c, &Main::se22);
  const int roll = drawWhole(c, 0, kKissRoll);
  panelOn(c, false);
  if (roll > kKissFailsUpTo) {
    partner.kissTimer = kKissBlock;
    c.start(c.kiss(partner.no), "kiss");
    return;
  }
  partner.showTalkText(shown(partner.sex == 1 ? kWaitBoy : kWaitGirl));
  partner.kissTimer = kKissRefusedBlock;
  partner.lastCommunicateNo = -1;
  partner.timer2 = 0.0f;
  c.stopTaklingEachOther();
}

void takeOffer(Character& c, Character& partner, Offer offer) {
  Main* m = frame::manager(c);
  switch (offer) {
    case Offer::Sell:
    case Offer::Give:
      playClip(c, &Main::se22);
      if (m && c.isItemHave <= 99) m->SetMissionComplete(kMissionGiveFood);
      if (offer == Offer::Sell) sell(c, partner);
      else if (!give(c, partner)) return;
      closeTalk(c);
      return;
    case Offer::Kiss: tryKiss(c, partner); return;
    case Offer::Confess:
      playClip(c, &Main::se22);
      partner.kissTimer = kKissBlock;
      panelOn(c, false);
      c.start(c.LoveYou(partner.no), "LoveYou");
      return;
    case Offer::Contacts:
      playClip(c, &Main::se22);
      panelOn(c, false);
      c.start(c.GetEmail(partner.no), "GetEmail");
      return;
    case Offer::None: return;
  }
}

// R at a club's leader: leaving the own club, or joining the leader's.
void changeClub(Character& c, Character& leader, int club) {
  Main* m = frame::manager(c);
  playClip(c, &Main::se22);
  panelOn(c, false);
  leader.LookAtNow(c.no);
  std::string line = c.getName(c.no);
  const auto k = static_cast<size_t>(club);
  if (club == c.clubNo) {
    leader.showTalkText(shown(kBye));
    line += shown(kClubLeft[k]);
    c.clubNo = 0;
  } else {
    if (m) m->SetMissionComplete(kMissionJoinClub);
    c.clubNo = club;
    leader.showTalkText(shown(kWelcome));
    line += shown(kClubJoined[k]);
  }
  c.showMessage(line);
  npc::trigger(leader, "Greet2");
  npc::trigger(c, "Greet");
  if (m) m->envSave();
  c.isCommunicate = false;
}

}  // namespace


Character::Context Character::contextTalkWindow() {
  if (!isCommunicate) return Context::NotApply;
  if (talkingNo == -1) return Context::EndsFrame;
  const int p = talkingNo;
  Character* partner = Main::character(p);
  if (!partner) {
    // A partner that has left the world cannot end the talk from its side: it ends here.
    panelOn(*this, false);
    stopTalking();
    return Context::EndsFrame;
  }
  Main* m = frame::manager(*this);

  ax = ay = 0.0f;
  if (eng::Animator* a = anim.get()) a->setFloat(kSpeed, 0.0f);
  panelOn(*this, true);
  LookAtMe(p);
  lookTarget = p;
  lookWeight = 0.0f;
  lookCount = 0;

  const int club = ledClub(m, p);
  const bool zombies = m && m->isZombie;
  const bool mayKiss = partner->kissTimer <= 0.0f && partner->lover == no;
  const bool mayConfess =
      partner->kissTimer <= 0.0f && partner->lover != no && ownOpinionOf(*this, p) >= kConfessFrom;
  eng::SceneObject* held = holdItem.get();

  Offer offer = Offer::None;
  if (isItemHave != -1 && held && emptyHand(*partner))
    offer = partner->type == 2 && isItemHave < 100 ? Offer::Sell : Offer::Give;
  else if (!zombies && mayKiss)
    offer = Offer::Kiss;
  else if (!zombies && mayConfess)
    offer = Offer::Confess;
  else if (partner->type < kContactsBelowType && contactsExchanged(m, p) == 0 &&
           getReputation(p) >= kContactsFrom && ownOpinionOf(*this, p) >= kContactsFrom)
    offer = Offer::Contacts;

  std::string& prompt = promptBuffer();
  prompt.clear();
  switch (offer) {
    case Offer::Sell:
    case Offer::Give: appendItemHead(prompt, offer, *held); break;
    case Offer::Kiss: prompt += head(kHeadKiss); break;
    case Offer::Confess: prompt += head(kHeadConfess); break;
    case Offer::Contacts: prompt += head(kHeadContacts); break;
    case Offer::None: prompt += head(kHeadPlain); break;
  }
  appendClubPart(prompt, club, clubNo);
  prompt += head(offer == Offer::Sell || offer == Offer::Give ? kInfoItem : kInfoOther);
  numbers::appendInt(prompt, p + 1);
  prompt += ' ';
  prompt += getName(p);
  prompt += head(kOpinionLabel);
  numbers::appendF1(prompt, getReputation(p));
  prompt += KissAskOutInterval(p);
  showActionText1(prompt);

  if (!m) return Context::EndsFrame;
  if (m->buttonA() && offer != Offer::None) {
    takeOffer(*this, *partner, offer);
    return Context::EndsFrame;
  }
  if (m->buttonX()) {
    playClip(*this, &Main::se22);
    panelOn(*this, false);
    partner->lastCommunicateNo = -1;
    partner->timer2 = kSkipTalkDelay;
    lastCommunicateNo = -1;
    timer2 = 0.0f;
    stopTaklingEachOther();
  } else if (m->buttonY()) {
    playClip(*this, &Main::se22);
    showTalkText(Main::English ? anyOf(*this, good2E) : sex == 1 ? anyOf(*this, b_good2) : anyOf(*this, good2));
    m->SetMissionComplete(kMissionPraise);
    const int v = drawWhole(*this, kPraiseMin, kPraiseMax + 1);
    partner->sendEval(no, static_cast<float>(v));
    closeTalk(*this);
  } else if (m->buttonB()) {
    playClip(*this, &Main::se22);
    showTalkText(Main::English ? anyOf(*this, bad2E) : anyOf(*this, bad2));
    const int v = drawWhole(*this, kPraiseMin, kPraiseMax + 1);
    partner->sendEval(no, -static_cast<float>(v));
    closeTalk(*this);
  } else if (m->buttonL()) {
    playClip(*this, &Main::se22);
    if (!informationWindow) toggleInformation(p);
    else closeInformation();
  } else if (m->buttonR() && club != 0) {
    changeClub(*this, *partner, club);
  }
  return Context::EndsFrame;
}

Character::Context Character::contextMessageWindow() {
  Main* m = frame::manager(*this);
  if (!messageWindow) {
    if (!m || !m->buttonY()) return Context::NotApply;
    messageWindow = true;
    panelOn(*this, true);
    return Context::EndsFrame;
  }
  showActionText1(shown(kMessagePrompt));
  if (!m) return Context::EndsFrame;
  if (m->buttonX()) sendFollowMe();
  else if (m->buttonA()) sendCall();
  else if (m->buttonB()) sendByeBye();
  else if (!m->buttonY()) return Context::EndsFrame;
  // Y alone cancels; each call is sent with the wave.
  if (m->buttonX() || m->buttonA() || m->buttonB()) npc::trigger(*this, "Greet2");
  messageWindow = false;
  panelOn(*this, false);
  return Context::EndsFrame;
}

}  // namespace game
