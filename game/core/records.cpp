/*
 * Turns the three save records into compact JSON text and back. One eachField overload per record
 * lists its members once, and both the writer and the reader walk that list, so the names written
 * and the names looked for cannot drift apart. Writing streams each member through RecordWriter;
 * reading looks each listed name up in a parsed document and overwrites a field only when the
 * stored value fits, so what the record held beforehand serves as the default. Irregularities are
 * logged and, when the caller passes a report, listed in it. The identity strings are drawn here
 * too.
 */
#include "game/core/records.h"

#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <type_traits>

#include "engine/core/log.h"

namespace game {

namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

// Identities must differ between installs even when every game starts from the same seed, so
// they come from the kernel, not from eng::Random.
void systemEntropy(unsigned char* out, std::size_t n) {
  while (n > 0) {
    // getrandom may deliver fewer bytes than asked for, so the loop advances by what came and asks
    // for the rest.
    const ssize_t got = ::getrandom(out, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Any error other than an interrupted call falls back to the random device, which fills just
      // the bytes still missing, one draw for each.
      std::random_device device("/dev/urandom");
      for (; n > 0; --n) *out++ = static_cast<unsigned char>(device());
      return;
    }
    out += got;
    n -= static_cast<std::size_t>(got);
  }
}

// ---- fields in declaration order: this order is the order of the members in the text --------

template <class R, class F>
  requires std::is_same_v<std::remove_const_t<R>, envData>
void eachField(R& r, F&& f) {
  // Each call passes the member's stored name and the field by reference. R may be const, so the
  // same list serves writeRecord and readInto. Changing a string here makes texts already saved
  // lose that member: the new name counts as missing and the old one as unknown.
  f("uuid", r.uuid);
  f("axis", r.axis);
  f("BloodOK", r.BloodOK);
  f("ZombieSpawn", r.ZombieSpawn);
  f("isCat", r.isCat);
  f("playCount", r.playCount);
  f("rotateSpeed", r.rotateSpeed);
  f("cameraSpeed", r.cameraSpeed);
  f("autoCameraSpeed", r.autoCameraSpeed);
  f("sex", r.sex);
  f("hairNo", r.hairNo);
  f("rev", r.rev);
  f("hairColor", r.hairColor);
  f("megane", r.megane);
  f("eyeColor", r.eyeColor);
  f("cosNo", r.cosNo);
  f("clubNo", r.clubNo);
  f("Fps", r.Fps);
  f("zombieKillerCount", r.zombieKillerCount);
  f("email", r.email);
  f("lockItem", r.lockItem);
  f("userName", r.userName);
  f("greenTimer", r.greenTimer);
  f("BloodOK2", r.BloodOK2);
  f("autoTalk", r.autoTalk);
  f("quality", r.quality);
  f("autoCam", r.autoCam);
  f("shadow", r.shadow);
  f("polMax", r.polMax);
  f("chatUserName", r.chatUserName);
  f("chatRoomNo", r.chatRoomNo);
  f("uniqueStr", r.uniqueStr);
  f("ghostMax", r.ghostMax);
  f("loverName", r.loverName);
  f("chatOnOff", r.chatOnOff);
  f("model", r.model);
  f("vol1", r.vol1);
  f("vol2", r.vol2);
  f("outline", r.outline);
}

template <class R, class F>
  requires std::is_same_v<std::remove_const_t<R>, user>
void eachField(R& r, F&& f) {
  f("day", r.day);
  f("ZombieSpawn", r.ZombieSpawn);
  f("noZombie", r.noZombie);
  f("type", r.type);
  f("fname", r.fname);
  f("lname", r.lname);
  // This one array holds 70 x 70 = 4,900 floats, the bulk of a slot's text.
  f("reputation", r.reputation);
  f("isDead", r.isDead);
  f("isExit", r.isExit);
  f("money", r.money);
  f("inteli", r.inteli);
  f("lover", r.lover);
  f("sex", r.sex);
  f("hairNo", r.hairNo);
  f("rev", r.rev);
  f("hairColor", r.hairColor);
  f("megane", r.megane);
  f("eyeColor", r.eyeColor);
  f("cosNo", r.cosNo);
  f("clubNo", r.clubNo);
  f("model", r.model);
}

template <class R, class F>
  requires std::is_same_v<std::remove_const_t<R>, missionData>
void eachField(R& r, F&& f) {
  f("GP", r.GP);
  f("locked", r.locked);
}

// ---- writing ---------------------------------------------------------------------------------

// The JSON layer writes doubles; the double nearest the float's shortest decimal text prints
// short ("0.1", not "0.10000000149011612") and is kept only when it reads back to the same float.
ordered_json floatValue(float f) {
  // JSON has no form for NaN or infinity, so null stands in for them.
  if (!std::isfinite(f)) return nullptr;
  return detail::floatForJson(f);
}

// Writes a record's members straight into its text, exactly as the JSON layer's compact dump
// of the same object would (a slot record holds some 5,000 numbers: building them as a
// document first cost more than writing them). Each value is printed by the JSON layer's own
// serialiser, so numbers and escapes are the same; member names are the fixed ASCII names
// above and need no escaping.
class RecordWriter {
 public:
  // The serialiser's adapter and out_ append to the same string, so punctuation and values land in
  // call order. The string belongs to the caller and must outlive the writer.
  explicit RecordWriter(std::string& out)
      // Replacement characters instead of an exception: a bad byte in a typed name must never
      // stop the settings from being saved.
      : out_(out), dump_(nlohmann::detail::output_adapter<char>(out), ' ', ordered_json::error_handler_t::replace) {}

