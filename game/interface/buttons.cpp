// The button dispatcher, the game screen's windows, the confirm window, the title's item list,
// the chat and ghost windows, and the settings window's labels.
#include "game/core/main.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/ad_event_utils.h"
#include "game/ads/rewarded_ad_script.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/world_tables.h"
#include "game/interface/mod_manager.h"

namespace game {

namespace {

// The window named `name` among the canvas's children, shown or not.
eng::SceneObject* windowOf(std::string_view name) {
  // Looks at the canvas's direct children and returns the first whose name matches. A missing
  // canvas gives null, the same answer as an unknown name, so callers test one result for both.
  if (eng::SceneObject* canvas = Main::canvas.get())
    for (eng::SceneObject* c : canvas->children())
      if (c->name() == name) return c;
  return nullptr;
}

bool windowShown(std::string_view name) {
  // A window that does not exist counts as not shown. The test reads the window's own active flag.
  const eng::SceneObject* w = windowOf(name);
  return w && w->activeSelf();
}

template <class T>
T* shownComponent(eng::World& w, const char* path) {
  // Null covers both a path that finds no object and an object without a T, so one check at the
  // caller is enough.
  eng::SceneObject* o = w.find(path);
  return o ? o->getComponent<T>() : nullptr;
}

// Writes a label when its object is shown; the text is kept when it already reads so.
void setLabel(eng::World& w, const char* path, std::string_view text) {
  if (eng::Text* t = shownComponent<eng::Text>(w, path))
    if (t->text() != text) t->setText(std::string(text));
}

// The Chinese text comes first and is chosen when the English flag is set. The result is a view,
// so the arguments must outlive its use; string literals do.
std::string_view pick(bool english, std::string_view chinese, std::string_view japanese) {
  return english ? chinese : japanese;
}

// The text of the input field on `o` (itself or a child); empty without one.
std::string fieldText(eng::SceneObject* o) {
  if (!o) return {};
  // The object itself is tried before its children, so a field on the object wins over a nested
  // one.
  eng::InputField* f = o->getComponent<eng::InputField>();
  if (!f) f = o->getComponentInChildren<eng::InputField>(true);
  return f ? f->text() : std::string();
}

void setFieldText(eng::SceneObject* o, const std::string& text) {
  if (!o) return;
  eng::InputField* f = o->getComponent<eng::InputField>();
  if (!f) f = o->getComponentInChildren<eng::InputField>(true);
  if (f) f->setText(text);
}

// Rooms run from 0 to 4. Room 0 has no case of its own: it takes the default label, as would any
// number outside the range.
std::string roomLabel(int room) {
  const bool en = Main::English;
  switch (room) {
    case 1: return "日本";
    case 2: return en ? "房间1" : "ルーム1";
    case 3: return en ? "房间2" : "ルーム2";
    case 4: return en ? "房间3" : "ルーム3";
    default: return "全世界";
  }
}

// The shortest decimal form of a float ("0.5", "1", "7").
std::string shortest(float v) {
  char buf[32];
  // Without a precision argument, to_chars writes the fewest digits that read back as the same
  // float. It adds no terminating zero, so the string is built from the two ends. 32 bytes hold
  // any float in this form.
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

template <size_t N>
std::string_view drawLine(const std::array<const char*, N>& lines) {
  // The index is drawn with N as the upper bound, so this relies on the bound being exclusive:
  // entry N would lie one past the end. An empty table yields an empty view, which the help button
  // checks for.
  if constexpr (N == 0) return {};
  else return lines[static_cast<size_t>(eng::random().range(0, static_cast<int>(N)))];
}

}  // namespace

float Main::gameAlpha() const {
  eng::SceneObject* g = windowOf("Game");
  const eng::CanvasGroup* group = g ? g->getComponent<eng::CanvasGroup>() : nullptr;
  // With no Game window or no canvas group the screen counts as fully opaque.
  return group ? group->alpha() : 1.0f;
}

void Main::setGameAlpha(float a) {
  eng::SceneObject* g = windowOf("Game");
  if (eng::CanvasGroup* group = g ? g->getComponent<eng::CanvasGroup>() : nullptr) group->setAlpha(a);
}

// Closes whatever is open but leaves the pause flag alone, so each caller sets pause itself. Code
// that opens a window calls this first and activates its own window afterwards.
void Main::allWindowFalse() {
  if (eng::AudioSource* s = audioSource2.get()) s->stop();
  chatOff();
  // The game screen never stays invisible once the window that hid it is gone.
  const bool hidden = windowShown("SetupMenu") || windowShown("Move");
  // The hidden flag is taken before this loop because afterwards neither SetupMenu nor Move would
  // still read as shown, and the alpha would stay at 0.
  for (std::string_view name : {"SmartPhone", "SetupMenu", "Move", "Mission", "Kakunin", "Chat", "Ghost"})
    SetActive(canvas.get(), name, false);
  if (hidden) setGameAlpha(1.0f);
}

// Here a is the button group and b the button in it. Groups 3, 8 (from b = 2), 10 and 11 are dealt
// with in the first chain, mostly returning there; the others play their click and go on to the
// player lookup and the switch.
void Main::onButtonClick(int a, int b) {
  // The title menu shows during loading; nothing may act on a cast that is still being made.
  if (!loadComplete) return;
  noteCall(Call::onButtonClick, -1, {a, b});

  if (a == 10 && b == 1) {
    // Send a chat line, once per new text; the position goes with it.
    const std::string name = ChatNameField ? ChatNameField->text() : std::string();
    const std::string line = ChatTextField ? ChatTextField->text() : std::string();
    // Pressing send twice on the same text posts it once; the second press just plays the click.
    // The text is remembered after sending, so the comparison is with the last line sent from
    // here.
    if (line != preChatText) {
      webChat(name, line);
      preChatText = line;
      webPosSendNow(name);
    }
    playSound(se22);
  } else if (a == 10 && (b == 2 || b == 3)) {
    if (b == 2) {
      env1.chatUserName = ChatNameField ? ChatNameField->text() : std::string();
      envSave();
      chatOff();
      SetActive(canvas.get(), "Chat", false);
    } else {
      // Steps through rooms 0 to 4 and wraps: 3 becomes 4, 4 becomes 0. The new number must be in
      // env1 before setButton runs, since the room label is read from there.
      env1.chatRoomNo = chatRoomNoSetting() >= 4 ? 0 : chatRoomNoSetting() + 1;
      setButton();
      ChatUpdateNow();
    }
    // Returning here keeps the chat buttons independent of the player lookup below, and they make
    // no click sound.
    return;
  } else if (a == 11 && b >= 1 && b <= 3) {
    if (b == 1) {
      webPosSendNow(GhostNameField ? GhostNameField->text() : std::string());
    } else if (b == 2) {
      env1.chatRoomNo = chatRoomNoSetting() >= 4 ? 0 : chatRoomNoSetting() + 1;
      setButton();
    } else {
      // The ghost window stores its name in the same setting as the chat window, so a name typed
      // in one appears in the other when it opens.
      env1.chatUserName = GhostNameField ? GhostNameField->text() : std::string();
      envSave();
      chatOff();
      SetActive(canvas.get(), "Ghost", false);
    }
    return;
  } else if (a == 1) {
    // The turn buttons play the click themselves, and only with a figure to turn.
    if (b != 13 && b != 14) playSound(se22);
  } else if (a == 8 && b >= 2) {
    // Passed on without a click, because onItemButton plays it itself, and just for items that
    // react.
    onItemButton(b);
    return;
  } else if (a == 3) {
    onConfirmButton(b);
    return;
  } else {
    playSound(se22);
  }

  Character* player = character(playerNo);
  // cc is overwritten even when there is no player, so it can become null here. The groups below
  // are skipped in that case, although the click has already sounded.
  cc = player;
  if (!player) return;

  // Groups 6, 7 and 9 have no case in the switch; this call is all they do. A negative b is
  // dropped.
  if (b >= 0 && (a == 6 || a == 7 || a == 9)) onPhoneRow(a, b);
  switch (a) {
    case 0: onGameButton(b); break;
    case 1: onTitleButton(b); break;
    case 2: onSetupButton(b); break;
    case 4:
      if (b == 1) {
        pause = false;
        allWindowFalse();
      }
      break;
    case 5: onPhoneButton(b); break;
    case 12: onMoveButton(b); break;
    default: break;
  }
}

// For buttons 1, 4, 7 and 10 the pause flag doubles as the open state: unpaused, the button opens
// its window; paused, it closes whichever window is open and resumes.
void Main::onGameButton(int b) {
  eng::World& w = world();
  switch (b) {
    case 1:  // settings
      if (pause) {
        // The names go into env1 before StatusNameUpdate and envSave, so the save contains what
        // was just typed.
        env1.userName = fieldText(PlayerNameField.get());
        env1.loverName = fieldText(LoverNameField.get());
        if (Character* p = character(playerNo)) p->StatusNameUpdate();
        envSave();
        allWindowFalse();
        pause = false;
      } else {
        pause = true;
        // The order matters. allWindowFalse can set the alpha back to 1, so the game screen is
        // hidden after it, and setButton fills the settings labels only once SetupMenu is active.
        allWindowFalse();
        SetActive(canvas.get(), "SetupMenu", true);
        setGameAlpha(0.0f);
        setLabel(w, "/Canvas/SetupMenu/Speed", "系统速度:" + shortest(speed4));
        setFieldText(PlayerNameField.get(), env1.userName);
        setFieldText(LoverNameField.get(), env1.loverName);
        setButton();
        w.resources().releaseUnused();
      }
      break;
    case 2:  // back to the title?
      allWindowFalse();
      SetActive(canvas.get(), "Kakunin", true);
      pause = true;
      // The mode tells onConfirmButton what a yes means; 1 restarts the scene.
      KakuninMode = 1;
      setLabel(w, "/Canvas/Kakunin/Text", pick(English, "真的要返回顶部菜单吗?", "本当にTopMenuに戻りますか？"));
      break;
    case 5:  // the blood washed off the player's model
      fullRestore();
      break;
    case 4:  // missions
    case 7:  // phone; its list is filled by its own button
      if (pause) {
        pause = false;
        allWindowFalse();
      } else {
        pause = true;
        allWindowFalse();
        SetActive(canvas.get(), b == 4 ? "Mission" : "SmartPhone", true);
        if (b == 4) setMissionLang();
      }
      break;
    case 6: {  // help; a paused game stays paused
      allWindowFalse();
      std::string_view line;
      // The platform picks the set of tables, then the Spanish flag is tested before the English
      // one, so it wins if both are set. With neither set the Japanese hints are used.
      if (iOS)
        line = Spanish ? drawLine(tables::HelpSpa_iOS) : English ? drawLine(tables::helpE_iOS) : drawLine(tables::help_iOS);
      else
        line = Spanish ? drawLine(tables::HelpSpa) : English ? drawLine(tables::helpE) : drawLine(tables::help);
      if (!line.empty())
        if (Character* p = character(playerNo)) p->showMessage(line);
      break;
    }
    case 8:  // chat
    case 9:  // ghosts
      pause = false;
      allWindowFalse();
      // Stops at the smaller of the setting and the number of slots, so a large setting cannot run
      // past ghostCount.
      for (int slot = 0; slot < ghostMaxSetting() && slot < ghostCount; ++slot) setupGhostSlot(slot);
      startPollers(b == 8);
      if (b == 8) {
        ChatUpdateNow();
        SetActive(canvas.get(), "Chat", true);
        if (ChatNameField) ChatNameField->setText(env1.chatUserName);
      } else {
        SetActive(canvas.get(), "Ghost", true);
        if (GhostNameField) GhostNameField->setText(env1.chatUserName);
      }
      // Comes after the window is activated, because setButton skips the room label of a window
      // that is not shown.
      setButton();
      break;
    case 10:  // move
      if (pause) {
        allWindowFalse();
        pause = false;
      } else {
        pause = true;
        allWindowFalse();
        SetActive(canvas.get(), "Move", true);
        setGameAlpha(0.0f);
        w.resources().releaseUnused();
      }
      break;
    default: break;  // 3 only clicks
  }
}

// Button 1 is yes and acts according to KakuninMode; any other button drops the question, closes
// the window and resumes the game.
void Main::onConfirmButton(int b) {
  if (b == 1 && KakuninMode == 1) {
    envSave();
    restartScene();
    AdEventUtils::ShowInterstitialAd();
    return;
  }
  if (b == 1 && KakuninMode == 2 && KakuninVAR >= 2 && KakuninVAR <= 30) {
    // The video's reward unlocks the item; the pause stays as it was.
    if (RewardedAdScript* script = rewardedAds(*this)) script->ShowRewardedAd(KakuninVAR);
    KakuninMode = 0;
    SetActive(canvas.get(), "Kakunin", false);
    return;
  }
  // Mode 3 does not return: after posting the event it goes on to the common closing and
  // unpausing.
  if (b == 1 && KakuninMode == 3) AdEventUtils::PostEvent(weapon);
  KakuninMode = 0;
  SetActive(canvas.get(), "Kakunin", false);
  pause = false;
}

void Main::onItemButton(int b) {
  if (b > 30) return;
  // Button b maps to entry b - 2, so 2 to 30 reach entries 0 to 28. The lower bound is kept by
  // onButtonClick, which passes nothing below 2; a smaller b would wrap to a huge index.
  const int value = env1.lockItem[static_cast<size_t>(b - 2)];
  eng::logDebug("unlock:b=%d lockItem=%d", b, value);
  if (value == 0) {
    playSound(se22);
    SetActive(canvas.get(), "Kakunin", true);
    setLabel(world(), "/Canvas/Kakunin/Text",
             pick(English, "观看视频就能获得道具哦。要看吗？", "動画を見るとアイテムがもらえます\n見ますか？"));
    KakuninMode = 2;
    // Kept for the answer: onConfirmButton hands this number to the rewarded video. A value other
    // than 0 or 1 makes the button do nothing.
    KakuninVAR = b;
  } else if (value == 1) {
    playSound(se22);
    setLockItems(b);
  }
}

// Call this after changing a setting or opening a window. It does more than relabel: while
// SetupMenu is shown it also applies shadows, the physics step and the resolution.
void Main::setButton() {
  eng::World& w = world();
  if (windowShown("Game")) SetActive(windowOf("Game"), "Button8", env1.chatOnOff);
  if (windowShown("SetupMenu")) {
    auto volume = [](float v, const char* head) -> std::string {
      // The comparisons are exact, so they match volumes stored from these same float literals.
      // Any other value, say 0.5, gives an empty text and the label keeps its old wording.
      if (v == 0.0f) return std::string(head) + "静音";
      if (v == 1.0f) return std::string(head) + "100%";
      if (v == 0.7f) return std::string(head) + "70%";
      if (v == 0.3f) return std::string(head) + "30%";
      return {};
    };
    if (std::string t = volume(env1.vol1, "音乐:"); !t.empty()) setLabel(w, "/Canvas/SetupMenu/Button17/Text", t);
    if (std::string t = volume(env1.vol2, "音效:"); !t.empty()) setLabel(w, "/Canvas/SetupMenu/Button52/Text", t);
    setLabel(w, "/Canvas/SetupMenu/Button25/Text",
             axis == 0 ? "右手摇杆\n轴径 3,4" : axis == 1 ? "右手摇杆\n轴径 3,5" : "右手摇杆\n轴径 4,5");
    setLabel(w, "/Canvas/SetupMenu/Button26/Text", vr != 0 ? "VR 开启" : "VR 关闭");
    setLabel(w, "/Canvas/SetupMenu/Button13/Text", transLang(BloodOk ? "伤害特效完整" : "伤害特效关闭"));
    setLabel(w, "/Canvas/SetupMenu/Button37/Text", transLang(env1.BloodOK2 ? "脏衣服\n开" : "脏衣服\n关"));
    setLabel(w, "/Canvas/SetupMenu/Button31/Text", transLang(isCat < 1 ? "猫 关闭" : "猫 开启"));
    setLabel(w, "/Canvas/SetupMenu/Button51/Text", transLang(env1.chatOnOff ? "聊天开启" : "聊天关闭"));
    if (ZombieSpawn >= 0 && ZombieSpawn <= 4)
      setLabel(w, "/Canvas/SetupMenu/Button21/Text", std::to_string(ZombieSpawn) + "个僵尸/小时");
    char speed[16];
    // One fixed decimal, so 2 reads "2.0", where shortest would give "2". snprintf cuts off a
    // longer number instead of overrunning the buffer.
    std::snprintf(speed, sizeof speed, "%.1f", static_cast<double>(env1.cameraSpeed));
    setLabel(w, "/Canvas/SetupMenu/Button36/Text",
             std::string(pick(English, "相机旋转\n速度 = ", "カメラ回転\n速度 = ")) + speed);
    setLabel(w, "/Canvas/SetupMenu/Button38/Text", env1.Fps ? "第一人称视角\n开启" : "第一人称视角\n关闭");
    setLabel(w, "/Canvas/SetupMenu/Button42/Text",
             English ? (env1.autoTalk ? "自动对话 开启" : "自动对话 关闭") : (env1.autoTalk ? "話してくる" : "話してこない"));
    setLabel(w, "/Canvas/SetupMenu/Button45/Text",
             English ? (env1.autoCam ? "自动摄像机 开启" : "自动摄像机 关闭") : (env1.autoCam ? "自動カメラOn" : "自動カメラOff"));
    // Real-time shadows of the one light, or the cheap blob shadow; never both.
    if (shadow)
      if (eng::Renderer* r = shadow->getComponent<eng::Renderer>()) r->setEnabled(!env1.shadow);
    setLabel(w, "/Canvas/SetupMenu/Button46/Text", env1.shadow ? "阴影 开启" : "阴影 关闭");
    if (eng::Light* light = shownComponent<eng::Light>(w, "/Directional light"))
      light->setShadows(env1.shadow ? eng::LightShadows::Hard : eng::LightShadows::None);
    const int quality = qualitySetting();
    setLabel(w, "/Canvas/SetupMenu/Button43/Text", quality > 1 ? "高\n质量" : quality == 1 ? "中\n质量" : "低\n质量");
    setLabel(w, "/Canvas/SetupMenu/Button49/Text", "警察 " + std::to_string(env1.polMax) + "人");
    setLabel(w, "/Canvas/SetupMenu/Button50/Text", "幽灵 " + std::to_string(env1.ghostMax) + "人");
    setLabel(w, "/Canvas/SetupMenu/Button53/Text",
             English ? (env1.outline ? "轮廓 显示" : "轮廓 关闭") : (env1.outline ? "キャラ枠線 On" : "キャラ枠線 Off"));
    // Quality: high steps physics at 0.03 s; middle and low at 0.04 s and draw at most 1024
    // pixels wide. Back at high the reduced resolution stays.
    eng::Render& render = w.service<eng::Render>();
    const int width = render.resolutionWidth(), height = render.resolutionHeight();
    if (quality == 2) {
      eng::logDebug("high");
      w.time().setFixedDeltaTime(0.03f);
      render.setResolution(width, height);
    } else {
      eng::logDebug(quality == 1 ? "middle" : "low");
      w.time().setFixedDeltaTime(0.04f);
      // A 2048 by 1536 screen gets scale 0.5 and becomes 1024 by 768. At 1024 or narrower the
      // scale is 1 and the test below fails, so repeated calls do not shrink it further.
      const float scale = std::min(1024.0f / static_cast<float>(width), 1.0f);
      if (scale * static_cast<float>(width) < static_cast<float>(width))
        render.setResolution(static_cast<int>(scale * static_cast<float>(width)),
                             static_cast<int>(scale * static_cast<float>(height)));
    }
  }
  if (windowShown("Chat")) setLabel(w, "/Canvas/Chat/Button (2)/Text", roomLabel(env1.chatRoomNo));
  if (windowShown("Ghost")) {
    setLabel(w, "/Canvas/Ghost/Button/Text", "位置更新");
    setLabel(w, "/Canvas/Ghost/Button (1)/Text", roomLabel(env1.chatRoomNo));
  }
  ModManager::SetTopMenu(env1);
}

void Main::setVRmode() {
  eng::World& w = world();
  eng::Camera* main = w.service<eng::Render>().mainCamera();
  eng::Camera* sub = subCamera ? subCamera->getComponent<eng::Camera>() : nullptr;
  if (vr != 0) {
    // The main camera draws the left half of the screen and the sub camera, shifted 0.3 along its
    // local x axis, the right half.
    if (main) main->setRect({0.0f, 0.0f, 0.5f, 1.0f});
    if (subCamera) {
      subCamera->setActive(true);
      subCamera->setLocalPosition(eng::Vec3(0.3f, 0.0f, 0.0f));
    }
    if (sub) sub->setRect({0.5f, 0.0f, 0.5f, 1.0f});
    w.service<eng::Input>().setGyroEnabled(true);
  } else {
    if (subCamera) subCamera->setActive(false);
    // The main camera takes the whole width back once the sub camera is off. Each camera is
    // checked for null separately, so one missing does not stop the other.
    if (main) main->setRect({0.0f, 0.0f, 1.0f, 1.0f});
    w.service<eng::Input>().setGyroEnabled(false);
    eng::SceneObject* game = windowOf("Game");
    for (std::string_view name : {"Joypad", "Button4", "Button6", "Button2"}) SetActive(game, name, true);
  }
}

void Main::setOutline() {
  const bool on = env1.outline;
  auto put = [](const std::vector<eng::MaterialPtr>& list, const char* shader) {
    // Skips empty entries and materials that already use the wanted shader, so calling setOutline
    // again without a change sets nothing in these lists.
    for (const eng::MaterialPtr& m : list)
      if (m && m->shader() != shader) m->setShader(shader);
  };
  const char* plain = on ? "Toon/Outline" : "Toon/Regular";
  // The second hair mesh of character 2 is handled on its own, through its shared material; a
  // missing character, mesh or material is passed over.
  if (Character* p = character(2))
    if (eng::SkinnedMeshRenderer* hair = p->myHair2.get())
      if (eng::MaterialPtr m = hair->sharedMaterial()) m->setShader(plain);
  // These six lists share one shader pair, while faces and the male hair and face materials each
  // have their own below. A material in the wrong list would get the wrong shader.
  for (const auto* list : {&hairMaterials, &costuneMaterials, &maleCos, &NakahairMaterials, &hair01, &hair02}) put(*list, plain);
  put(faceMaterials, on ? "Toon/FaceOutline" : "Toon/Face");
  put(maleHairFace, on ? "Toon/HairEyeDecalOutline" : "Toon/HairEyeDecal");
}

}  // namespace game
