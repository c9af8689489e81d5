// Channel buttons: which menu buttons each store channel and age rating shows, the age
// badge's text or picture, the language switch, and the presses reaching the bridge.
#include "platform/ButtonMgr.h"

#include <gtest/gtest.h>

#include <string>

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "platform/ButtonClick.h"
#include "platform/ChangeStatePage.h"
#include "platform/Constant.h"
#include "platform/LocalizationManager.h"
#include "support/TempAssets.h"
#include "support/TempStore.h"

namespace game {
namespace {

using BTN = ButtonMgr::BTN;
// The order is relied on in three places: Build fills Menu's array in this order, lookups index
// that array by the enum's numeric value, and the letters in the channel test follow it. It must
// therefore match the enum's own order, and a new kind needs its place in all of them.
constexpr BTN kAll[] = {BTN::REWARD, BTN::ORDER, BTN::MOREGAME, BTN::YINSI, BTN::KEFU,
                        BTN::EXIT,   BTN::AGE,   BTN::LANG,     BTN::AgeBt};

// The pointers belong to the world given to Build and are valid only while that world lives.
struct Menu {
  Constant* bridge = nullptr;
  ButtonMgr* buttons[std::size(kAll)] = {};
};

// A bridge answering from its fields (or in test mode) and one button of each kind; the
// age badge has its "img" and "Text" children.
Menu Build(engine::TestWorld& world, bool isTest, const std::string& channel, int age, bool reward) {
  Menu m;
  m.bridge = &world.Add<Constant>("Bridge");
  m.bridge->isTest = isTest;
  m.bridge->sChannel = channel;
  m.bridge->nAge = age;
  m.bridge->bReward = reward;
  for (size_t i = 0; i < std::size(kAll); ++i) {
    engine::Entity& e = world.Create(std::string(engine::EnumName(kAll[i])));
    e.AddComponent<engine::UIButton>();
    e.AddComponent<engine::UIImage>();
    // The children are created before ButtonMgr is added, so the badge can find them whenever it
    // first looks.
    if (kAll[i] == BTN::AGE) {
      world.Create("img", &e.transform()).AddComponent<engine::UIImage>();
      world.Create("Text", &e.transform());
    }
    m.buttons[i] = &e.AddComponent<ButtonMgr>();
    // The kind is set before the one frame that Build runs, and the bridge's fields are filled
    // earlier still. The buttons therefore settle what they show from complete data, and callers
    // can check the result as soon as Build returns.
    m.buttons[i]->name = kAll[i];
  }
  world.Advance(1);
  return m;
}

bool Active(const Menu& m, BTN b) { return m.buttons[static_cast<int>(b)]->entity().activeSelf(); }

TEST(ButtonMgr, EachChannelShowsItsButtons) {
  // Some rules can be read down the columns. REWARD follows the bridge's reward flag, EXIT shows
  // in every row, and AGE in all but "overseas". ORDER shows in none, and LANG only for "hw".
  // AgeBt depends on both channel and age: "hw" has it at 12 but not at 18, while "vivo" lacks it
  // even at 8.
  struct Case {
    const char* channel;
    int age;
    bool reward;
    const char* shown;  // one letter per button in kAll order: R O M Y K E A L B, '-' hidden
  } cases[] = {
      {"none", 18, false, "-----EA--"}, {"overseas", 18, true, "R----E---"}, {"oppo", 18, true, "R-MYKEA--"},
      {"vivo", 8, true, "R--YKEA--"},   {"hwedu", 16, false, "---YKEA--"},   {"hw", 12, true, "R--Y-EALB"},
      {"hw", 18, true, "R--Y-EAL-"},    {"hwiaa", 8, false, "---Y-EA-B"},    {"xiaomi", 18, true, "R--Y-EA--"},
  };
  testsupport::TempStore store;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " age " + std::to_string(c.age));
    engine::TestWorld world;
    const Menu m = Build(world, false, c.channel, c.age, c.reward);
    std::string shown;
    // Builds the same nine-character mask as the table, so a failure prints both masks and the
    // differing position names the button. For "hw" at 12 with reward, the hidden ORDER, MOREGAME
    // and KEFU give "R--Y-EALB".
    for (size_t i = 0; i < std::size(kAll); ++i) shown += Active(m, kAll[i]) ? "ROMYKEALB"[i] : '-';
    EXPECT_EQ(shown, c.shown);
  }
}

TEST(ButtonMgr, TestModeShowsOnlyExitAndTheAgeBadgeAsText) {
  testsupport::TempStore store;
  engine::TestWorld world;
  // The channel, age and reward passed here would give another result outside test mode: "oppo"
  // shows more buttons. Test mode has to override all three, and its age of 18 takes the place of
  // the 8.
  const Menu m = Build(world, true, "oppo", 8, true);
  for (BTN b : kAll) EXPECT_EQ(Active(m, b), b == BTN::EXIT || b == BTN::AGE) << engine::EnumName(b);
  engine::Transform& badge = m.buttons[static_cast<int>(BTN::AGE)]->transform();
  EXPECT_TRUE(badge.Find("Text")->entity().activeSelf()) << "age 18 in test mode: the text";
  EXPECT_FALSE(badge.Find("img")->entity().activeSelf());
}

