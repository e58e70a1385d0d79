// The captions of the confirm, title, settings and move windows in one language, the settings
// window's language cycle, and the translation table that the second language passes its texts
// through.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

namespace {

struct Caption {
  const char* child;      // under the window
  const char* ja;         // null: setupJapanese leaves it
  const char* second;
  bool translated;        // setupEnglish passes it through the translation table
};

struct CaptionGroup {
  const char* window;
  std::vector<Caption> captions;
};

const std::vector<CaptionGroup>& captionGroups() {
  static const std::vector<CaptionGroup> groups = {
      {"/Canvas/Kakunin/", {{"Text", "本当にTopMenuに戻りますか？", "你确定吗？\n返回到顶部菜单？", false}}},
      {"/Canvas/TopMenu/",
       {{"Button4/Text", "<< 服装", "<< 服装", true},
        {"Button15/Text", "服装 >>", "服装 >>", true},
        {"Button5/Text", "髪色", "发色\n(女孩1.2专属)", true},
        {"Button6/Text", "<< 髪型", "<< HairStyle", true},
        {"Button7/Text", "髪型 >>", "HairStyle >>", true},
        {"Button8/Text", "瞳色", "眼瞳颜色\n(女孩1.2专属)", true},
        {"Button9/Text", "メガネ", "Glasses", true},
        {"Button19/Text", "帽子", "帽子", false}}},
      {"/Canvas/SetupMenu/",
       {{"Button1/Text", "セーブゲーム1", "保存游戏1", true},
        {"Button40/Text", "セーブゲーム2", "保存游戏2", true},
        {"Button6/Text", "服装", "服装", true},
        {"Button7/Text", "髪色", "发色\n(女孩1.2专属)", true},
        {"Button8/Text", "<< 髪型", "<< 发型", true},
        {"Button9/Text", "髪型 >>", "发型 >>", true},
        {"Button10/Text", "瞳色", "眼瞳颜色\n(女孩1.2专属)", true},
        {"Button11/Text", "メガネ", "眼镜", true},
        {"Button18/Text", "ゲームに戻る", "返回游戏", true},
        {"Button37/Text", nullptr, "脏衣物\n开", true},
        {"Button44/Text", "全員復活", "全部复活", true},
        {"Button39/Text", "待ち時間減少(30分)", "谈话等待\n半小时（30分钟", false},
        {"Text (3)", "動画広告視聴で\n会話待ち時間が半分(30分)", "谈话等待半小时\n通过观看广告视频（30分钟）", false},
        {"Text (5)", "場所の移動と時間の変更は\n'moveメニュー'に移動しました", "位置传送和天气、时间\n已移至”情境选项“",
         false}}},
      {"/Canvas/Move/",
       {{"Button18/Text", "ゲームに戻る", "Return to Game", true},
        {"Button2/Text", "自分の席", "我的座位", true},
        {"Button3/Text", "テニスコート", "Tennis Court", true},
        {"Button4/Text", "屋上", "Roof Top", true},
        {"Button5/Text", "プール", "Pool", true},
        {"Button33/Text", "空手道場", "空手道场", true},
        {"Button34/Text", "更衣室", "Dressing\nRoom", true},
        {"Button35/Text", "職員室", "Teacher\nRoom", true},
        {"Button24/Text", "正門", "Gate", true},
        {"Button22/Text", "売店", "Shop", true},
        {"Button32/Text", "視聴覚室", "Computer\nRoom", true},
        {"Button27/Text", "自宅", "my House", true},
        {"Button41/Text", "体育館", "体育馆", true},
        {"Button47/Text", "カフェ", "咖啡店", true},
        {"Button48/Text", "保健室", "保健室", true},
        {"Button56/Text", "焼却炉", "垃圾炉", true},
        {"Button28/Text", "昼休み", "Lunch Time", true},
        {"Button29/Text", "部活時間", "Club Time", true},
        {"Button30/Text", "放課後", "After School", true},
        {"Button19/Text", "翌日", "NextDay", true},
        {"Button50/Text", "砂浜", "沙滩", true},
        {"Button51/Text", "山", "山脉", true},
        {"Button52/Text", "晴れ", "阳光明媚的", true},
        {"Button53/Text", "雷雨", "雷雨", true},
        {"Button54/Text", "雨", "下雨的", true},
        {"Button55/Text", "お天気雨", "天晴雨", true},
        {"Text", "場所移動", "传送地点", true},
        {"Text (1)", "時間変更", "移动时间", true},
        {"Text (2)", "天気", "天气", true}}},
  };
  return groups;
}

// Shows the two windows the writers need, then writes each group whose window is found: a
// hidden window (the confirm window, the title editor) keeps the captions it had.
void writeCaptions(Main& m, bool second) {
  eng::World& w = m.world();
  Main::SetActive(Main::canvas.get(), "Move", true);
  Main::SetActive(Main::canvas.get(), "SetupMenu", true);
  for (const CaptionGroup& g : captionGroups()) {
    const std::string window(g.window);
    if (!w.find(window.substr(0, window.size() - 1))) continue;
    for (const Caption& c : g.captions) {
      const char* value = second ? c.second : c.ja;
      if (!value) continue;
      eng::SceneObject* o = w.find(window + c.child);
      eng::Text* t = o ? o->getComponent<eng::Text>() : nullptr;
      if (!t) continue;
      t->setText(second && c.translated ? Main::transLang(value) : std::string(value));
    }
  }
}

// The caption table writes line breaks as the two characters backslash and n.
std::string withBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

void Main::setupJapanese() {
  writeCaptions(*this, false);
  SetActive(canvas.get(), "SetupMenu", false);
  SetActive(canvas.get(), "Move", false);
  noteCall(Call::setupJapanese, -1);
}

void Main::setupEnglish() {
  writeCaptions(*this, true);
  SetActive(canvas.get(), "Move", false);
  noteCall(Call::setupEnglish, -1);
}

void Main::loadMultiLang() {
  const std::filesystem::path file = world().assetRoot() / "text" / "MultiLang.txt";
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    eng::logWarningOnce("MultiLang.missing", "%s: no translation table; texts show untranslated",
                        file.string().c_str());
    return;
  }
  std::stringstream all;
  all << in.rdbuf();
  readMultiLang(all.view(), file.string());
}