  // Must be followed by exactly one value(). The first member opens the object and later ones
  // start with a comma, so a default slot record begins {"day":0,"ZombieSpawn":1.
  void member(const char* name) {
    out_.push_back(first_ ? '{' : ',');
    first_ = false;
    out_.push_back('"');
    out_ += name;
    out_ += "\":";
  }
  // With no member written the opening brace is still owed, hence the two braces together.
  void end() { out_ += first_ ? "{}" : "}"; }

  void value(int v) { scalar(v); }
  // A separate overload keeps flags from being written as 0 or 1, which the bool reader refuses.
  void value(bool v) { scalar(v); }
  void value(float v) { scalar(floatValue(v)); }
  void value(const std::string& v) { scalar(v); }
  template <class T, std::size_t N>
  void value(const std::array<T, N>& a) {
    out_.push_back('[');
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) out_.push_back(',');
      // Elements go back through the overloads, so floats inside arrays get the same short form
      // and the same null as single ones.
      value(a[i]);
    }
    out_.push_back(']');
  }

 private:
  // The two false arguments turn off indentation and ASCII escaping, so valid UTF-8 letters go out
  // as they are.
  void scalar(const ordered_json& j) { dump_.dump(j, false, false, 0); }

  std::string& out_;
  nlohmann::detail::serializer<ordered_json> dump_;
  bool first_ = true;
};

template <class R>
std::string writeRecord(const R& record) {
  std::string out;
  RecordWriter writer(out);
  // The generic lambda sees each field's own type, which is what picks the value() overload.
  eachField(record, [&](const char* name, const auto& field) {
    writer.member(name);
    writer.value(field);
  });
  writer.end();
  return out;
}

// ---- reading ---------------------------------------------------------------------------------

// Doubles from here up round to infinity as floats (half an ulp above FLT_MAX).
constexpr double kFloatOverflow = 340282356779733661637539395458142568448.0;

// Takes whole numbers that fit an int and leaves `out` alone otherwise, which is how defaults
// survive a refusal. 2147483648 is refused, and so is 3.0, which the parser holds as a float.
bool read(const json& j, int& out) {
  // is_number_integer() is true for unsigned values as well, so this test has to come first:
  // 18446744073709551615 read as a signed 64-bit number would become -1 and pass the range check.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (j.is_number_integer()) {
    const auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  }
  return false;
}

bool read(const json& j, float& out) {
  if (j.is_number_float()) {
    return detail::floatFromJson(j.get<double>(), out);
  }
  // A hand-written 2 is accepted for a float. No range check is needed: the largest 64-bit integer
  // is about 1.8e19, far inside the float range, though large values may lose digits.
  if (j.is_number_unsigned()) {
    out = static_cast<float>(j.get<std::uint64_t>());
    return true;
  }
  if (j.is_number_integer()) {
    out = static_cast<float>(j.get<std::int64_t>());
    return true;
  }
  return false;
}

bool read(const json& j, bool& out) {
  if (!j.is_boolean()) return false;
  out = j.get<bool>();
  return true;
}

bool read(const json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get_ref<const std::string&>();
  return true;
}

// The result need not be null-terminated, so the log calls print it with its size through "%.*s".
std::string_view shown(std::string_view context) { return context.empty() ? "(no key)" : context; }

