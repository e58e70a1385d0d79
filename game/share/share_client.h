#pragma once
// The share service's client state and its wire texts. Players of one room meet through one
// script on the share server: positions, chat lines and gifts go out as GET requests, the room's
// chat text, user list and pending commands come back as plain text. Nothing outside text is ever
// trusted: every reply is read here with bounds, in the C locale, and never as markup.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {
class HttpRequest;
class HttpTransport;
}  // namespace eng

namespace game {

// The base URL for one run (`school run --share-url`): used instead of the stored preference
// "share_url" and never stored.
struct ShareOptions {
  static inline std::optional<std::string> url;
  static inline bool offLogged = false;  // "share service off" is logged once per run
};

namespace share {

inline constexpr float kWatchSeconds = 5.0f;          // a request not done by then is given up on
inline constexpr double kTransferSeconds = 10.0;      // wall-clock limit of one transfer
inline constexpr size_t kBodyCapBytes = 256 * 1024;   // a longer reply is an error
inline constexpr size_t kRecentRequests = 20;
inline constexpr size_t kChatDisplayChars = 4000;     // the chat display keeps the last ones
inline constexpr float kCoordinateLimit = 100000.0f;  // user-list places beyond it are passed over
inline constexpr const char* kUrlPreference = "share_url";

// The base URL as the client uses it: http:// or https:// only, ending in "/". Anything else
// (another scheme, a control character or space, an empty text) gives nothing.
std::optional<std::string> normaliseBaseUrl(std::string_view url);

// "N1" as every player's game writes it: "." and one decimal, never grouped (1234.56 ->
// "1234.6"), whatever the process locale.
std::string formatN1(float v);
// The heading of a yaw in degrees, in [0, 360).
float heading0To360(float degrees);

// The position record: x, y, z and heading in "N1", the five look and item numbers, the speed.
struct PositionRecord {
  eng::Vec3 position{};
  float heading = 0.0f;
  int sex = 0, hairNo = 0, cosNo = 0, megane = 0, isItemHave = -1;
  float speed = 0.0f;
};
std::string positionRecordText(const PositionRecord& r);

// The request texts after the base URL.
std::string posTarget(int room, std::string_view playerKey, std::string_view record);
std::string addTarget(int room, std::string_view name, std::string_view uniqueStr, std::string_view line);
std::string setTarget(std::string_view senderKey, std::string_view targetName, std::string_view command);
std::string chatTarget(int room);
std::string userTarget(int room);
std::string cmdTarget();
std::string unsetTarget(std::string_view playerKey);
std::string unsetRoomTarget(int room, std::string_view text);

// Splits at every occurrence of the whole separator, keeping empty pieces ("a<><>b" with "<>"
// gives "a", "", "b"); an empty text gives one empty piece.
std::vector<std::string_view> Split(std::string_view self, std::string_view separator);
// A reply line without one trailing "\r" (a server that ends its lines with CRLF).
std::string_view withoutCR(std::string_view line);

// One line of a user-list reply: name ">" position record. Nothing when the line has no ">",
// fewer than four values, or a place or heading that is not a finite number within
// ±kCoordinateLimit. `item` is value 9 when there are nine or more values and it is a whole number.
struct UserLine {
  std::string_view name;
  eng::Vec3 position{};
  float heading = 0.0f;
  std::optional<int> item;
};
std::optional<UserLine> parseUserLine(std::string_view line);

// One line of a cmd reply: sender "<>" addressee "<>" verb "," item, further fields ignored.
// Nothing when there are fewer than three fields, an empty addressee or no "," in the command.
struct CmdLine {
  std::string_view sender, addressee, verb, item;
};
std::optional<CmdLine> parseCmdLine(std::string_view line);

// The chat display's text of a reply: control characters other than "\n" dropped, the last
// kChatDisplayChars characters kept (never half a UTF-8 sequence).
std::string chatDisplayText(std::string_view reply);

// The three pollers' state, kept across stops: a poller started again continues from here.
enum class PollPhase : uint8_t { Idle, FirstFrame, Pause, Reply };
struct Poller {
  PollPhase phase = PollPhase::Idle;
  std::shared_ptr<eng::HttpRequest> request;  // the poll awaited; null when none went out
  float sentAt = 0.0f;                        // frame time of the send
};

// One request for the record of the last ones: its target and how it ended. While nobody has
// settled it, the outcome is read from the request itself ("open", "ok" or its error).
struct RequestNote {
  std::string target;
  std::string outcome;
  std::shared_ptr<eng::HttpRequest> request;
  std::string outcomeNow() const;
};

// A posted request and whether its watch gave up on it.
struct PostWatch {
  std::shared_ptr<eng::HttpRequest> request;
  bool timedOut = false;
};

struct ShareState {
  std::string baseUrl;                    // empty: the service is off
  eng::HttpTransport* transport = nullptr;  // null: the world's Http
  Poller chat, user, cmd;
  std::deque<RequestNote> recent;         // the last kRecentRequests, oldest first
};

}  // namespace share
}  // namespace game