void Main::readMultiLang(std::string_view content, const std::string& source) {
  // A byte-order mark written by an editor is no part of the first key.
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  qq.clear();
  // Lines end at LF, CR or CR LF; a final break makes no empty line.
  std::vector<std::string_view> lines;
  size_t from = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c != '\n' && c != '\r') continue;
    lines.push_back(content.substr(from, i - from));
    if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    from = i + 1;
  }
  if (from < content.size()) lines.push_back(content.substr(from));

  int malformed = 0;
  std::string firstMalformed;  // the first few line numbers, for the warning
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string_view l = lines[n];
    // Our table's own heading and notes start with '#'; no caption does.
    if (l.empty() || l.front() == '#') continue;
    std::vector<std::string> fields(1);
    for (char c : l) {
      if (c == ',') fields.emplace_back();
      else fields.back() += c;
    }
    if (fields.size() < 3) {
      if (++malformed <= 5) firstMalformed += (firstMalformed.empty() ? "" : ", ") + std::to_string(n + 1);
      continue;
    }
    std::string key = withBreaks(fields[0]);
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
    std::string translation = withBreaks(fields[2]);
    qq.push_back(std::move(fields));
    // The first line of a key wins, also over a reload of the scene.
    MultiLang.emplace(std::move(key), std::move(translation));
  }
  if (malformed > 0)
    eng::logWarning("%s: %d line%s with fewer than three fields skipped (line%s %s%s)", source.c_str(), malformed,
                    malformed == 1 ? "" : "s", malformed == 1 ? "" : "s", firstMalformed.c_str(),
                    malformed > 5 ? ", ..." : "");
}

void Main::cycleLanguage() {
  const char* caption = nullptr;
  if (Spanish) {
    English = true;
    Spanish = false;
    caption = "English";
    setupEnglish();
  } else if (English) {
    English = Spanish = false;
    caption = "小日子";
    setupJapanese();
    SetActive(canvas.get(), "SetupMenu", true);
  } else {
    English = Spanish = true;
    caption = "大中文";
    setupEnglish();
    SetActive(canvas.get(), "SetupMenu", true);
  }
  // Written once the settings window is shown again, so the button is found.
  if (eng::SceneObject* o = world().find("/Canvas/SetupMenu/Button23/Text"))
    if (eng::Text* t = o->getComponent<eng::Text>()) t->setText(caption);
  // Names and roles are written in the chosen language.
  for (int no = 0; no < castSize(); ++no)
    if (Character* c = character(no)) c->StatusNameUpdate();
  // The captions wrote some settings labels in their fixed form; the labels follow the
  // settings again.
  setButton();
}

}  // namespace game