// Lets readInto choose at compile time between the single-value readers and the array reader,
// which takes more arguments.
template <class T>
constexpr bool isArray = false;
template <class T, std::size_t N>
constexpr bool isArray<std::array<T, N>> = true;

// The writer's null for a non-finite float, as opposed to a value of another kind.
template <class T>
bool isNullFloat(const json& j) {
  // Null is excused for floats only; a null int, flag, string or whole array counts as a wrong
  // type.
  return std::is_same_v<T, float> && j.is_null();
}

// `list` is a pointer to member, so one helper fills whichever of the report's name lists the
// caller picks. Without a report it does nothing.
void note(RecordReport* report, std::vector<std::string> RecordReport::*list, const char* name) {
  if (report) (report->*list).emplace_back(name);
}

template <class T, std::size_t N>
bool read(const json& j, std::array<T, N>& out, std::string_view context, const char* name, RecordReport* report) {
  // False is returned only here, for a value that is no array. Misfit lengths, bad entries and
  // nulls are mended and the result is still true, so one array may be listed as found, fitted,
  // badEntries and nulls at once.
  if (!j.is_array()) return false;
  const std::size_t stored = j.size();
  // Every reader indexes these arrays by character, item or mission number without a check,
  // so a stored array of another length is fitted to the record's: defaults past its end,
  // its surplus dropped.
  if (stored != N) {
    eng::logWarning("save record \"%.*s\": \"%s\" holds %zu entries instead of %zu; fitted to %zu",
                    static_cast<int>(shown(context).size()), shown(context).data(), name, stored, N, N);
    note(report, &RecordReport::fitted, name);
  }
  std::size_t bad = 0;
  std::size_t nulls = 0;
  // With 40 stored missions, entries 0 to 39 are read and 40 to 49 stay as they were; with 60, the
  // last ten are never looked at.
  for (std::size_t i = 0; i < stored && i < N; ++i) {
    // A refused entry keeps what out[i] held. Refusals are counted rather than logged one by one,
    // so a spoilt opinion table gives at most two lines here instead of thousands.
    if (read(j[i], out[i])) continue;
    if (isNullFloat<T>(j[i]))
      ++nulls;
    else
      ++bad;
  }
  if (bad > 0) {
    eng::logWarning("save record \"%.*s\": %zu entries of \"%s\" have the wrong type; they keep their defaults",
                    static_cast<int>(shown(context).size()), shown(context).data(), bad, name);
    note(report, &RecordReport::badEntries, name);
  }
  if (nulls > 0) {
    eng::logWarning("save record \"%.*s\": %zu entries of \"%s\" are null (not finite when saved); they keep "
                    "their defaults",
                    static_cast<int>(shown(context).size()), shown(context).data(), nulls, name);
    note(report, &RecordReport::nulls, name);
  }
  return true;
}

template <class R>
bool readInto(const json& doc, R& record, std::string_view context, RecordReport* report) {
  // A report reused from an earlier call is emptied first, so it describes this text alone.
  if (report) *report = RecordReport{};
  if (!doc.is_object()) {
    // A failed parse arrives as a discarded value, which is not an object either; the two reasons
    // are told apart here.
    const char* why = doc.is_discarded() ? "not valid JSON" : "not a JSON object";
    eng::logWarning("save record \"%.*s\": %s; the default record is used",
                    static_cast<int>(shown(context).size()), shown(context).data(), why);
    if (report) report->notObject = why;
    return false;
  }
  if (report) report->object = true;
  std::size_t known = 0;
  // The walk follows the record's members, not the text's, so the stored order does not matter and
  // absent members are noticed.
  eachField(record, [&](const char* name, auto& field) {
    using F = std::remove_cvref_t<decltype(field)>;
    const auto it = doc.find(name);
    if (it == doc.end()) {
      note(report, &RecordReport::missing, name);
      return;
    }
    // Counted before the value is judged: a known member of the wrong type is still known, and
    // must not turn up as unknown below.
    ++known;
    note(report, &RecordReport::found, name);
    bool ok;
    if constexpr (isArray<F>)
      ok = read(*it, field, context, name, report);
    else
      ok = read(*it, field);
    if (ok) return;
    if (isNullFloat<F>(*it)) {
      eng::logWarning("save record \"%.*s\": \"%s\" is null (not finite when saved); it keeps its default",
                      static_cast<int>(shown(context).size()), shown(context).data(), name);
      note(report, &RecordReport::nulls, name);
      return;
    }
    eng::logWarning("save record \"%.*s\": \"%s\" has the wrong type or is out of range (%s); it keeps its default",
                    static_cast<int>(shown(context).size()), shown(context).data(), name, it->type_name());
    note(report, &RecordReport::wrongType, name);
  });
  // Equal names have already collapsed into one in the parsed object, so the difference is exactly
  // the unknown names: a settings text with all 39 known members and 41 in total gives 2.
  if (known < doc.size()) {
    eng::logDebug("save record \"%.*s\": %zu unknown members ignored", static_cast<int>(shown(context).size()),
                  shown(context).data(), doc.size() - known);
    if (report) report->unknown = doc.size() - known;
  }
  // True means the text was an object, even if every value in it was refused.
  return true;
}

}  // namespace

