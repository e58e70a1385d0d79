/*
 * Runs HTTP GET requests through libcurl's multi interface, without blocking the caller on a
 * transfer. get sets up a Transfer and adds it to the open list; poll advances the open transfers
 * and hands those curl reports as done to finish. The caller and the Transfer share one
 * HttpRequest, where status, body and error appear, and failures are reported there rather than
 * thrown. A hook in the Input stage drives this through pollFrame. The open list has no lock, so
 * calls must not overlap between threads.
 */
#include "engine/io/net.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "engine/core/log.h"

namespace eng {

namespace {

constexpr long kMaxRedirects = 8;
constexpr const char* kSchemes = "http,https";

// curl_global_init is not thread-safe and must run before any other curl call; never undone,
// because other libraries of the process (TLS) may share what it set up.
bool curlReady() {
  static std::once_flag once;
  static bool ready = false;
  // A failed set-up is remembered as well and not tried again.
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

}  // namespace

struct Http::Curl {
  CURLM* multi = nullptr;
  ~Curl() {
    if (multi) curl_multi_cleanup(multi);
  }
};

// Curl keeps raw pointers to this object and its error buffer, so it must stay at one address
// until its handle is removed. The open list therefore holds it by unique_ptr.
struct Http::Transfer {
  CURL* easy = nullptr;
  std::shared_ptr<HttpRequest> req;
  size_t maxBody = 0;
  bool overCap = false;
  char errorText[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
  }

  static size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Accepted chunks keep the body within maxBody, so this subtraction cannot wrap, while adding
    // the sizes could. With a cap of 10 and 8 bytes held, 2 more fit and 3 are refused whole.
    if (n > t.maxBody - t.req->body_.size()) {
      t.overCap = true;
      return 0;  // curl stops the transfer with a write error
    }
    t.req->body_.append(data, n);
    return n;
  }

  // Runs for each header line, so the status is known while the body still arrives; after a
  // redirect the later reply overwrites it. Returning less than the full size would make curl
  // abort.
  static size_t onHeader(char*, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    long status = 0;
    if (curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) t.req->status_ = status;
    return size * count;
  }
};

Http::Http(World& world) : curl_(std::make_unique<Curl>()) {
  if (curlReady()) curl_->multi = curl_multi_init();
  if (!curl_->multi) logError("http: libcurl could not be set up; every request will fail");
  world.addHook(Stage::Input, [this](World&) { pollFrame(); });
}

// Callers may still hold these requests and wait for done_, so each is completed as cancelled.
// Clearing the list here frees the easy handles before the multi handle goes.
Http::~Http() {
  for (auto& t : open_) {
    curl_multi_remove_handle(curl_->multi, t->easy);
    t->req->error_ = "cancelled";
    t->req->done_ = true;
  }
  open_.clear();
}

std::shared_ptr<HttpRequest> Http::get(std::string url, HttpRequestDef def) {
  auto req = std::make_shared<HttpRequest>();
  req->url_ = std::move(url);
  if (!curl_->multi) {
    req->error_ = "HTTP is unavailable (libcurl could not be set up)";
    req->done_ = true;
    return req;
  }
  if (open_.size() >= maxOpen_) {
    req->error_ = "too many open requests (" + std::to_string(maxOpen_) + ")";
    req->done_ = true;
    return req;
  }
  auto t = std::make_unique<Transfer>();
  t->req = req;
  t->maxBody = def.maxBodyBytes > 0 ? def.maxBodyBytes : HttpRequestDef{}.maxBodyBytes;
  // The ceiling of 1e6 seconds is 1e9 milliseconds, which still fits a 32-bit long.
  const double timeout =
      std::min(def.timeoutSeconds > 0 ? def.timeoutSeconds : HttpRequestDef{}.timeoutSeconds, 1.0e6);
  t->easy = curl_easy_init();
  if (!t->easy) {
    req->error_ = "cannot start the request (libcurl is out of memory)";
    req->done_ = true;
    return req;
  }

  CURL* e = t->easy;
  bool ok = true;
  // One refused option fails the whole request, so none runs without its limits.
  auto set = [&ok](CURLcode c) { ok = ok && c == CURLE_OK; };
  set(curl_easy_setopt(e, CURLOPT_URL, req->url_.c_str()));
  set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
  // Replies are only ever text for the game: no file://, no other protocol, not even by redirect.
  set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kSchemes));
  set(curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kSchemes));
  set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects));
  // The share server's values are escaped by the caller; "/../" or "%2f" must reach it untouched.
  set(curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L));
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
  // No SIGALRM around name look-ups: the game's thread must never be interrupted by curl.
  set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000.0 + 0.5)));
  set(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBody)));
  set(curl_easy_setopt(e, CURLOPT_USERAGENT, "school"));
  set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody));
  set(curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get()));
  set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader));
  set(curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get()));
  set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText));
  set(curl_easy_setopt(e, CURLOPT_PRIVATE, t.get()));
  if (!ok || curl_multi_add_handle(curl_->multi, e) != CURLM_OK) {
    req->error_ = "cannot start the request (libcurl refused its options)";
    req->done_ = true;
    return req;
  }
  // Must precede the poll, which looks finished transfers up in this list. That poll may already
  // complete the request, so callers can get it back done.
  open_.push_back(std::move(t));
  // Connecting starts now rather than at the next frame's poll.
  poll();
  return req;
}

