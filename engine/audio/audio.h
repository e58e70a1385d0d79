#pragma once
// Sound without a device. Clips are named handles with a length; a source plays in frame time
// (a non-looping clip ends after length / |pitch| seconds); the world's Audio service logs every
// start (clip, source, place, frame) so tests, and later the window, can read what was heard.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {

class AudioListener;

// A named sound. Copies are cheap; the clip itself lives as long as its world. Default: no clip.
class AudioClip {
 public:
  AudioClip() = default;
  // "" for no clip.
  const std::string& name() const;
  // Seconds at pitch 1; 0 for no clip.
  float length() const;
  explicit operator bool() const { return data_ != nullptr; }
  bool operator==(const AudioClip& o) const { return data_ == o.data_; }

 private:
  friend class Audio;
  struct Data {
    std::string name;
    float length = 1.0f;
  };
  explicit AudioClip(const Data* data) : data_(data) {}
  const Data* data_ = nullptr;
};

// One start of a sound, in the order played.
struct AudioPlayRecord {
  std::string clip;
  std::string source;   // path of the source's object; "" for playClipAtPoint
  Vec3 position{0.0f};  // world position of the source when it started
  uint64_t frame = 0;
  bool oneShot = false;
  bool loop = false;
  float volume = 1.0f;  // the source's volume times the one-shot's scale
  float pitch = 1.0f;
};

// "AudioSource" in scene files.
class AudioSource final : public Behaviour {
 public:
  AudioClip clip() const { return clip_; }
  // Takes effect at the next play(); what plays now goes on.
  void setClip(AudioClip clip) { clip_ = clip; }
  bool loop() const { return loop_; }
  void setLoop(bool on) { loop_ = on; }
  // 0..1 (clamped).
  float volume() const { return volume_; }
  void setVolume(float volume);
  // Playback rate: 2 ends a clip in half its length; 0 holds it (it never ends); the sign is ignored.
  float pitch() const { return pitch_; }
  void setPitch(float pitch);
  // 0 flat (music, interface) .. 1 fully placed in the world (clamped); stored for the window.
  float spatialBlend() const { return spatialBlend_; }
  void setSpatialBlend(float blend);
  // Play the clip when the source starts (before its object's first update).
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool on) { playOnAwake_ = on; }

  // Plays the clip from its start, replacing what the clip played; one-shots go on. Without a
  // clip, or on a source that is off, it is logged once and nothing plays.
  void play();
  // Stops the clip and every one-shot of this source.
  void stop();
  // True while the clip or a one-shot of this source sounds; false while the source is off.
  bool isPlaying() const;
  // Plays `clip` once at volume × volumeScale over whatever plays; not the source's clip.
  void playOneShot(AudioClip clip, float volumeScale = 1.0f);

  // Plays `clip` once at a world point, with no source, in the current world.
  static void playClipAtPoint(AudioClip clip, Vec3 position, float volume = 1.0f);

  void onStart() override;

 private:
  double now() const;
  double clipSeconds() const;  // seconds of the clip played since play()
  bool usable(const char* call);
  void warnOnce(const char* key, const std::string& text);

  AudioClip clip_;
  bool loop_ = false;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  float spatialBlend_ = 0.0f;
  bool playOnAwake_ = true;

  bool playing_ = false;
  double played_ = 0.0;              // clip seconds played up to `since_`
  double since_ = 0.0;               // frame time of the last pitch change or play
  std::vector<double> oneShotEnds_;  // frame time at which each one-shot ends
  std::vector<const char*> warned_;
};

// "AudioListener" in scene files: where sound is heard from (its object's position).
class AudioListener final : public Behaviour {
 public:
  void onStart() override;
  void onDestroy() override;

 private:
  bool inService_ = false;
};

class Audio final : public Service {
 public:
  explicit Audio(World& world);
  ~Audio() override;

  // The clip with that name; its length comes from <asset root>/audio/clips.json
  // ({"name": seconds, ...}, optional) or is 1 s. An empty name is no clip. A bad clips.json
  // throws SceneLoadError naming the file (at the first clip asked for).
  AudioClip clip(std::string_view name);
  // Defines (or redefines) a clip's length in seconds (> 0); handles already out see it.
  AudioClip addClip(std::string_view name, float lengthSeconds);

  // Every start since the last clear, oldest first; the oldest go beyond kMaxRecords.
  static constexpr size_t kMaxRecords = 10000;
  const std::deque<AudioPlayRecord>& played() const { return played_; }
  void clearPlayed() { played_.clear(); }

  // The first active and enabled listener, in start order; null when there is none.
  AudioListener* listener() const;
  // The listener's position; the origin without one.
  Vec3 listenerPosition() const;

 private:
  friend class AudioSource;
  friend class AudioListener;
  AudioClip::Data& entry(std::string_view name);
  void loadLengths();
  void record(AudioPlayRecord r);

  World& world_;
  bool lengthsLoaded_ = false;
  std::deque<AudioClip::Data> clips_;  // a deque: handles point into it
  std::deque<AudioPlayRecord> played_;
  std::vector<AudioListener*> listeners_;
};

// Registers "AudioSource" (fields clip (a clip name), loop (false), volume (1), pitch (1),
// playOnAwake (true), spatialBlend (0), enabled (true)) and "AudioListener" (enabled).
void registerAudioComponents();

}  // namespace eng
