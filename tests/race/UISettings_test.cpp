// The options screen: each entry cycles, is saved at once and applied at once, and a
// restart (a new scene on the store opened again) shows and applies every saved choice.
#include "race/UISettings.h"

#include <gtest/gtest.h>

#include <string>

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Quality.h"
#include "engine/testing/TestWorld.h"
#include "platform/AudioManager.h"
#include "platform/BackgroundMusic.h"
#include "platform/LocalizationManager.h"
#include "support/TempAssets.h"
#include "support/TempStore.h"
#include "vehicle/MobileControls.h"

namespace game {
namespace {

std::string Row(int i, const std::string& key, const std::string& apply, int scene, const std::string& names,
                const std::string& values = "", const std::string& keys = "") {
  const std::string r = "Settings/Row" + std::to_string(i);
  return R"({"saveId": ")" + key + R"(", "curOption": )" + std::to_string(scene) + R"(, "optionNames": [)" + names +
         R"(], "optionValues": [)" + values + R"(], "optionKeys": [)" + keys + R"(], "apply": ")" + apply +
         R"(", "curOptionText": ")" + r + R"(/Value", "btnLeft": ")" + r + R"(/Left", "btnRight": ")" + r +
         R"(/Right"})";
}

std::string RowObject(int i) {
  return R"({"name": "Row)" + std::to_string(i) + R"(", "children": [
      {"name": "Value", "components": [{"type": "UIText"}]},
      {"name": "Left", "components": [{"type": "UIButton"}]},
      {"name": "Right", "components": [{"type": "UIButton"}]}]})";
}

// The main menu's entries, as its scene data names them.
std::string MenuScene() {
  std::string rows = Row(0, "Steering", "Controls", 0, R"("按钮", "方向盘", "重力感应")") + "," +
                     Row(1, "Graphics", "Graphics", 1, R"("低", "中", "高")", "", R"("q_low", "q_mid", "q_high")") +
                     "," + Row(2, "Sound", "Sound", 1, R"("关", "开")") + "," +
                     Row(3, "Music", "Music", 1, R"("关", "开")") + "," +
                     Row(4, "lang", "Language", 0, R"("中文", "English")", R"("zh", "en")");
  return R"({"objects": [
      {"name": "Shell", "components": [{"type": "Utility", "loadingScreen": "Shell/LoadingScreen"}],
       "children": [{"name": "LoadingScreen"}]},
      {"name": "Audio", "components": [{"type": "AudioManager"}, {"type": "BackgroundMusic"}]},
      {"name": "Hud", "components": [{"type": "MobileControls",
         "steeringControls": ["Hud/Buttons", "Hud/Wheel", "Hud/Tilt"]}],
       "children": [{"name": "Buttons"}, {"name": "Wheel"}, {"name": "Tilt"}]},
      {"name": "Settings", "components": [{"type": "UISettings", "settings": [)" +
         rows + R"(]}], "children": [)" + RowObject(0) + "," + RowObject(1) + "," + RowObject(2) + "," + RowObject(3) +
         "," + RowObject(4) + "]}]}";
}

class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalizationManager::Reset();
    assets.Write("My/lang.txt", "menu_back=返回=Back\nq_low=低=Low\nq_mid=中=Medium\nq_high=高=High@@quality\n");
    assets.Write("Scenes/SceneList.json", R"({"scenes": ["Menu"]})");
    assets.Write("Scenes/Menu.json", MenuScene());
  }
  UISettings& Open(engine::TestWorld& world) {
    EXPECT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Menu"));
    world.Advance(1);
    UISettings* screen = UISettings::I();
    EXPECT_NE(screen, nullptr);
    return *screen;
  }
  static void Click(const engine::Ref<engine::UIButton>& b) {
    ASSERT_TRUE(b);
    b->onClick.Invoke();
  }
  static std::string Shown(const UISettings::Setting& s) { return s.curOptionText ? s.curOptionText->text : "?"; }
  // What the game does now with each choice.
  struct Applied {
    SteerType steer;
    std::string quality;
    float sounds, music;
    std::string language;
  };
  static Applied Now() {
    return {MobileControls::I()->steerType, engine::Quality::Current().name, AudioManager::I()->volumeMulSounds,
            BackgroundMusic::I()->audioSrc->volume, LocalizationManager::GetInstance().language};
  }

  testsupport::TempAssets assets;
  testsupport::TempStore store;
};

TEST_F(Options, EveryChoiceIsSavedAppliedAtOnceAndAgainAfterARestart) {
  {
    engine::TestWorld world;
    UISettings& screen = Open(world);
    ASSERT_EQ(screen.settings.size(), 5u);
    // Fresh store: the scene values, applied.
    Applied a = Now();
    EXPECT_EQ(a.steer, SteerType::TouchSteer);
    EXPECT_EQ(a.quality, "Medium");
    EXPECT_EQ(a.sounds, 1.0f);
    EXPECT_EQ(a.music, 1.0f);
    EXPECT_EQ(a.language, "zh");
    EXPECT_EQ(Shown(screen.settings[1]), "中");

    Click(screen.settings[0].btnRight);  // drag wheel
    Click(screen.settings[1].btnRight);  // high
    Click(screen.settings[2].btnLeft);   // sounds off
    Click(screen.settings[3].btnRight);  // music: 开 + 1 wraps to 关
    Click(screen.settings[4].btnLeft);   // language: 中文 − 1 wraps to English
    a = Now();
    EXPECT_EQ(a.steer, SteerType::Wheel);
    EXPECT_TRUE(world.scene().Find("Hud/Wheel")->activeSelf());
    EXPECT_EQ(a.quality, "High");
    EXPECT_EQ(a.sounds, 0.0f);
    EXPECT_EQ(a.music, 0.0f);
    EXPECT_EQ(a.language, "en");
    EXPECT_EQ(Serialization::GetString(SaveKeys::kLang), "en") << "saved as its text";
    EXPECT_EQ(Serialization::GetInt(SaveKeys::kSteering), 1);
    EXPECT_EQ(Serialization::GetInt(SaveKeys::kGraphics), 2);
    EXPECT_FALSE(Serialization::GetSounds());
    EXPECT_FALSE(Serialization::GetMusic());
    EXPECT_EQ(Shown(screen.settings[2]), "关");
  }
  store.Close();
  engine::Quality::SetLevel(std::string_view("Low"));
  LocalizationManager::Reset();
  store.Reopen();
  engine::TestWorld world;
  UISettings& screen = Open(world);
  const Applied a = Now();
  EXPECT_EQ(a.steer, SteerType::Wheel);
  EXPECT_EQ(a.quality, "High");
  EXPECT_EQ(a.sounds, 0.0f);
  EXPECT_EQ(a.music, 0.0f);
  EXPECT_EQ(a.language, "en");
  // The saved language is English: names with a line in the table speak it.
  const char* shown[] = {"方向盘", "High\nquality", "关", "关", "English"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Shown(screen.settings[i]), shown[i]) << i;
}

TEST_F(Options, OptionsWrapBothWaysAndBadSavedValuesFallBackToTheSceneValue) {
  struct Case {
    int saved;  // saved "Graphics" before the screen opens (-99: none)
    int moves;  // right (+) or left (−) presses
    int shown;  // option index afterwards
  } cases[] = {{2, +1, 0}, {0, -1, 2}, {1, +3, 1}, {-99, 0, 1}, {7, 0, 1}, {-1, 0, 1}, {7, +1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saved) + " moved " + std::to_string(c.moves));
    Serialization::DeleteKey(SaveKeys::kGraphics);
    if (c.saved != -99) Serialization::SetInt(SaveKeys::kGraphics, c.saved);
    engine::TestWorld world;
    UISettings& screen = Open(world);
    for (int m = 0; m < std::abs(c.moves); ++m) c.moves > 0 ? screen.OptionRight(1) : screen.OptionLeft(1);
    EXPECT_EQ(screen.settings[1].curOption, c.shown);
    const char* names[] = {"低", "中", "高"};
    EXPECT_EQ(Shown(screen.settings[1]), names[c.shown]);
    if (c.moves != 0) {
      EXPECT_EQ(Serialization::GetInt(SaveKeys::kGraphics), c.shown);
    }
  }
}

