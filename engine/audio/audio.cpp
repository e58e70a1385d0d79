/*
 * Works out playback by arithmetic on the world's frame time: a source stores when its clip began
 * and when each one-shot ends, and isPlaying compares those with the present, so no per-frame
 * update is needed. Each accepted start goes through Audio::record into a bounded log. The Audio
 * service owns the clip lengths, reads them from clips.json at the first lookup by name, and hands
 * out handles that point into its storage. Listeners enter the service's list on start and leave
 * it on destroy.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"

namespace eng {
namespace {

constexpr float kDefaultClipSeconds = 1.0f;
// Frame times are sums of 1/60 s steps: a clip of exactly n frames must end on its n-th frame.
constexpr double kEndSlackSeconds = 1e-6;

// Seconds of frame time a clip lasts at `pitch`; infinite at pitch 0.
double secondsAt(float length, float pitch) {
  // The division needs the absolute value: a 3 s clip at pitch -2 lasts 1.5 s.
  const double p = std::abs(static_cast<double>(pitch));
  return p > 0.0 ? length / p : std::numeric_limits<double>::infinity();
}

}  // namespace

const std::string& AudioClip::name() const {
  static const std::string kNone;
  return data_ ? data_->name : kNone;
}

float AudioClip::length() const { return data_ ? data_->length : 0.0f; }

// ---------------------------------------------------------------------------------------------
// AudioSource

double AudioSource::now() const { return world().time().timeAsDouble(); }

// With played_ 1, since_ 10 and pitch 2, at frame time 11.5 this gives 1 + 1.5 × 2 = 4 clip
// seconds. It keeps growing past the clip's length, also while looping.
double AudioSource::clipSeconds() const { return played_ + (now() - since_) * std::abs(static_cast<double>(pitch_)); }

void AudioSource::setVolume(float volume) { volume_ = clamp01(volume); }

void AudioSource::setPitch(float pitch) {
  // The clip keeps what it played at the old rate.
  if (playing_) {
    // Must run before since_ and pitch_ change, as clipSeconds reads both. A 4 s clip that played
    // 1 s at pitch 1 and is then set to pitch 2 has 3 s left and ends 1.5 s later.
    played_ = clipSeconds();
    since_ = now();
  }
  pitch_ = pitch;
}

void AudioSource::setSpatialBlend(float blend) { spatialBlend_ = clamp01(blend); }

void AudioSource::warnOnce(const char* key, const std::string& text) {
  // Keys are compared by text but stored as bare pointers, so a key must outlive the source; the
  // callers here pass string literals.
  if (std::any_of(warned_.begin(), warned_.end(), [key](const char* k) { return std::string_view(k) == key; })) return;
  warned_.push_back(key);
  logWarning("AudioSource on '%s': %s", object().path().c_str(), text.c_str());
}

bool AudioSource::usable(const char* call) {
  if (isActiveAndEnabled()) return true;
  // The call's name is the key, so play and playOneShot each get their own single warning.
  warnOnce(call, std::string(call) + " on a source that is switched off (or whose object is inactive) plays nothing");
  return false;
}

void AudioSource::play() {
  if (!usable("play")) return;
  if (!clip_) {
    warnOnce("no clip", "play with no clip set; set a clip first");
    return;
  }
  playing_ = true;
  played_ = 0.0;
  since_ = now();
  world().service<Audio>().record(
      {clip_.name(), object().path(), object().position(), world().time().frameCount(), false, loop_, volume_, pitch_});
}

void AudioSource::stop() {
  playing_ = false;
  played_ = 0.0;
  oneShotEnds_.clear();
}

bool AudioSource::isPlaying() const {
  if (!isActiveAndEnabled()) return false;
  // playing_ stays true after a clip runs out; this comparison is what ends it. Switching loop off
  // on a 2 s clip that has looped for 5 s therefore ends it at once.
  if (playing_ && (loop_ || clipSeconds() < clip_.length() - kEndSlackSeconds)) return true;
  const double t = now();
  return std::any_of(oneShotEnds_.begin(), oneShotEnds_.end(), [t](double end) { return end - kEndSlackSeconds > t; });
}

void AudioSource::playOneShot(AudioClip clip, float volumeScale) {
  if (!usable("playOneShot")) return;
  if (!clip) {
    warnOnce("no one-shot clip", "playOneShot with no clip; nothing plays");
    return;
  }
  const double t = now();
  // Ended one-shots are dropped only here and in stop(), which keeps the list from growing with
  // every shot. One started at pitch 0 has an infinite end and stays until stop().
  std::erase_if(oneShotEnds_, [t](double end) { return end <= t; });
  // The end is fixed at the start, so a later setPitch does not move it: a 1 s clip started at
  // time 5 with pitch 2 ends at 5.5.
  oneShotEnds_.push_back(t + secondsAt(clip.length(), pitch_));
  // A negative scale counts as 0, but there is no upper limit: volume 0.5 with scale 3 is logged
  // as 1.5.
  world().service<Audio>().record({clip.name(), object().path(), object().position(), world().time().frameCount(), true,
                                   false, volume_ * std::max(0.0f, volumeScale), pitch_});
}

void AudioSource::playClipAtPoint(AudioClip clip, Vec3 position, float volume) {
  if (!clip) return;
  World& w = World::current();
  w.service<Audio>().record({clip.name(), "", position, w.time().frameCount(), true, false, clamp01(volume), 1.0f});
}

void AudioSource::onStart() {
  // Testing the clip first keeps a source without one from logging play()'s warning.
  if (playOnAwake_ && clip_) play();
}

// ---------------------------------------------------------------------------------------------
// AudioListener

void AudioListener::onStart() {
  world().service<Audio>().listeners_.push_back(this);
  inService_ = true;
}

void AudioListener::onDestroy() {
  // A listener destroyed before its start never entered the list, hence the flag.
  if (inService_) std::erase(world().service<Audio>().listeners_, this);
  inService_ = false;
}

// ---------------------------------------------------------------------------------------------
// Audio

Audio::Audio(World& world) : world_(world) {}
Audio::~Audio() = default;

void Audio::loadLengths() {
  if (lengthsLoaded_) return;
  // Stays set when the file is missing, so a file added later is not read. The error paths below
  // reset it, so the next lookup tries again instead of going on with default lengths.
  lengthsLoaded_ = true;
  const std::filesystem::path file = world_.assetRoot() / "audio" / "clips.json";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text.str(), nullptr, true, /*ignore_comments=*/true);
  } catch (const nlohmann::json::parse_error& e) {
    lengthsLoaded_ = false;
    throw SceneLoadError(file.string() + ": JSON syntax error: " + e.what());
  }
  if (!doc.is_object()) {
    lengthsLoaded_ = false;
    throw SceneLoadError(file.string() + ": must be an object {\"clip name\": seconds, ...}");
  }
  for (const auto& [name, value] : doc.items()) {
    if (!value.is_number() || !(value.get<float>() > 0.0f)) {
      lengthsLoaded_ = false;
      // Drops the entries already read from the bad file. No handle can point at them yet, since
      // clip() and addClip() make handles only after loading has succeeded.
      clips_.clear();
      throw SceneLoadError(file.string() + ": clip '" + name + "': the length must be a number of seconds above 0");
    }
    entry(name).length = value.get<float>();
  }
}

