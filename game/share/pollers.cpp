// The share service's client: the posted requests (positions, chat lines, gifts), the three
// pollers of the chat text, the user list and the commands, and the end of sharing. The reply
// handlers of the user list and the commands are in ghosts.cpp.
//
// Every routine here runs on through the game's pause: a window that pauses the game must not
// leave a request unwatched. The pollers are stopped by chatOff whenever another window opens,
// and when started again each continues where it stopped (share::Poller keeps its progress).
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/net.h"
#include "engine/io/prefs.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr eng::PauseMode kShareRuns = eng::PauseMode::RunsWhilePaused;
constexpr float kChatPauseSeconds = 3.0f;
constexpr float kUserPauseSeconds = 5.0f;
constexpr float kCmdPauseSeconds = 4.0f;

eng::HttpRequestDef shareRequestDef() {
  eng::HttpRequestDef def;
  def.timeoutSeconds = share::kTransferSeconds;
  def.maxBodyBytes = share::kBodyCapBytes;
  return def;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The service's switch and transport

void Main::resolveShareUrl() {
  share.baseUrl.clear();
  if (ShareOptions::url) {
    // The command line checked the value already.
    share.baseUrl = share::normaliseBaseUrl(*ShareOptions::url).value_or(std::string());
    return;
  }
  const std::string stored = world().service<eng::Preferences>().getString(share::kUrlPreference);
  if (stored.empty()) return;
  if (std::optional<std::string> url = share::normaliseBaseUrl(stored)) {
    share.baseUrl = std::move(*url);
    return;
  }
  eng::logWarningOnce("share_url", "share service off: the stored share_url \"%s\" is not an http:// or https:// address",
                      stored.c_str());
}

bool Main::shareOn() {
  if (!share.baseUrl.empty()) return true;
  if (!ShareOptions::offLogged) {
    ShareOptions::offLogged = true;
    eng::logInfo("webApi error:share service off");
  }
  return false;
}

eng::HttpTransport& Main::shareTransport() {
  if (share.transport) return *share.transport;
  return world().service<eng::Http>();
}

std::shared_ptr<eng::HttpRequest> Main::shareRequest(const std::string& target) {
  if (share.baseUrl.empty()) return nullptr;
  std::string url = share.baseUrl + target;
  eng::logDebug("%s", url.c_str());
  std::shared_ptr<eng::HttpRequest> req = shareTransport().get(std::move(url), shareRequestDef());
  share.recent.push_back({target, {}, req});
  while (share.recent.size() > share::kRecentRequests) share.recent.pop_front();
  return req;
}

void Main::settleNote(const eng::HttpRequest& request, std::string_view outcome) {
  for (share::RequestNote& n : share.recent)
    if (n.request.get() == &request) {
      n.outcome = outcome;
      n.request.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Posted requests

void Main::webPosSendNow(std::string_view name) {
  noteCall(Call::webPosSendNow, -1, {-1, -1, 0.0f, 0.0f, name});
  const Character* p = character(playerNo);
  if (!p) return;
  share::PositionRecord r;
  r.position = p->object().position();
  r.heading = p->object().eulerAngles().y;
  r.sex = p->sex;
  r.hairNo = p->hairNo;
  r.cosNo = p->cosNo;
  r.megane = p->megane;
  r.isItemHave = p->isItemHave;
  r.speed = p->speed;
  webPosSend(name, share::positionRecordText(r));
}

void Main::webPosSend(std::string_view name, std::string_view pos) {
  if (iOS || !shareOn()) return;
  start(HttpGet(share::posTarget(chatRoomNoSetting(), playerKey(name), pos), {}), "HttpGet", kShareRuns);
}

void Main::webChat(std::string_view name, std::string_view line) {
  noteCall(Call::webChat, -1, {-1, -1, 0.0f, 0.0f, line});
  if (iOS || !shareOn()) return;
  start(HttpGet2(share::addTarget(chatRoomNoSetting(), name, env1.uniqueStr, line)), "HttpGet2", kShareRuns);
}

bool Main::webCmdSend(std::string_view myName, std::string_view targetName, std::string_view command,
                      eng::Ref<eng::SceneObject> gift) {
  if (iOS || myName.empty() || !shareOn()) return false;
  noteCall(Call::webCmdSend, -1, {-1, -1, 0.0f, 0.0f, command});
  start(HttpGet(share::setTarget(playerKey(myName), targetName, command), gift), "HttpGet", kShareRuns);
  return true;
}

std::string Main::playerKey(std::string_view name) const {
  std::string key(name);
  key += ':';
  key += env1.uniqueStr;
  return key;
}

eng::Routine Main::CheckTimeOut(std::shared_ptr<share::PostWatch> watch, float timeout) {
  const double began = world().time().timeAsDouble();
  for (;;) {
    if (watch->request->isDone()) break;
    if (world().time().timeAsDouble() - began >= static_cast<double>(timeout)) {
      eng::logInfo("webApi error:TimeOut");
      watch->timedOut = true;
      // Given up on for good: a reply coming later is neither read nor logged.
      shareTransport().cancel(*watch->request);
      settleNote(*watch->request, "timeout");
      break;
    }
    co_await eng::nextFrame();
  }
  co_await eng::nextFrame();
}

eng::Routine Main::HttpGet(std::string target, eng::Ref<eng::SceneObject> gift) {
  auto watch = std::make_shared<share::PostWatch>();
  watch->request = shareRequest(target);
  if (!watch->request) co_return;
  co_await CheckTimeOut(watch, share::kWatchSeconds);
  const eng::HttpRequest& req = *watch->request;
  if (watch->timedOut) {
    // The server may hold the gift all the same: it counts as given.
    settleGift(gift, false);
    co_return;
  }
  if (!req.error().empty()) {
    eng::logInfo("webApi error:%s", req.error().c_str());
    settleNote(req, req.error());
    settleGift(gift, true);
  } else {
    eng::logInfo("webApi success:%s", req.text().c_str());
    settleNote(req, "ok");
    settleGift(gift, false);
  }
}

eng::Routine Main::HttpGet2(std::string target) {
  auto watch = std::make_shared<share::PostWatch>();
  watch->request = shareRequest(target);
  if (!watch->request) co_return;
  co_await CheckTimeOut(watch, share::kWatchSeconds);
  if (watch->timedOut) co_return;
  const eng::HttpRequest& req = *watch->request;
  if (!req.error().empty()) {
    eng::logInfo("webApi error:%s", req.error().c_str());
    settleNote(req, req.error());
  } else {
    eng::logInfo("webApi success:%s", req.text().c_str());
    settleNote(req, "ok");
    ChatUpdateNow();
  }
}

void Main::settleGift(eng::Ref<eng::SceneObject> gift, bool giveBack) {
  eng::SceneObject* food = gift.get();
  if (!food) return;
  if (!giveBack) {
    world().destroy(food);
    return;
  }
  food->setActive(true);
  Character* p = character(playerNo);
  if (!p) return;
  if (!p->holdItem) {
    p->itemEquipRightHand(food);
  } else {
    food->setParent(nullptr, true);
    food->setPosition(p->object().position());
  }
  p->showMessage(English ? "赠送失败" : "渡せませんでした");
}

eng::Routine Main::CmdUnsetUpdateNow(std::string value) {
  shareRequest(share::unsetRoomTarget(chatRoomNoSetting(), value));
  co_await eng::nextFrame();
}

// ---------------------------------------------------------------------------------------------
// The pollers

share::Poller& Main::poller(SharePoll which) {
  switch (which) {
    case SharePoll::Chat: return share.chat;
    case SharePoll::User: return share.user;
    default: return share.cmd;
  }
}

eng::Routine Main::ChatUpdate() { return pollShare(SharePoll::Chat); }
eng::Routine Main::UserUpdate() { return pollShare(SharePoll::User); }
eng::Routine Main::CmdUpdate() { return pollShare(SharePoll::Cmd); }

eng::Routine Main::pollShare(SharePoll which) {
  // The routine belongs to this manager and dies with it: `this` and its state stay valid.
  using share::PollPhase;
  const float pauseSeconds = which == SharePoll::Chat ? kChatPauseSeconds
                      : which == SharePoll::User ? kUserPauseSeconds
                                                 : kCmdPauseSeconds;
  // Where a stop left it: in its pause it sends at once, while waiting it looks at the old
  // request first; only the very first start waits a frame.
  bool sendNow = poller(which).phase == PollPhase::Pause;
  bool watchOld = poller(which).phase == PollPhase::Reply;
  if (poller(which).phase == PollPhase::Idle) {
    poller(which).phase = PollPhase::FirstFrame;
    co_await eng::nextFrame();
  }
  for (;;) {
    if (!watchOld) {
      if (!sendNow) {
        poller(which).phase = PollPhase::Pause;
        co_await eng::seconds(pauseSeconds);
      }
      sendNow = false;
      // The room is read as each request goes out.
      const int room = chatRoomNoSetting();
      share::Poller& p = poller(which);
      p.request = shareRequest(which == SharePoll::Chat   ? share::chatTarget(room)
                               : which == SharePoll::User ? share::userTarget(room)
                                                          : share::cmdTarget());
      p.sentAt = world().time().time();
      p.phase = PollPhase::Reply;
    }
    watchOld = false;
    if (poller(which).request) {
      co_await eng::until([this, which] {
        const share::Poller& p = poller(which);
        return p.request->isDone() || world().time().time() - p.sentAt > share::kWatchSeconds;
      });
      share::Poller& p = poller(which);
      eng::HttpRequest& req = *p.request;
      if (!req.isDone()) {
        shareTransport().cancel(req);
        settleNote(req, "given up");
      } else if (req.error().empty() && !req.text().empty()) {
        settleNote(req, "ok");
        if (which == SharePoll::Chat) showChatReply(req);
        else if (which == SharePoll::User) placeGhosts(req.text());
        else handleCommands(req.text());
      } else {
        settleNote(req, req.error().empty() ? "ok" : req.error());
      }
      p.request.reset();
    }
  }
}

void Main::showChatReply(const eng::HttpRequest& request) {
  if (eng::Text* t = ChatText.get()) t->setText(share::chatDisplayText(request.text()));
}

void Main::ChatUpdateNow() {
  noteCall(Call::ChatUpdateNow, -1);
  if (iOS) return;
  start(chatFetchOnce(), "ChatUpdateNow", kShareRuns);
}

eng::Routine Main::chatFetchOnce() {
  std::shared_ptr<eng::HttpRequest> req = shareRequest(share::chatTarget(chatRoomNoSetting()));
  if (!req) co_return;
  const float sentAt = world().time().time();
  // Only trivially destructible captures inside an awaited expression; `req` outlives the wait.
  const eng::HttpRequest* watched = req.get();
  co_await eng::until([this, watched, sentAt] {
    return watched->isDone() || world().time().time() - sentAt > share::kWatchSeconds;
  });
  if (!req->isDone()) {
    shareTransport().cancel(*req);
    settleNote(*req, "given up");
  } else {
    settleNote(*req, req->error().empty() ? "ok" : req->error());
    if (req->error().empty() && !req->text().empty()) showChatReply(*req);
  }
}

void Main::startPollers(bool withChat) {
  if (iOS) return;
  // One routine per poller: a second one would share its progress and send twice.
  if (withChat && !chatRoutine.alive()) chatRoutine = start(ChatUpdate(), "ChatUpdate", kShareRuns);
  if (!ghostRoutine.alive()) ghostRoutine = start(UserUpdate(), "UserUpdate", kShareRuns);
  if (!cmdRoutine.alive()) cmdRoutine = start(CmdUpdate(), "CmdUpdate", kShareRuns);
}

void Main::chatOff() {
  if (iOS) return;
  cmdRoutine.stop();
  chatRoutine.stop();
  ghostRoutine.stop();
  noteCall(Call::chatOff, -1);
  const int slots = std::min(ghostMaxSetting(), ghostCount);
  for (int i = 0; i < slots; ++i) {
    const auto slot = static_cast<size_t>(i);
    for (eng::Ref<eng::SceneObject>* ref : {&netGhostName[slot], &netGhostName2[slot], &netGhost[slot]}) {
      if (eng::SceneObject* ob = ref->get()) world().destroy(ob);
      ref->reset();
    }
    netGhostKey[slot].clear();
  }
}

// ---------------------------------------------------------------------------------------------
// Hooks of a share service that counts things: nothing calls through to a server.

void Main::webApi(std::string_view, std::string_view, std::string_view) {}
void Main::webApiSet(std::string_view, std::string_view) {}
void Main::webApiInc(std::string_view, int) {}
void Main::webApiGet(std::string_view) {}
void Main::_share() {}

}  // namespace game
