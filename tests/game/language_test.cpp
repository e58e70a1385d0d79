// The settings window's language cycle over the three language states, and the rules of the
// translation table's file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "tests/game/start_up_fixture.h"

namespace game {
namespace {

// The object at `path` must carry a Text component, because the pointer is dereferenced without a
// check.
std::string caption(const testing::StartedGame& g, const std::string& path) {
  return g.at(path)->getComponent<eng::Text>()->text();
}

TEST(LanguageCycle, ThreePressesPassEveryStateAndComeBack) {
  testing::StartedGame g;
  g.main->sceneStart();
  Main& m = *g.main;
  // The settings window is open; the title editor is hidden and keeps its captions.
  Main::SetActive(Main::canvas.get(), "SetupMenu", true);
  Main::SetActive(Main::canvas.get(), "TopMenu", false);
  // Read before the first press, so that each later comparison shows whether a press rewrote the
  // captions of the hidden editor.
  const std::string editorGlasses = caption(g, "/Canvas/TopMenu/Button9/Text");
  Main::BloodOk = true;
  Character& student = *Main::character(0);
  student.type = 0;
  student.StatusText = &g.world->createObject("label0").addComponent<eng::TextMesh>();

  struct Step {
    const char* button;
    bool english, spanish;
    const char* saveButton;   // a settings caption
    const char* dressingRoom;  // a move-window caption, which the table translates
    const char* classWord;     // in the student's label
  };
  // The rows stand in press order, and the two flags together name a state: English alone, neither
  // flag, then both. Each row is checked straight after its press, so the rows cannot be
  // reordered.
  const Step steps[] = {
      {"English", true, false, "保存游戏1", "Dressing\nRoom", "班级"},
      {"小日子", false, false, "セーブゲーム1", "更衣室", "組"},
      {"大中文", true, true, "Guardar partida 1", "Vestuario", "班级"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    m.cycleLanguage();
    EXPECT_EQ(Main::English, s.english);
    EXPECT_EQ(Main::Spanish, s.spanish);
    EXPECT_EQ(caption(g, "/Canvas/SetupMenu/Button23/Text"), s.button);
    EXPECT_TRUE(g.at("/Canvas/SetupMenu")->activeSelf()) << "the settings window stays open";
    EXPECT_FALSE(g.at("/Canvas/Move")->activeSelf());
    EXPECT_EQ(caption(g, "/Canvas/SetupMenu/Button1/Text"), s.saveButton);
    // The Move window is inactive at this point, so this shows that captions of closed windows are
    // rewritten too.
    EXPECT_EQ(caption(g, "/Canvas/Move/Button34/Text"), s.dressingRoom);
    EXPECT_NE(student.StatusText->text().find(s.classWord), std::string::npos) << student.StatusText->text();
    // The captions write the dirty-clothes label in one fixed form; the label follows the
    // setting again, untranslated outside state A and Chinese in every state.
    EXPECT_EQ(caption(g, "/Canvas/SetupMenu/Button37/Text"), Main::transLang("脏衣服\n开"));
    // With Spanish set the table may replace this caption, so the untranslated text is expected
    // only in the first two rows.
    if (!s.spanish) {
      EXPECT_EQ(caption(g, "/Canvas/SetupMenu/Button13/Text"), "伤害特效完整");
    }
    EXPECT_EQ(caption(g, "/Canvas/TopMenu/Button9/Text"), editorGlasses);
  }
  // The setting is switched off before a fourth press, so the label has to be written from the
  // setting and cannot be left over from the third press.
  m.env1.BloodOK2 = false;
  m.cycleLanguage();
  EXPECT_EQ(caption(g, "/Canvas/SetupMenu/Button37/Text"), "脏衣服\n关");
}

// A world whose asset root holds only a translation table.
struct TableFile : ::testing::Test {
  std::filesystem::path root;
  eng::LogCapture log;
  TableFile() {
    static int counter = 0;
    // The process id keeps parallel test runs apart and the counter keeps the tests of one process
    // apart, so no test reads another's table.
    root = std::filesystem::temp_directory_path() /
           ("school-multilang-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(root / "text");
    // The statics and the table outlive a test, so both are emptied before and after it.
    Main::resetAllStatics();
    Main::MultiLang.clear();
  }
  ~TableFile() override {
    Main::resetAllStatics();
    Main::MultiLang.clear();
    // The overload with an error code does not throw, which matters in a destructor: a failed
    // clean-up must not end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  void load(const std::string& content) {
    // Binary mode keeps the `\r` and `\n` bytes exactly as the test wrote them. The stream is a
    // temporary, so the file is flushed and closed before the world reads it.
    std::ofstream(root / "text" / "MultiLang.txt", std::ios::binary) << content;
    eng::WorldDef def;
    def.assetRoot = root;
    // The world ends with this call. Only the static table is left for the test to look at.
    eng::World world(def);
    world.createObject("Main").addComponent<Main>().loadMultiLang();
  }
};

TEST_F(TableFile, KeysMatchWholeTextsAndTheFirstLineOfAKeyWins) {
  // The literal is split after `\xBF` because the `f` of "first" is a hex digit and would be read
  // as part of the escape. The lines end in CRLF, LF, a lone CR and, for the last one, nothing.
  load("\xEF\xBB\xBF" "first,x,one\r\n"
       "first,x,again\n"
       "a\\nb   ,x,A\\nB \r"
       "trail  ,note,T,more,fields\n"
       "\n"
       "# our own note\n"
       "last,x,end");
  Main::Spanish = true;
  struct Case {
    const char* text;
    const char* shown;
  };
  // Blanks at the end of a key are dropped when the file is read, but not at lookup, so "trail" is
  // found and "trail " comes back unchanged. The blank after `A\nB` belongs to the value and
  // stays. The two characters `\n` in a key become a real line break, so the text with a backslash
  // is unknown.
  for (const Case& c : {Case{"first", "one"}, Case{"a\nb", "A\nB "}, Case{"trail", "T"}, Case{"trail ", "trail "},
                        Case{"a\\nb", "a\\nb"}, Case{"last", "end"}, Case{"# our own note", "# our own note"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Main::transLang(c.text), c.shown);
  }
  // The four keys are "first", "a\nb", "trail" and "last"; the repeated key, the empty line and
  // the note add none.
  EXPECT_EQ(Main::MultiLang.size(), 4u);
  Main::Spanish = false;
  EXPECT_EQ(Main::transLang("first"), "first");
  // The note has fewer than three fields too, yet neither it nor the empty line may cause a
  // warning.
  for (const std::string& l : log.lines()) EXPECT_EQ(l.find("MultiLang"), std::string::npos) << l;
}

TEST_F(TableFile, ShortLinesAreSkippedWithOneWarning) {
  // The empty third line is not reported but still counts for the numbering, so the short lines
  // are 2 and 4.
  load("good,x,Good\n"
       "onlykey\n"
       "\r\n"
       "two,fields\n"
       "fine,x,Fine\n");
  EXPECT_EQ(Main::MultiLang.size(), 2u);
  EXPECT_EQ(Main::MultiLang.at("fine"), "Fine");
  int warnings = 0;
  // The comparison adds 0 or 1 per log line, so two short lines must still give a sum of 1.
  for (const std::string& l : log.lines()) warnings += l.find("MultiLang") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(log.contains("2 lines with fewer than three fields skipped (lines 2, 4)")) << ::testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace game
