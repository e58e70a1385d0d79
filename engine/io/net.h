#pragma once
// HTTP GET for the share service (world.service<Http>()), on libcurl's multi interface. Transfers
// run on the game's thread without blocking it: the service advances every open transfer once per
// frame in the Input stage (before updates and routines, so both see a reply in the frame it
// completes) and once when a request is made. Replies are text for the caller; nothing is stored.
//
// Rules every request follows: only http and https, also across redirects (at most 8); TLS
// certificates and host names are verified; the URL is sent exactly as given (no encoding, no
// path clean-up): escape values with escapeUrl() first. A URL curl refuses (a space, a control
// character, another scheme) is an error result like any other failure.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace eng {

struct HttpRequestDef {
  double timeoutSeconds = 10.0;     // wall-clock limit of the whole transfer; <= 0: the default;
                                    // at most 1e6
  size_t maxBodyBytes = 1u << 20;   // a longer reply stops the transfer with an error; 0: the default
};

// One GET, shared between the service and the caller. The caller may drop it at any time (the
// transfer still runs to its end) or hold it after the service is gone (it then reads cancelled).
class HttpRequest {
 public:
  HttpRequest() = default;
  explicit HttpRequest(std::string url) : url_(std::move(url)) {}
  const std::string& url() const { return url_; }
  // True once the transfer ended: a reply, a failure, a time-out or a cancel.
  bool isDone() const { return done_; }
  // Empty while running and after a reply with status below 400; otherwise what went wrong, for
  // the log ("HTTP 500", "Timeout was reached: ...", "Couldn't connect to server: ...").
  const std::string& error() const { return error_; }
  // The HTTP status of the reply (0 until the headers arrived, and without any reply).
  long statusCode() const { return status_; }
  // The reply body received so far (also of an error status; within the size cap).
  const std::string& text() const { return body_; }

  // Ends a request made by a transport other than Http (a test double): status, body and error
  // as Http would give them. A request that is already done is left as it is.
  void settle(long status, std::string body, std::string error);

 private:
  friend class Http;
  std::string url_;
  std::string body_;
  std::string error_;
  long status_ = 0;
  bool done_ = false;
};

// Whatever carries GETs for a caller: Http, or a test double that settles its requests itself.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual std::shared_ptr<HttpRequest> get(std::string url, HttpRequestDef def = {}) = 0;
  // Gives up on a request still running: it reads done with error "cancelled" at once and its
  // transfer ends. Done requests and requests of another transport are left alone.
  virtual void cancel(HttpRequest& request) = 0;
  virtual size_t openCount() const = 0;
};

class Http final : public Service, public HttpTransport {
 public:
  // Transfers open at once by default; a further get() is returned done with an error.
  static constexpr size_t kDefaultMaxOpen = 16;

  explicit Http(World& world);
  ~Http() override;  // cancels open transfers: their requests read done with error "cancelled"
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // Starts a GET of `url` as given. Never blocks and never throws; a request that cannot even be
  // set up is returned already done with its error.
  // More than maxOpen() transfers at once: returned done with the error "too many open requests".
  std::shared_ptr<HttpRequest> get(std::string url, HttpRequestDef def = {}) override;
  void cancel(HttpRequest& request) override;
  size_t openCount() const override { return open_.size(); }
  size_t maxOpen() const { return maxOpen_; }
  void setMaxOpen(size_t n) { maxOpen_ = n; }

  // Advances every open transfer without waiting (get() calls it once).
  void poll();
  // The frame's poll (the Input hook). With pacing set (a headless run, whose frames take no
  // time of their own), a frame with transfers open waits on their sockets until `seconds` of
  // wall time have passed since the previous frame's poll, so game time never outruns the far
  // side's clock while a reply is awaited. 0 (the default): never waits.
  void pollFrame();
  void setWallPacing(double seconds) { pacingSeconds_ = seconds; }

 private:
  struct Transfer;
  struct Curl;
  void finish(Transfer& t, int code);

  std::unique_ptr<Curl> curl_;
  std::vector<std::unique_ptr<Transfer>> open_;
  size_t maxOpen_ = kDefaultMaxOpen;
  double pacingSeconds_ = 0.0;
  double lastFramePoll_ = -1.0;  // steady-clock seconds of the previous frame's poll
};

// The share server's escaping of a value: UTF-8 bytes; a space becomes "+"; bytes below 0x20 or
// above 0x7E and the 25 characters  @ & ; : < > = ? " ' / \ ! # % + $ , { } | ^ [ ] `  become "%"
// and two lowercase hex digits; every other byte (letters, digits, - _ . ~ ( ) *) stays.
// "a b&c=d/é" gives "a+b%26c%3dd%2f%c3%a9"; an empty text gives an empty text.
std::string escapeUrl(std::string_view text);

}  // namespace eng