TEST(ButtonMgr, AYoungerRatingShowsTheBadgePictureOfItsAge) {
  testsupport::TempAssets assets;
  // A 1x1 PNG standing for the authored badge of age 12.
  const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                               0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                               0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
                               0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
                               0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed explicitly because the PNG holds zero bytes; a string built from the
  // pointer alone would end at the first of them. The file is written before Build, since the
  // badge picks its picture while Build runs.
  assets.Write("My/Textrues/12.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
  testsupport::TempStore store;
  engine::TestWorld world;
  const Menu m = Build(world, false, "hw", 12, true);
  engine::Transform& badge = m.buttons[static_cast<int>(BTN::AGE)]->transform();
  EXPECT_FALSE(badge.Find("Text")->entity().activeSelf());
  ASSERT_TRUE(badge.Find("img")->entity().activeSelf());
  // The picture's name is the age itself, and the texture path leaves out the extension: age 12
  // reads "My/Textrues/12" from 12.png. The folder's spelling is part of the path and must match
  // the assets.
  EXPECT_EQ(badge.Find("img")->entity().GetComponent<engine::UIImage>()->texture.path(), "My/Textrues/12");
  EXPECT_EQ(m.buttons[static_cast<int>(BTN::AgeBt)]->GetComponent<engine::UIImage>()->texture.path(), "My/Textrues/12");
}

TEST(ButtonMgr, TheLanguageButtonTogglesTheSavedLanguageAndTheInterfaceFollows) {
  testsupport::TempAssets assets;
  assets.Write("My/lang.txt", "menu_back=返回=Back\n");
  testsupport::TempStore store;
  // The manager is shared by the whole process. Resetting it once the table and store are in place
  // makes it read these, and the reset at the end keeps this test's language out of later ones.
  LocalizationManager::Reset();
  engine::TestWorld world;
  const Menu m = Build(world, false, "hw", 18, true);
  engine::UIButton* lang = m.buttons[static_cast<int>(BTN::LANG)]->GetComponent<engine::UIButton>();
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"zh", "en"}, {"en", "zh"}, {"fr", "zh"}, {"", "zh"}};
  // Only "zh" switches to "en"; any other saved value, even an unknown or empty one, goes to "zh".
  // The value is written to the store before each press, so the button has to toggle what is saved
  // and not what it last set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Serialization::SetString(SaveKeys::kLang, c.before);
    lang->onClick.Invoke();
    EXPECT_EQ(Serialization::GetString(SaveKeys::kLang), c.after);
    EXPECT_EQ(LocalizationManager::GetInstance().language, c.after);
    EXPECT_EQ(LocalizationManager::GetInstance().Text("menu_back", "?"), c.after[0] == 'e' ? "Back" : "返回");
  }
  LocalizationManager::Reset();
}

TEST(ButtonMgr, PressesReachTheBridge) {
  testsupport::TempStore store;
  engine::TestWorld world;
  const Menu m = Build(world, true, "none", 18, true);
  // Test mode hides this button, as the test for that mode shows, so the press is made on the
  // component itself rather than through the interface.
  m.buttons[static_cast<int>(BTN::KEFU)]->OnClick();
  EXPECT_TRUE(world.log().Contains("ClickKF"));
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Debug, "openDialog"));
  m.buttons[static_cast<int>(BTN::REWARD)]->OnClick();  // test mode: the video counts as watched
  EXPECT_TRUE(world.log().Contains("激励回调成功"));
  // Goes through the UIButton's event instead of OnClick, which also checks that ButtonMgr listens
  // to its button.
  m.buttons[static_cast<int>(BTN::AGE)]->GetComponent<engine::UIButton>()->onClick.Invoke();
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Debug, "clickAge"));

  // The state notices of pages and buttons.
  engine::Entity& page = world.Create("Page");
  auto& notice = page.AddComponent<ChangeStatePage>();
  notice.enableChange = true;
  notice.enableState = 4;
  notice.disableChange = true;
  notice.disableState = 6;
  // The page was already active when the component was added, before its fields were set. It has
  // to be hidden and shown again for an enable to happen with state 4 in place.
  page.SetActive(false);
  page.SetActive(true);
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Debug, "changeState 4"));
  page.SetActive(false);
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Debug, "changeState 6"));
  engine::Entity& b = world.Create("StateButton");
  auto& button = b.AddComponent<engine::UIButton>();
  // Num is assigned after the component is added, so the value has to be read at the press and not
  // when the component is created.
  b.AddComponent<ButtonClick>().Num = 9;
  button.onClick.Invoke();
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Debug, "changeState 9"));
}

}  // namespace
}  // namespace game