double detail::floatForJson(float f) {
  char buf[32];
  // to_chars writes no terminator, so its end pointer bounds the text for from_chars.
  const auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
  double d = 0.0;
  std::from_chars(buf, end, d);
  // Going from decimal to double to float rounds twice and could land on a neighbouring float. The
  // exact widening is used then: longer in print, but lossless.
  if (static_cast<float>(d) != f) d = static_cast<double>(f);
  return d;
}

bool detail::floatFromJson(double v, float& out) {
  // The negated less-than also refuses NaN, for which every comparison is false. A double slightly
  // above FLT_MAX but under the limit still rounds to FLT_MAX.
  if (!(std::fabs(v) < kFloatOverflow)) return false;
  out = static_cast<float>(v);
  return true;
}

std::string newUuid() {
  unsigned char b[16];
  systemEntropy(b, sizeof b);
  // The next two lines fix six of the 128 bits, leaving 122 random ones.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 group the digits 8-4-4-4-12; 32 digits and 4 hyphens
    // make the 36 reserved characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0x0f]);
  }
  return out;
}

std::string newUniqueStr() {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr unsigned kCount = sizeof alphabet - 1;  // 62
  std::string out;
  while (out.size() < 3) {
    // Eight bytes nearly always yield three usable ones, as 248 of 256 values pass; the outer loop
    // draws again when they do not.
    unsigned char b[8];
    systemEntropy(b, sizeof b);
    for (unsigned char c : b) {
      // 248 = 4 x 62: bytes above it would favour the first letters.
      if (c < 4 * kCount && out.size() < 3) out.push_back(alphabet[c % kCount]);
    }
  }
  return out;
}

// A record made only to be read into draws one as well, and keeps it when the text has no uuid.
envData::envData() : uuid(newUuid()) {}

user::user() { lover.fill(-1); }

std::string recordText(const envData& record) { return writeRecord(record); }
std::string recordText(const user& record) { return writeRecord(record); }
std::string recordText(const missionData& record) { return writeRecord(record); }

bool RecordReport::repaired() const {
  // A report never filled by a reader has `object` false and so also answers true.
  return !object || !missing.empty() || !wrongType.empty() || !badEntries.empty() || !nulls.empty() ||
         !fitted.empty() || unknown > 0;
}

// With exceptions off, bad text gives a discarded value instead of a throw, and readInto turns
// that into its "not valid JSON" result.
nlohmann::json parseRecordText(std::string_view text) {
  return json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

bool readRecord(std::string_view text, envData& record, std::string_view context, RecordReport* report) {
  return readInto(parseRecordText(text), record, context, report);
}
bool readRecord(std::string_view text, user& record, std::string_view context, RecordReport* report) {
  return readInto(parseRecordText(text), record, context, report);
}
bool readRecord(std::string_view text, missionData& record, std::string_view context, RecordReport* report) {
  return readInto(parseRecordText(text), record, context, report);
}
// These plain overloads keep the reading template, which needs the full JSON header, out of
// records.h, where the JSON type is only forward-declared.
bool readParsedRecord(const nlohmann::json& doc, envData& record, std::string_view context, RecordReport* report) {
  return readInto(doc, record, context, report);
}
bool readParsedRecord(const nlohmann::json& doc, user& record, std::string_view context, RecordReport* report) {
  return readInto(doc, record, context, report);
}
bool readParsedRecord(const nlohmann::json& doc, missionData& record, std::string_view context,
                      RecordReport* report) {
  return readInto(doc, record, context, report);
}

}  // namespace game