AudioClip::Data& Audio::entry(std::string_view name) {
  for (AudioClip::Data& d : clips_)
    if (d.name == name) return d;
  // An unknown name is not an error: it gets a new entry of default length. Growing a deque at its
  // end leaves references to its elements valid.
  clips_.push_back({std::string(name), kDefaultClipSeconds});
  return clips_.back();
}

AudioClip Audio::clip(std::string_view name) {
  if (name.empty()) return {};
  loadLengths();
  return AudioClip(&entry(name));
}

AudioClip Audio::addClip(std::string_view name, float lengthSeconds) {
  // Written as a negation so that NaN is refused too.
  if (name.empty() || !(lengthSeconds > 0.0f)) {
    logWarning("Audio::addClip('%.*s', %g): needs a name and a length above 0 s; ignored",
               static_cast<int>(name.size()), name.data(), static_cast<double>(lengthSeconds));
    return name.empty() ? AudioClip{} : clip(name);
  }
  // Loading comes first; otherwise a later load would overwrite the length set here.
  loadLengths();
  AudioClip::Data& d = entry(name);
  d.length = lengthSeconds;
  return AudioClip(&d);
}

void Audio::record(AudioPlayRecord r) {
  if (played_.size() >= kMaxRecords) played_.pop_front();
  played_.push_back(std::move(r));
}

AudioListener* Audio::listener() const {
  for (AudioListener* l : listeners_)
    if (l->isActiveAndEnabled()) return l;
  return nullptr;
}

Vec3 Audio::listenerPosition() const {
  const AudioListener* l = listener();
  return l ? l->object().position() : Vec3{0.0f};
}

// ---------------------------------------------------------------------------------------------
// Scene files

void registerAudioComponents() {
  registerComponent<AudioSource>("AudioSource", [](AudioSource& s, const FieldReader& f) {
    s.setEnabled(f.boolean("enabled", true));
    if (f.has("clip")) {
      const std::string name = f.string("clip");
      try {
        s.setClip(s.world().service<Audio>().clip(name));
      } catch (const SceneLoadError& e) {
        f.fail("clip", e.what());
      }
    }
    s.setLoop(f.boolean("loop", false));
    const float volume = f.number("volume", 1.0f);
    // Scene values out of range are reported, though the setter would clamp them: 1.5 fails here,
    // while setVolume(1.5) gives 1.
    if (volume < 0.0f || volume > 1.0f) f.fail("volume", "must be from 0 to 1");
    s.setVolume(volume);
    s.setPitch(f.number("pitch", 1.0f));
    const float blend = f.number("spatialBlend", 0.0f);
    if (blend < 0.0f || blend > 1.0f) f.fail("spatialBlend", "must be from 0 to 1");
    s.setSpatialBlend(blend);
    s.setPlayOnAwake(f.boolean("playOnAwake", true));
  });
  registerComponent<AudioListener>(
      "AudioListener", [](AudioListener& l, const FieldReader& f) { l.setEnabled(f.boolean("enabled", true)); });
}

}  // namespace eng