void Http::poll() {
  if (open_.empty()) return;
  int running = 0;
  curl_multi_perform(curl_->multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(curl_->multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    void* priv = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    auto* t = static_cast<Transfer*>(priv);
    const CURLcode code = msg->data.result;  // msg is invalid once its handle is removed
    finish(*t, code);
    // Destroys the Transfer, so finish has to come first.
    open_.erase(std::find_if(open_.begin(), open_.end(), [t](const auto& p) { return p.get() == t; }));
  }
}

void Http::cancel(HttpRequest& request) {
  auto it = std::find_if(open_.begin(), open_.end(), [&request](const auto& t) { return t->req.get() == &request; });
  if (it == open_.end()) return;
  curl_multi_remove_handle(curl_->multi, (*it)->easy);
  request.error_ = "cancelled";
  request.done_ = true;
  // Comes last because the Transfer may hold the last reference to `request`.
  open_.erase(it);
}

void Http::pollFrame() {
  using Clock = std::chrono::steady_clock;
  const auto now = [] { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); };
  poll();
  // Waits out the rest of the pacing interval while transfers are open. With 0.016 s pacing and
  // the last poll ended 0.004 s ago, about 12 ms remain, cut short if every transfer finishes.
  if (pacingSeconds_ > 0.0 && !open_.empty() && lastFramePoll_ >= 0.0) {
    const double until = lastFramePoll_ + pacingSeconds_;
    for (double left = until - now(); left > 0.0 && !open_.empty(); left = until - now()) {
      int ready = 0;
      // A remainder under 1 ms would truncate to 0 and make the loop spin, hence the minimum of 1.
      curl_multi_poll(curl_->multi, nullptr, 0, std::max(1, static_cast<int>(left * 1000.0)), &ready);
      poll();
    }
  }
  lastFramePoll_ = now();
}

void Http::finish(Transfer& t, int code) {
  HttpRequest& req = *t.req;
  long status = 0;
  if (curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status != 0) req.status_ = status;
  curl_multi_remove_handle(curl_->multi, t.easy);

  const auto result = static_cast<CURLcode>(code);
  // Tested first, because a chunk refused by onBody reaches here as a plain write error.
  if (t.overCap || result == CURLE_FILESIZE_EXCEEDED) {
    req.error_ = "reply body larger than " + std::to_string(t.maxBody) + " bytes";
  } else if (result != CURLE_OK) {
    req.error_ = curl_easy_strerror(result);
    if (t.errorText[0] != '\0') req.error_ += std::string(": ") + t.errorText;
  } else if (req.status_ >= 400) {
    req.error_ = "HTTP " + std::to_string(req.status_);
  }
  req.done_ = true;
}

// The first outcome stands: a finished request is left unchanged.
void HttpRequest::settle(long status, std::string body, std::string error) {
  if (done_) return;
  status_ = status;
  body_ = std::move(body);
  error_ = std::move(error);
  done_ = true;
}

// Meant for single values, not whole URLs, as '/' and ':' are escaped too. Works byte by byte: a
// space gives '+', the UTF-8 bytes C3 A9 give `%c3%a9`, and `%20` becomes `%2520`.
std::string escapeUrl(std::string_view text) {
  static constexpr std::string_view kEscaped = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == ' ') {
      out += '+';
    } else if (b < 0x20 || b > 0x7E || kEscaped.find(ch) != std::string_view::npos) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace eng
