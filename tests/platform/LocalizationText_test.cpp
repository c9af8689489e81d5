// Marked labels and pictures follow the chosen language at once, and every label the
// shipped scenes mark has its texts in the table.
#include "platform/LocalizationText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/render/Texture.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "platform/LocalizationImage.h"
#include "platform/LocalizationManager.h"
#include "support/TempAssets.h"

namespace {

using game::LocalizationManager;

// Each test builds labels or pictures marked with a key in a small world, switches the language on
// the LocalizationManager singleton, runs one frame and compares what the widgets show. The
// singleton is shared by the whole process, so the fixture resets it before and after each test;
// otherwise one test's language would leak into the next. The last test leaves the fixture aside
// and checks the shipped scenes and templates against the shipped table.
class MarkedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalizationManager::Reset();
    // Each table line is key=Chinese=English, and @@ stands for a line break: "First@@Second" is
    // expected on screen as "First\nSecond". The table and the saved language are written before
    // any label exists.
    assets.Write("My/lang.txt", "play=开始比赛=Play\ntwo=第一行@@第二行=First@@Second\n");
    store->SetString("lang", "zh");
  }
  void TearDown() override { LocalizationManager::Reset(); }

  // The key doubles as the entity's name. The authored text is set before the marker is added, so
  // it is what a label with an unknown key has to keep.
  engine::UIText& Label(const std::string& key, const std::string& text) {
    engine::Entity& e = world.Create(key);
    auto& label = e.AddComponent<engine::UIText>();
    label.text = text;
    e.AddComponent<game::LocalizationText>().key = key;
    return label;
  }

  // Members are destroyed in reverse order, so the world and its components go first, while the
  // assets and the store still exist.
  testsupport::TempAssets assets;
  testsupport::TempStore store;
  engine::TestWorld world;
};

TEST_F(MarkedTest, LabelsShowTheirKeysTextAndFollowASwitchOnTheNextFrame) {
  engine::UIText& play = Label("play", "");
  engine::UIText& two = Label("two", "");
  engine::UIText& missing = Label("nothing", "原文");
  world.Advance(1);
  EXPECT_EQ(play.text, "开始比赛");
  EXPECT_EQ(two.text, "第一行\n第二行");
  EXPECT_EQ(missing.text, "原文");
  struct Case {
    const char* language;
    const char* play;
    const char* two;
  };
  // "xx" has no column in the table and is expected to show the English texts.
  for (const Case& c : {Case{"en", "Play", "First\nSecond"}, Case{"zh", "开始比赛", "第一行\n第二行"},
                        Case{"xx", "Play", "First\nSecond"}}) {
    LocalizationManager::GetInstance().setLang(c.language);
    world.Advance(1);
    EXPECT_EQ(play.text, c.play) << c.language;
    EXPECT_EQ(two.text, c.two) << c.language;
    EXPECT_EQ(missing.text, "原文") << c.language;
  }
  two.Layout(400, 200, 24);
  EXPECT_EQ(two.lineCount(), 2);
}

TEST_F(MarkedTest, CodeThatRelabelsAMarkedLabelChangesItsKey) {
  engine::UIText& play = Label("play", "");
  world.Advance(1);
  // Show must change the text at once, as the next check runs no frame first; the frames after it
  // prove that the key changed too.
  game::LocalizationText::Show(play, "two", "备用");
  EXPECT_EQ(play.text, "第一行\n第二行");
  LocalizationManager::GetInstance().setLang("en");
  world.Advance(1);
  EXPECT_EQ(play.text, "First\nSecond") << "the label follows its new key, not the old one";
  game::LocalizationText::Show(play, "absent", "备用");
  world.Advance(1);
  EXPECT_EQ(play.text, "备用");
}

TEST_F(MarkedTest, PicturesSwapForChineseAndEnglishOnlyAndKeepTheLanguageLastSeen) {
  engine::Entity& e = world.Create("Badge");
  auto& image = e.AddComponent<engine::UIImage>();
  auto& marked = e.AddComponent<game::LocalizationImage>();
  auto zh = std::make_shared<engine::Texture>(2, 2);
  auto en = std::make_shared<engine::Texture>(2, 2);
  marked.zh = engine::AssetRef<engine::Texture>("", zh);
  marked.en = engine::AssetRef<engine::Texture>("", en);
  world.Advance(1);
  EXPECT_EQ(image.texture.get(), zh.get());
  struct Case {
    const char* language;
    engine::Texture* shown;
  };
  // The order matters: "de" comes right after "en" and has no picture of its own, so the English
  // one must stay.
  for (const Case& c : {Case{"en", en.get()}, Case{"de", en.get()}, Case{"zh", zh.get()}, Case{"", zh.get()}}) {
    LocalizationManager::GetInstance().setLang(c.language);
    world.Advance(1);
    EXPECT_EQ(image.texture.get(), c.shown) << "language '" << c.language << "'";
    // The key follows the language even when no picture is swapped.
    EXPECT_EQ(marked.key, c.language);
  }
}

// Every key a shipped scene or template marks, with the file that marks it.
void CollectKeys(const nlohmann::json& j, const std::string& file, std::set<std::pair<std::string, std::string>>& out) {
  if (j.is_array()) {
    for (const auto& x : j) CollectKeys(x, file, out);
  } else if (j.is_object()) {
    // The search goes on below a marked object, so nested ones are found too. The set keeps a key
    // once per file, and a failure can name each file that uses it.
    if (j.value("type", "") == "LocalizationText") out.emplace(j.value("key", ""), file);
    for (const auto& [name, value] : j.items()) CollectKeys(value, file, out);
  }
}

TEST(ShippedScreens, EveryMarkedLabelHasBothTextsAndTheMenusAreMarked) {
  const std::filesystem::path root = engine::Resources::Root();
  const game::LanguageTable table = [&] {
    std::ifstream in(root / "My" / "lang.txt", std::ios::binary);
    return game::LanguageTable::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
  }();
  std::set<std::pair<std::string, std::string>> keys;
  for (const char* folder : {"Scenes", "Templates"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      CollectKeys(nlohmann::json::parse(in), entry.path().filename().string(), keys);
    }
  }
  std::set<std::string> files;
  for (const auto& [key, file] : keys) {
    files.insert(file);
    EXPECT_TRUE(table.chinese.contains(key) && table.english.contains(key)) << file << " marks '" << key << "'";
  }
  // A file without any marker would pass the loop above unnoticed, so these must each have added
  // at least one key.
  for (const char* file : {"MainMenu.json", "RaceHud.json", "DemolitionHud.json", "Logo.json"}) {
    EXPECT_TRUE(files.contains(file)) << file << " marks no label";
  }
}

}  // namespace
