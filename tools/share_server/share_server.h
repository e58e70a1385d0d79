#pragma once
// The loopback share server: a test peer that answers "share.cgi" as the game's share client
// expects, on 127.0.0.1 only. Not a product: it keeps everything in memory, has no expiry and
// trusts nobody's input beyond what its tests need. Knobs per action make it slow, failing or
// odd on purpose (a held reply, an HTTP status, a dropped connection, CRLF line ends, a scripted
// reply text, an oversize body).
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tools {

struct ActionKnobs {
  bool hold = false;                // the reply waits until release(action) (or stop())
  int status = 200;                 // the HTTP status of the reply
  bool drop = false;                // the connection is closed half way through the reply
  std::optional<std::string> text;  // this text instead of the protocol's reply
  size_t padTo = 0;                 // the reply is padded with "x" lines to at least this many bytes
};

class ShareServer {
 public:
  ShareServer();
  ~ShareServer();
  ShareServer(const ShareServer&) = delete;
  ShareServer& operator=(const ShareServer&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free one) on a thread of its own. The port, or -1.
  int start(int port = 0);
  // Releases every held reply and stops listening. Safe to call twice.
  void stop();
  int port() const { return port_; }
  std::string baseUrl() const;  // "http://127.0.0.1:PORT/"

  void setKnobs(const std::string& action, ActionKnobs knobs);
  void setCrlf(bool on);         // every reply's line ends become "\r\n"
  void release(const std::string& action);
  size_t heldCount() const;

  // Every request target received, raw, in arrival order (for the tests and the demo).
  std::vector<std::string> targets() const;
  size_t countOf(std::string_view action) const;

  // The protocol's state, readable and seedable.
  void addChatLine(int room, const std::string& line);
  void setUser(int room, const std::string& key, const std::string& record);
  void addCommand(const std::string& sender, const std::string& addressee, const std::string& command);
  std::vector<std::string> pendingCommands() const;  // "sender<>addressee<>command", oldest first

  // The reply text of one raw target, as the protocol gives it (no knobs); for tests.
  std::string answer(std::string_view target);

 private:
  struct Command {
    std::string sender, addressee, command;
  };
  std::string answerLocked(std::string_view target);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, ActionKnobs> knobs_;
  std::map<std::string, unsigned> releases_;  // release generation per action
  size_t held_ = 0;
  bool stopping_ = false;
  bool crlf_ = false;
  std::vector<std::string> targets_;
  std::map<int, std::vector<std::pair<std::string, std::string>>> users_;  // room -> (key, record)
  std::map<int, std::vector<std::string>> chat_;                           // room -> lines
  std::vector<Command> commands_;
};

// Form-decoding of one value: "+" a space, "%hh" a byte; a bad "%" stays as it is.
std::string formDecode(std::string_view text);

}  // namespace tools
