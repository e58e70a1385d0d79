/*
 * Answers GET requests on a loopback port from users and chat lines kept per room and one command
 * list shared by the rooms. start() binds and gives the listening to a thread; the handler logs
 * the raw target, copies the knobs of its action, may wait for a release, then builds the reply
 * through answerLocked(), the path answer() takes too. One mutex guards this state, so another
 * thread can seed, read and release while requests run.
 */
#include "tools/share_server/share_server.h"

#include <httplib.h>

#include <array>
#include <utility>

namespace tools {

namespace {

constexpr size_t kChatLinesKept = 50;
constexpr std::array<std::string_view, 13> kGiftFoods = {"可乐", "水瓶", "蛋糕", "甜甜圈", "汉堡", "火腿煎蛋", "冰淇淋",
                                                         "牛奶", "华夫饼", "罐头", "鱼", "锅菜", "南瓜"};

// Keeps empty pieces, so even empty text yields one element: "a<><>b" gives "a", "" and "b". The
// pieces are views into `s`, which must outlive them.
std::vector<std::string_view> split(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> out;
  size_t from = 0;
  for (size_t at = s.find(sep); at != std::string_view::npos; at = s.find(sep, from)) {
    out.push_back(s.substr(from, at - from));
    from = at + sep.size();
  }
  out.push_back(s.substr(from));
  return out;
}

// The query's raw pairs: split on "&" and the first "=" of each; nothing decoded yet.
std::map<std::string, std::string, std::less<>> rawQuery(std::string_view target) {
  std::map<std::string, std::string, std::less<>> q;
  const size_t mark = target.find('?');
  if (mark == std::string_view::npos) return q;
  for (std::string_view pair : split(target.substr(mark + 1), "&")) {
    const size_t eq = pair.find('=');
    // A pair without "=" becomes a key with an empty value. emplace leaves an existing key alone,
    // so the first of two equal keys counts.
    if (eq == std::string_view::npos) q.emplace(std::string(pair), std::string());
    else q.emplace(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
  }
  return q;
}

std::string valueOf(const std::map<std::string, std::string, std::less<>>& q, std::string_view key) {
  const auto it = q.find(key);
  return it == q.end() ? std::string() : it->second;
}

// A room is one digit: "no=7" gives 7, while a missing, longer or non-digit value such as "no=12"
// falls back to room 0.
int roomOf(const std::map<std::string, std::string, std::less<>>& q) {
  const std::string no = formDecode(valueOf(q, "no"));
  if (no.size() != 1 || no[0] < '0' || no[0] > '9') return 0;
  return no[0] - '0';
}

std::string actionOf(std::string_view target) { return formDecode(valueOf(rawQuery(target), "act")); }

std::string withoutId(const std::string& key) {
  const size_t colon = key.rfind(':');
  return colon == std::string::npos ? key : key.substr(0, colon);
}

std::string crlfLines(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

}  // namespace

std::string formDecode(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() + 0 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      // Two hex digits make one byte: "%41" is 4 * 16 + 1 = 65, "A". A multi-byte UTF-8 character
      // is rebuilt one byte at a time.
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

ShareServer::ShareServer() : server_(std::make_unique<httplib::Server>()) {}

ShareServer::~ShareServer() { stop(); }

int ShareServer::start(int port) {
  server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    // The raw target: httplib's own parameters are decoded already and would split "<>" wrongly.
    const std::string target = req.target;
    ActionKnobs knobs;
    std::string reply;
    {
      std::unique_lock lock(mutex_);
      targets_.push_back(target);
      const std::string action = actionOf(target);
      if (auto it = knobs_.find(action); it != knobs_.end()) knobs = it->second;
      if (knobs.hold && !stopping_) {
        // The generation read here marks this wait. If it is 2, a release() making it 3 frees the
        // requests now waiting, while a later one reads 3 and waits for the next. Waiting gives up
        // the mutex, without which release() could not get in.
        const unsigned generation = releases_[action];
        ++held_;
        released_.wait(lock, [&] { return stopping_ || releases_[action] != generation; });
        --held_;
      }
      // Built after the wait, so a held reply shows the state at its release. A scripted text
      // bypasses answerLocked() and so leaves the protocol's state unchanged.
      reply = knobs.text ? *knobs.text : answerLocked(target);
      if (crlf_) reply = crlfLines(reply);
    }
    while (reply.size() < knobs.padTo) reply += std::string(1023, 'x') + "\n";
    res.status = knobs.status;
    if (knobs.drop) {
      // A length promised and never delivered: the client sees the connection go.
      auto body = std::make_shared<std::string>(std::move(reply));
      // The announced length is 64 bytes more than the body. Once half is sent, the next call has
      // a non-zero offset and returns false, which makes httplib abandon the reply.
      res.set_content_provider(body->size() + 64, "text/plain",
                               [body](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0) sink.write(body->data(), body->size() / 2);
                                 return offset == 0;
                               });
      return;
    }
    res.set_content(reply, "text/plain; charset=utf-8");
  });
  // Binding is done on the caller's thread, so a failure comes back as -1 and a port chosen by the
  // system is known before start() returns.
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ < 0) return -1;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  return port_;
}