// The language entry shows what the manager settled or the saved choice; an unknown saved
// language falls back to the entry's scene value, which is then what the interface speaks.
TEST_F(Options, TheLanguageEntryShowsTheLanguageTheInterfaceSpeaks) {
  struct Case {
    const char* saved;  // nullptr: first launch
    const char* shown;
    const char* language;
  } cases[] = {{nullptr, "中文", "zh"}, {"en", "English", "en"}, {"zh", "中文", "zh"}, {"fr", "中文", "zh"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved ? c.saved : "first launch");
    LocalizationManager::Reset();
    Serialization::DeleteKey(SaveKeys::kLang);
    if (c.saved) Serialization::SetString(SaveKeys::kLang, c.saved);
    engine::TestWorld world;
    UISettings& screen = Open(world);
    EXPECT_EQ(Shown(screen.settings[4]), c.shown);
    EXPECT_EQ(LocalizationManager::GetInstance().language, c.language);
    EXPECT_EQ(Serialization::GetString(SaveKeys::kLang), c.language);
  }
}

// Option names with a line of the language table speak the interface's language, follow a
// switch on the next frame, and keep their own text for a missing line.
TEST_F(Options, OptionNamesFollowTheLanguageAtOnce) {
  engine::TestWorld world;
  UISettings& screen = Open(world);
  EXPECT_EQ(Shown(screen.settings[1]), "中");
  screen.OptionLeft(4);  // English
  world.Advance(1);
  EXPECT_EQ(Shown(screen.settings[1]), "Medium");
  screen.OptionRight(1);
  EXPECT_EQ(Shown(screen.settings[1]), "High\nquality") << "a line break written @@";
  EXPECT_EQ(Shown(screen.settings[2]), "开") << "no key: the scene's name";
  LocalizationManager::GetInstance().setLang("zh");  // switched from elsewhere
  world.Advance(1);
  EXPECT_EQ(Shown(screen.settings[1]), "高");
}

}  // namespace
}  // namespace game
