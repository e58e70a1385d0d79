/*
 * Lets a test play the share server by hand, in a live world stepped at a fixed frame length.
 * Requests from the manager land in the fake transport and stay open there; the test settles them
 * by a part of their URL, then steps frames so that the waiting routines notice. The fixture fills
 * in the base URL, the unique string, the transport and the window fields before its first frame.
 * Windows start closed, so polling begins when a test opens one or starts the pollers itself.
 */
#pragma once
// A transport that keeps every share request open until the test settles it, and a manager with
// the share windows' fields, for the share client's timing and handler tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/net.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/game_fixture.h"
#include "tests/game/live_world_fixture.h"

namespace game::testing {

class FakeTransport final : public eng::HttpTransport {
 public:
  std::shared_ptr<eng::HttpRequest> get(std::string url, eng::HttpRequestDef def = {}) override {
    // Recorded before the refusal check, so it holds the options of the latest call even if that
    // call was refused.
    lastDef = def;
    auto req = std::make_shared<eng::HttpRequest>(std::move(url));
    if (refuse) {
      // A refused request comes back already settled with status 0 and is not added to the sent
      // list, so counts leave it out.
      req->settle(0, {}, "too many open requests (16)");
      return req;
    }
    sent.push_back(req);
    return req;
  }
  void cancel(eng::HttpRequest& request) override {
    // A settled request keeps its outcome and does not add to the cancel count.
    if (request.isDone()) return;
    request.settle(0, {}, "cancelled");
    ++cancels;
  }
  size_t openCount() const override {
    size_t n = 0;
    for (const auto& r : sent) n += !r->isDone();
    return n;
  }

  // The requests sent whose URL contains `part`, oldest first.
  std::vector<std::shared_ptr<eng::HttpRequest>> with(std::string_view part) const {
    std::vector<std::shared_ptr<eng::HttpRequest>> out;
    for (const auto& r : sent)
      if (r->url().find(part) != std::string::npos) out.push_back(r);
    return out;
  }
  size_t count(std::string_view part) const { return with(part).size(); }
  // Null when nothing matches, so a test that may find no request has to check before reading the
  // URL.
  std::shared_ptr<eng::HttpRequest> last(std::string_view part) const {
    auto all = with(part);
    return all.empty() ? nullptr : all.back();
  }
  // Ends the newest open request whose URL contains `part`.
  bool reply(std::string_view part, std::string body, long status = 200) {
    // Searches from the newest request back and skips settled ones, so an older open request can
    // still be answered after a newer one is done. False means that nothing open matched.
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (!(*it)->isDone() && (*it)->url().find(part) != std::string::npos) {
        (*it)->settle(status, std::move(body), status >= 400 ? "HTTP " + std::to_string(status) : std::string());
        return true;
      }
    return false;
  }
  // Status 0 with an error text stands for a request that got no HTTP answer, unlike a reply of
  // 400 or more.
  bool fail(std::string_view part, std::string error) {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (!(*it)->isDone() && (*it)->url().find(part) != std::string::npos) {
        (*it)->settle(0, {}, std::move(error));
        return true;
      }
    return false;
  }

  // Grows for the whole test: settled and cancelled requests stay in it, so counts are totals
  // since the start and not numbers of open requests.
  std::vector<std::shared_ptr<eng::HttpRequest>> sent;
  eng::HttpRequestDef lastDef;
  bool refuse = false;
  int cancels = 0;
};

inline constexpr double kShareFrame = 1.0 / 60.0;

struct ShareClient : LiveWorldFixture {
  FakeTransport transport;
  Character* player = nullptr;
  eng::Text* chatText = nullptr;
  eng::Text* message = nullptr;
  eng::InputField* chatName = nullptr;
  eng::InputField* chatLine = nullptr;
  eng::InputField* ghostName = nullptr;
  eng::SceneObject* chatWindow = nullptr;
  eng::SceneObject* ghostWindow = nullptr;

  ShareClient() : LiveWorldFixture(11) {
    for (int i = 0; i < 3; ++i) bindBareBody(castMemberAt(eng::Vec3(5.0f * static_cast<float>(i), 0.0f, 0.0f)));
    player = Main::character(Main::playerNo);
    message = &world.createObject("Message").addComponent<eng::Text>();
    player->gameMessage = message;
    main->share.baseUrl = "http://share.test/";
    main->share.transport = &transport;
    main->env1.uniqueStr = "Xy7";
    chatWindow = &objectAtPath(world, "/Canvas/Chat");
    ghostWindow = &objectAtPath(world, "/Canvas/Ghost");
    chatName = &world.createObject("NameField", chatWindow).addComponent<eng::InputField>();
    chatLine = &world.createObject("TextField", chatWindow).addComponent<eng::InputField>();
    chatText = &world.createObject("Text", chatWindow).addComponent<eng::Text>();
    ghostName = &world.createObject("NameField", ghostWindow).addComponent<eng::InputField>();
    main->ChatNameField = chatName;
    main->ChatTextField = chatLine;
    main->ChatText = chatText;
    main->GhostNameField = ghostName;
    Main::canvas = world.find("/Canvas");
    chatWindow->setActive(false);
    ghostWindow->setActive(false);
    frame();
  }
  // These flags are static and would otherwise carry over into the next test.
  ~ShareClient() override { Main::English = Main::iOS = false; }

  void frame() {
    world.setNextFrameTime(kShareFrame);
    world.step();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Rounds up to whole frames, so 0.5 s is 30 frames. The small subtraction keeps a quotient a
  // hair above a whole number from costing an extra frame.
  void seconds(double s) { frames(static_cast<int>(std::ceil(s / kShareFrame - 1e-9))); }
  double now() const { return world.time().timeAsDouble(); }
  // The windows as their buttons open them: the reset, the slots, the pollers.
  void openChat() { main->onButtonClick(0, 8); }
  void openGhosts() { main->onButtonClick(0, 9); }
  // Frames until a request containing `part` is sent (at most `limit` seconds); its send time.
  double untilSent(const std::string& part, size_t count, double limit = 12.0) {
    // The count is a total, so a number already reached returns at once without a frame. When the
    // limit runs out the result is -1, which callers test with > 0.
    for (int i = 0; i < static_cast<int>(limit / kShareFrame) && transport.count(part) < count; ++i) frame();
    return transport.count(part) >= count ? now() : -1.0;
  }
};

}  // namespace game::testing
