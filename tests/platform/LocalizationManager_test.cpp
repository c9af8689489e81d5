// The two-language table: reading it, looking keys up in the chosen language, the first
// launch's language by channel, and the shipped table being whole.
#include "platform/LocalizationManager.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"
#include "engine/testing/TestWorld.h"
#include "platform/Constant.h"
#include "support/TempAssets.h"

namespace {

using game::LanguageTable;
using game::LocalizationManager;

class LocalizationTest : public ::testing::Test {
 protected:
  // The manager is one instance for the whole process. The temporary assets and store already
  // exist when SetUp runs, so the first GetInstance in a test reads these, and the reset in
  // TearDown keeps its table and language from reaching the next test.
  void SetUp() override { LocalizationManager::Reset(); }
  void TearDown() override { LocalizationManager::Reset(); }

  testsupport::TempAssets assets;
  testsupport::TempStore store;
};

TEST(LanguageTable, LinesSplitIntoKeyAndTwoTexts) {
  const LanguageTable t = LanguageTable::Parse(
      "play=开始比赛=Play\r\n"
      "\n"
      "extra=额外=Extra=ignored=too\n"
      "short=只有两个\n"
      "play=再来=Again\n"
      "empty===\n"
      "last=最后=Last");
  EXPECT_EQ(t.chinese.at("play"), "开始比赛");
  EXPECT_EQ(t.english.at("play"), "Play");  // the carriage return is not part of the text
  EXPECT_EQ(t.english.at("extra"), "Extra");
  EXPECT_EQ(t.english.at("last"), "Last");  // no line feed after the last line
  EXPECT_EQ(t.chinese.at("empty"), "");
  EXPECT_FALSE(t.chinese.contains("short"));
  ASSERT_EQ(t.problems.size(), 2u);
  EXPECT_NE(t.problems[0].find("line 4"), std::string::npos) << t.problems[0];
  EXPECT_NE(t.problems[1].find("line 5"), std::string::npos) << t.problems[1];
}

TEST_F(LocalizationTest, ValuesFollowTheLanguageAndMissingKeysReadAsNothing) {
  assets.Write("My/lang.txt", "play=开始比赛=Play\ntwo=第一行@@第二行=First@@Second\n");
  LocalizationManager& lm = LocalizationManager::GetInstance();
  struct Case {
    const char* language;
    const char* key;
    std::optional<std::string> value;
    std::string text;  // with line breaks, "-" when missing
  };
  const Case cases[] = {
      {"zh", "play", "开始比赛", "开始比赛"},
      {"en", "play", "Play", "Play"},
      {"fr", "play", "Play", "Play"},  // anything but "zh" reads English
      {"", "two", "First@@Second", "First\nSecond"},
      {"zh", "two", "第一行@@第二行", "第一行\n第二行"},
      {"zh", "missing", std::nullopt, "-"},
      {"en", "missing", std::nullopt, "-"},
  };
  for (const Case& c : cases) {
    // The language is saved exactly as given, even "fr" or an empty one, though both read the
    // English texts.
    lm.setLang(c.language);
    // GetValue returns the raw text with its "@@" marks and nothing for a missing key. Text turns
    // each mark into a line break and falls back to its second argument.
    EXPECT_EQ(lm.GetValue(c.key), c.value) << c.language << " " << c.key;
    EXPECT_EQ(lm.Text(c.key, "-"), c.text) << c.language << " " << c.key;
    EXPECT_EQ(store->GetString("lang"), c.language);
  }
}

TEST_F(LocalizationTest, TheFirstLaunchTakesItsLanguageFromTheChannelAndLaterOnesFromTheSave) {
  assets.Write("My/lang.txt", "play=开始比赛=Play\n");
  struct Case {
    const char* channel;  // nullptr: no bridge in the scene
    bool test;
    const char* saved;  // nullptr: nothing saved yet
    const char* language;
  };
  // A saved language always wins, even one without texts such as "de". Otherwise only "overseas"
  // outside test mode gives "en"; the other channel, test mode and a scene without a bridge give
  // "zh".
  const Case cases[] = {
      {"overseas", false, nullptr, "en"}, {"vivo", false, nullptr, "zh"},  {"overseas", true, nullptr, "zh"},
      {nullptr, false, nullptr, "zh"},    {"overseas", false, "zh", "zh"}, {"vivo", false, "en", "en"},
      {"vivo", false, "de", "de"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel ? c.channel : "no bridge") + " saved " + (c.saved ? c.saved : "nothing"));
    store->DeleteAll();
    if (c.saved) store->SetString("lang", c.saved);
    engine::TestWorld world;
    if (c.channel) {
      auto* bridge = &world.Add<game::Constant>("Bridge");
      bridge->isTest = c.test;
      bridge->sChannel = c.channel;
    }
    // The language is chosen when the instance is first created, so the reset has to come after
    // the store and the bridge are ready. The choice is also written back, as the second check
    // below shows.
    LocalizationManager::Reset();
    EXPECT_EQ(LocalizationManager::GetInstance().language, c.language);
    EXPECT_EQ(store->GetString("lang"), c.language);
  }
}

TEST_F(LocalizationTest, AMissingTableLeavesEveryKeyMissingAndBadLinesAreLogged) {
  {
    core::LogCapture log;
    EXPECT_EQ(LocalizationManager::GetInstance().GetValue("play"), std::nullopt);
    EXPECT_TRUE(testsupport::HasError(log, "My/lang"));
  }
  // The instance above was created without a table, so it is dropped to make the next GetInstance
  // read the file written below. The broken second line is reported there, while the good first
  // line still gives its text.
  LocalizationManager::Reset();
  assets.Write("My/lang.txt", "play=开始比赛=Play\nbroken\n");
  core::LogCapture log;
  EXPECT_EQ(LocalizationManager::GetInstance().GetValue("play"), "开始比赛");
  EXPECT_TRUE(testsupport::HasError(log, "line 2"));
}

TEST(ShippedLanguageTable, EveryLineIsWholeAndEveryKeyHasBothTexts) {
  engine::Resources::SetRoot({});
  auto text = engine::Resources::Load<engine::TextAsset>(LocalizationManager::kTablePath);
  ASSERT_TRUE(text);
  const LanguageTable t = LanguageTable::Parse(text->text);
  // The streamed message is built only when the check fails, so front() is never reached on an
  // empty list.
  EXPECT_TRUE(t.problems.empty()) << t.problems.front();
  EXPECT_FALSE(t.chinese.empty());
  for (const auto& [key, zh] : t.chinese) {
    EXPECT_FALSE(zh.empty()) << key;
    // A key without an English entry makes at() throw, which also fails the test.
    EXPECT_FALSE(t.english.at(key).empty()) << key;
  }
  // Drops the loaded table, so that later tests with a table of their own at this path do not meet
  // this copy.
  engine::Resources::Unload(LocalizationManager::kTablePath);
}

}  // namespace