void ShareServer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Held handlers must wake before the join below, which could not finish while one still waits.
  released_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string ShareServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void ShareServer::setKnobs(const std::string& action, ActionKnobs knobs) {
  std::lock_guard lock(mutex_);
  knobs_[action] = std::move(knobs);
}

void ShareServer::setCrlf(bool on) {
  std::lock_guard lock(mutex_);
  crlf_ = on;
}

void ShareServer::release(const std::string& action) {
  {
    std::lock_guard lock(mutex_);
    ++releases_[action];
  }
  released_.notify_all();
}

size_t ShareServer::heldCount() const {
  std::lock_guard lock(mutex_);
  return held_;
}

std::vector<std::string> ShareServer::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

size_t ShareServer::countOf(std::string_view action) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const std::string& t : targets_) n += actionOf(t) == action;
  return n;
}

void ShareServer::addChatLine(int room, const std::string& line) {
  std::lock_guard lock(mutex_);
  chat_[room].push_back(line);
}

void ShareServer::setUser(int room, const std::string& key, const std::string& record) {
  std::lock_guard lock(mutex_);
  auto& users = users_[room];
  for (auto& [k, r] : users)
    if (k == key) {
      r = record;
      return;
    }
  users.emplace_back(key, record);
}

void ShareServer::addCommand(const std::string& sender, const std::string& addressee, const std::string& command) {
  std::lock_guard lock(mutex_);
  commands_.push_back({sender, addressee, command});
}

std::vector<std::string> ShareServer::pendingCommands() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const Command& c : commands_) out.push_back(c.sender + "<>" + c.addressee + "<>" + c.command);
  return out;
}

std::string ShareServer::answer(std::string_view target) {
  std::lock_guard lock(mutex_);
  return answerLocked(target);
}

// The caller must hold mutex_; it is not recursive, so locking it again here would deadlock.
std::string ShareServer::answerLocked(std::string_view target) {
  const auto q = rawQuery(target);
  const std::string act = formDecode(valueOf(q, "act"));
  const int room = roomOf(q);
  std::vector<std::string> val;
  const std::string rawVal = valueOf(q, "val");
  // Split before decoding: an encoded "%3C%3E" inside a value stays part of it instead of acting
  // as a separator.
  for (std::string_view piece : split(rawVal, "<>")) val.push_back(formDecode(piece));
  if (act == "pos" && val.size() >= 2) {
    auto& users = users_[room];
    for (auto& [k, r] : users)
      if (k == val[0]) {
        r = val[1];
        return "ok";
      }
    users.emplace_back(val[0], val[1]);
    return "ok";
  }
  if (act == "add" && val.size() >= 2) {
    // Drops the message up to its first colon, so "A<>x:hi" is stored as "A: hi".
    const size_t colon = val[1].find(':');
    const std::string line = colon == std::string::npos ? val[1] : val[1].substr(colon + 1);
    auto& lines = chat_[room];
    lines.push_back(val[0] + ": " + line);
    // With 51 lines the range runs from begin to end - 50, so only the oldest goes.
    if (lines.size() > kChatLinesKept) lines.erase(lines.begin(), lines.end() - kChatLinesKept);
    return "ok";
  }
  if (act == "set") {
    if (val.size() < 3) return "ng";
    for (std::string_view food : kGiftFoods)
      if (val[2] == "give," + std::string(food)) {
        commands_.push_back({val[0], val[1], val[2]});
        return "ok";
      }
    return "ng";
  }
  if (act == "chat") {
    std::string out;
    for (const std::string& line : chat_[room]) out += line + "\n";
    return out;
  }
  if (act == "user") {
    std::string out;
    for (const auto& [k, r] : users_[room]) out += k + ">" + r + "\n";
    return out;
  }
  if (act == "cmd") {
    std::string out;
    for (const Command& c : commands_) out += withoutId(c.sender) + "<>" + c.addressee + "<>" + c.command + "\n";
    return out;
  }
  if (act == "unset" && !val.empty()) {
    // Removes only the oldest command for this addressee, so two gifts take two calls. The loop
    // must stop there, since erase() invalidates the iterator.
    for (auto it = commands_.begin(); it != commands_.end(); ++it)
      if (it->addressee == val[0]) {
        commands_.erase(it);
        break;
      }
    return "ok";
  }
  // Unknown actions, and "pos" or "add" with too few pieces, end here: nothing is stored, yet the
  // reply is "ok".
  return "ok";
}

}  // namespace tools
