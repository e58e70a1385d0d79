// The share service's wire texts and reply readers (see share_client.h).
#include "game/share/share_client.h"

#include <charconv>
#include <cmath>

#include "engine/io/net.h"

namespace game::share {

namespace {

// Turns the client's values into request texts for the share script and reads its plain-text
// replies back. Positions go through formatN1 into a record, which a target builder then escapes;
// the "<>" between escaped parts stays raw as the separator. In the other direction Split cuts a
// line into fields and the parsers check each one they use, giving nothing for a malformed line.
// The parsed pieces are views into the reply, so the reply's text must outlive them. No state is
// kept between calls.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A number as the whole of the text, read in the C locale; nothing for "", " 1", "1x", "1e309".
std::optional<double> readNumber(std::string_view s) {
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A fraction or a value outside int gives nothing: "3.0" stops at the "." and so is not the whole
// text.
std::optional<int> readWholeNumber(std::string_view s) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<float> readPlace(std::string_view s) {
  const std::optional<double> v = readNumber(s);
  // from_chars also accepts "inf" and "nan", and a NaN would slip past the limit test because
  // every comparison with it is false. The limit itself is still accepted.
  if (!v || !std::isfinite(*v) || std::fabs(*v) > kCoordinateLimit) return std::nullopt;
  return static_cast<float>(*v);
}

std::string roomText(int room) { return std::to_string(room); }

}  // namespace

std::optional<std::string> normaliseBaseUrl(std::string_view url) {
  if (!startsWith(url, "http://") && !startsWith(url, "https://")) return std::nullopt;
  const size_t schemeEnd = url.find("://") + 3;
  if (url.size() <= schemeEnd) return std::nullopt;
  // The cast matters where char is signed: UTF-8 bytes would be negative there and be refused as
  // control characters.
  for (const char ch : url)
    if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7F) return std::nullopt;
  std::string out(url);
  if (out.back() != '/') out += '/';
  return out;
}

// Halves round away from zero before the text is made: 0.25 becomes 2.5, then 3, and reads "0.3".
std::string formatN1(float v) {
  // -0.04 and 0.0 alike read "0.0"; the far side parses either.
  double d = std::round(static_cast<double>(v) * 10.0) / 10.0;
  // Negative zero compares equal to zero, so this assignment drops the sign that to_chars would
  // otherwise write.
  if (d == 0.0) d = 0.0;
  // The largest float has 39 digits before the point, so sign, point and decimal still fit.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 1);
  if (ec != std::errc()) return "0.0";
  return std::string(buf, end);
}

float heading0To360(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  // fmod keeps the sign of its input: -450 gives -90, and the next line lifts that to 270.
  float h = std::fmod(degrees, 360.0f);
  if (h < 0.0f) h += 360.0f;
  // A tiny negative angle rounds up to 360 itself, which the range leaves out.
  if (h >= 360.0f) h = 0.0f;
  return h;
}

std::string positionRecordText(const PositionRecord& r) {
  std::string s;
  s.reserve(64);
  s += formatN1(r.position.x);
  s += ',';
  s += formatN1(r.position.y);
  s += ',';
  s += formatN1(r.position.z);
  s += ',';
  s += formatN1(heading0To360(r.heading));
  // The order is part of the format: after the four places isItemHave becomes value 9, the one
  // parseUserLine reads as the item.
  for (const int n : {r.sex, r.hairNo, r.cosNo, r.megane, r.isItemHave}) {
    s += ',';
    s += std::to_string(n);
  }
  s += ',';
  s += formatN1(r.speed);
  return s;
}

std::string posTarget(int room, std::string_view playerKey, std::string_view record) {
  return "share.cgi?act=pos&no=" + roomText(room) + "&val=" + eng::escapeUrl(playerKey) + "<>" +
         eng::escapeUrl(record);
}

std::string addTarget(int room, std::string_view name, std::string_view uniqueStr, std::string_view line) {
  // Key and chat line are joined with ":" before escaping, so they travel as one value after the
  // name.
  std::string value(uniqueStr);
  value += ':';
  value += line;
  return "share.cgi?act=add&no=" + roomText(room) + "&val=" + eng::escapeUrl(name) + "<>" + eng::escapeUrl(value);
}

// Sender, addressee and command stand in the order parseCmdLine expects in a reply line; no room
// is sent.
std::string setTarget(std::string_view senderKey, std::string_view targetName, std::string_view command) {
  return "share.cgi?act=set&val=" + eng::escapeUrl(senderKey) + "<>" + eng::escapeUrl(targetName) + "<>" +
         eng::escapeUrl(command);
}

std::string chatTarget(int room) { return "share.cgi?act=chat&no=" + roomText(room); }
std::string userTarget(int room) { return "share.cgi?act=user&no=" + roomText(room); }
std::string cmdTarget() { return "share.cgi?act=cmd"; }
std::string unsetTarget(std::string_view playerKey) { return "share.cgi?act=unset&val=" + eng::escapeUrl(playerKey); }
std::string unsetRoomTarget(int room, std::string_view text) {
  return "share.cgi?act=unset&no=" + roomText(room) + "&val=" + eng::escapeUrl(text);
}

std::vector<std::string_view> Split(std::string_view self, std::string_view separator) {
  std::vector<std::string_view> pieces;
  // An empty separator would be found at the same spot for ever, so the text is returned whole.
  if (separator.empty()) {
    pieces.push_back(self);
    return pieces;
  }
  size_t from = 0;
  for (size_t at = self.find(separator); at != std::string_view::npos; at = self.find(separator, from)) {
    pieces.push_back(self.substr(from, at - from));
    from = at + separator.size();
  }
  // Runs even when the text ends with a separator: "a," gives "a" and an empty piece.
  pieces.push_back(self.substr(from));
  return pieces;
}

std::string_view withoutCR(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::optional<UserLine> parseUserLine(std::string_view line) {
  line = withoutCR(line);
  const size_t first = line.find('>');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view record = line.substr(first + 1);
  // The record ends at a second ">", if there is one. "Ann>1.0,0.0,2.5,90.0,0,1,2,0,7,1.5" gives
  // the name "Ann", heading 90 and item 7.
  if (const size_t second = record.find('>'); second != std::string_view::npos) record = record.substr(0, second);
  const std::vector<std::string_view> values = Split(record, ",");
  if (values.size() < 4) return std::nullopt;
  const std::optional<float> x = readPlace(values[0]), y = readPlace(values[1]), z = readPlace(values[2]),
                             heading = readPlace(values[3]);
  if (!x || !y || !z || !heading) return std::nullopt;
  UserLine u;
  u.name = line.substr(0, first);
  u.position = eng::Vec3(*x, *y, *z);
  u.heading = *heading;
  // A bad item does not spoil the line; the player is kept with no item.
  if (values.size() >= 9) u.item = readWholeNumber(values[8]);
  return u;
}

std::optional<CmdLine> parseCmdLine(std::string_view line) {
  line = withoutCR(line);
  const std::vector<std::string_view> fields = Split(line, "<>");
  if (fields.size() < 3 || fields[1].empty()) return std::nullopt;
  const size_t comma = fields[2].find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view command = fields[2];
  // Nothing checks the item for being empty: "give," is accepted with the verb "give" and an empty
  // item.
  std::string_view item = command.substr(comma + 1);
  // "give,可乐,x": the item is the second piece only.
  if (const size_t next = item.find(','); next != std::string_view::npos) item = item.substr(0, next);
  return CmdLine{fields[0], fields[1], command.substr(0, comma), item};
}

std::string RequestNote::outcomeNow() const {
  // The stored outcome counts only once the request is null, so settling a note means dropping its
  // request too.
  if (!request) return outcome;
  if (!request->isDone()) return "open";
  return request->error().empty() ? "ok" : request->error();
}

std::string chatDisplayText(std::string_view reply) {
  std::string out;
  out.reserve(reply.size());
  for (const char ch : reply) {
    const auto b = static_cast<unsigned char>(ch);
    // Tabs and carriage returns go too; bytes from 0x80 up stay, as they belong to UTF-8
    // sequences.
    if ((b < 0x20 && ch != '\n') || b == 0x7F) continue;
    out += ch;
  }
  // Count characters from the end; a character is a byte that does not continue a sequence.
  size_t chars = 0;
  size_t cut = out.size();
  while (cut > 0) {
    size_t start = cut - 1;
    while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80) --start;
    // Tested before counting, so a text of exactly 4000 characters runs down to cut 0 and loses
    // nothing, while one of 4001 stops with cut on the second character.
    if (chars == kChatDisplayChars) break;
    ++chars;
    cut = start;
  }
  if (cut > 0) out.erase(0, cut);
  return out;
}

}  // namespace game::share
