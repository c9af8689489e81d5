// The screens before the game: the consent panel on the first launch only, refusing it,
// the store SDK's calls in their order, and the healthy-gaming notice by channel.
#include "platform/Consent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/SaveKeys.h"
#include "engine/data/SceneLoader.h"
#include "engine/testing/TestWorld.h"
#include "platform/Constant.h"
#include "platform/HostBridge.h"
#include "platform/XiaoMiLoginMgr.h"
#include "support/TempAssets.h"

namespace {

// Stands in for the store's class on the host and remembers what was called.
class RecordingStore : public game::HostClass {
 public:
  std::vector<std::string> calls;
  // Keeps the method names in call order and drops the arguments. Each name is copied into a
  // string of its own, because a string_view does not own its characters.
  void CallStatic(std::string_view method, const std::vector<std::string>&) override { calls.emplace_back(method); }
};

// Both the panel and the document start inactive, so whichever is visible in a test was opened by
// the code. The Agree, Refuse and Open buttons sit inside the inactive panel, and the component
// must still resolve their paths.
constexpr const char* kLogo = R"({"objects": [{"name": "UI", "components": [{"type": "PrivacyurlPanel",
    "PrivacyPanel": "UI/Panel", "btnAgree": "UI/Panel/Agree", "btnRefuse": "UI/Panel/Refuse",
    "YSZCWindows": "UI/Doc", "YSZCBtn": "UI/Panel/Open", "CloseYSZ": "UI/Doc/Close"}],
  "children": [
    {"name": "Panel", "active": false, "children": [
      {"name": "Agree", "components": [{"type": "UIButton"}]},
      {"name": "Refuse", "components": [{"type": "UIButton"}]},
      {"name": "Open", "components": [{"type": "UIButton"}]}]},
    {"name": "Doc", "active": false, "children": [{"name": "Close", "components": [{"type": "UIButton"}]}]}]}]})";

class ConsentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Position in this list is the build index: Logo is 0 and Next is 1, the scene that follows
    // consent. The order of the two names therefore matters.
    assets.Write("Scenes/SceneList.json", R"({"scenes": ["Logo", "Next"]})");
    assets.Write("Scenes/Logo.json", kLogo);
    assets.Write("Scenes/Next.json", R"({"objects": [{"name": "Marker"}]})");
    // Registered before any test loads the scene, because a launch with consent already saved
    // starts the store during the load itself.
    game::HostBridge::Register(game::XiaoMiLoginMgr::kBridgeClass, hostStore);
  }
  void TearDown() override {
    // The registration outlives the fixture, so it is cleared to keep this test's recorder from
    // receiving a later test's calls. The manager is reached through a static accessor and is
    // removed while its world still exists; there may be none, for instance after a refusal.
    game::HostBridge::Register(game::XiaoMiLoginMgr::kBridgeClass, nullptr);
    if (game::XiaoMiLoginMgr* mgr = game::XiaoMiLoginMgr::ins()) world.scene().DestroyNow(mgr->entity());
  }

  // Runs no frame after loading, so callers see the panel and the store calls as the load itself
  // left them.
  game::PrivacyurlPanel* LoadLogo() {
    EXPECT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Logo"));
    return world.scene().FindFirstOfType<game::PrivacyurlPanel>();
  }

  testsupport::TempAssets assets;
  testsupport::TempStore store;
  // Shared with the bridge's registry, so the fixture can still read the calls after the class has
  // been unregistered.
  std::shared_ptr<RecordingStore> hostStore = std::make_shared<RecordingStore>();
  engine::TestWorld world;
};

TEST_F(ConsentTest, FirstLaunchShowsThePanelAndAgreeingSavesLoadsOnAndStartsTheStore) {
  game::PrivacyurlPanel* panel = LoadLogo();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->PrivacyPanel->activeSelf());
  panel->YSZCBtn->onClick.Invoke();
  EXPECT_TRUE(panel->YSZCWindows->activeSelf()) << "the document opens";
  panel->CloseYSZ->onClick.Invoke();
  EXPECT_FALSE(panel->YSZCWindows->activeSelf());
  EXPECT_EQ(world.scene().name(), "Logo") << "nothing moves on before the player answers";

  panel->btnAgree->onClick.Invoke();
  EXPECT_EQ(store->GetString(game::SaveKeys::kPrivacy), "Agreement");
  // The whole list is compared, so the order counts: Init has to come before AgreenPrivacy, and
  // neither may be called twice.
  EXPECT_EQ(hostStore->calls, (std::vector<std::string>{"Init", "AgreenPrivacy"}));
  // The next scene is not expected at once; the load gets a few frames to finish before the name
  // is read.
  world.Advance(5);
  EXPECT_EQ(world.scene().name(), "Next") << "the scene with build index 1";
}

TEST_F(ConsentTest, LaterLaunchSkipsThePanel) {
  // The saved text must be the accepted value, which the first-launch test pins as "Agreement".
  store->SetString(game::SaveKeys::kPrivacy, game::SaveKeys::kPrivacyAccepted);
  game::PrivacyurlPanel* panel = LoadLogo();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->PrivacyPanel->activeSelf());
  EXPECT_EQ(hostStore->calls, (std::vector<std::string>{"Init"})) << "the store starts; the player agreed before";
  world.Advance(5);
  EXPECT_EQ(world.scene().name(), "Next");
}

TEST_F(ConsentTest, RefusingQuitsAndSavesNothing) {
  game::PrivacyurlPanel* panel = LoadLogo();
  ASSERT_NE(panel, nullptr);
  panel->btnRefuse->onClick.Invoke();
  EXPECT_TRUE(world.scene().quitRequested());
  // With no key written, the next launch counts as a first one and asks again. The list also
  // covers keys of the language, coins and car choice, so nothing else may be saved on the way
  // out.
  for (const char* key : {"Privacy", "lang", "Coins", "SelectedCarID"}) EXPECT_FALSE(store->HasKey(key)) << key;
  EXPECT_TRUE(hostStore->calls.empty()) << "the store SDK is never started";
}

TEST_F(ConsentTest, AMissingStoreBridgeIsOnlyLogged) {
  // Registering null replaces the recorder from SetUp, which leaves the bridge with no class to
  // call.
  game::HostBridge::Register(game::XiaoMiLoginMgr::kBridgeClass, nullptr);
  game::PrivacyurlPanel* panel = LoadLogo();
  ASSERT_NE(panel, nullptr);
  panel->btnAgree->onClick.Invoke();
  EXPECT_EQ(world.log().Count("Can't find XiaoMiBridge"), 2) << "Init and AgreenPrivacy each say so";
  world.Advance(5);
  EXPECT_EQ(world.scene().name(), "Next") << "the game goes on without the store";
}

TEST(PrivacyPolicy, FillsItsViewFromTheDocumentOnce) {
  testsupport::TempAssets assets;
  const std::string longText(150, 'x');
  assets.Write("Company/xieyi_dc.txt", "the user agreement " + longText);
  engine::TestWorld world;
  engine::Entity& view = world.Create("View");
  auto& text = view.AddComponent<engine::UIText>();
  // The view is switched off before the component is added, so its type and target can be set
  // first. Switching it on is what fills the text; on an active view that could happen before the
  // fields are set.
  view.SetActive(false);
  auto& doc = view.AddComponent<game::PrivacyPolicy>();
  doc.Type = game::PrivacyPolicy::TEXTTYPT::xieyi;
  doc.content = &text;
  view.SetActive(true);
  EXPECT_EQ(text.text, "the user agreement " + longText);
  assets.Write("Company/xieyi_dc.txt", "changed");
  view.SetActive(false);
  view.SetActive(true);
  EXPECT_EQ(text.text, "the user agreement " + longText) << "a view that holds its document keeps it";
}

TEST(Health, TheChannelDecidesTheNoticeAndTheLanguage) {
  struct Case {
    const char* channel;
    bool shown;
    const char* lang;              // saved at once, or nullptr when nothing is saved
    const char* chosen = nullptr;  // the player's choice from an earlier launch
  };
  // Channels without the notice save a language at once: "overseas" gives "en", "none" and "hwedu"
  // give "zh". A choice from an earlier launch wins over the channel, as the two rows with a
  // fourth value show. Channels with the notice leave the language unsaved at this point.
  const Case cases[] = {{"none", false, "zh"},       {"overseas", false, "en"},       {"hwedu", false, "zh"},
                        {"none", false, "en", "en"}, {"overseas", false, "zh", "zh"}, {"vivo", true, nullptr},
                        {"oppo", true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + (c.chosen != nullptr ? std::string(", chose ") + c.chosen : ""));
    testsupport::TempAssets assets;
    testsupport::TempStore store;
    if (c.chosen != nullptr) store->SetString("lang", c.chosen);
    assets.Write("Scenes/SceneList.json", R"({"scenes": ["Health", "Loading"]})");
    assets.Write("Scenes/Loading.json", R"({"objects": [{"name": "Marker"}]})");
    assets.Write("Scenes/Health.json", R"({"objects": [{"name": "UI", "components": [{"type": "Health",
        "health": "UI/Notice", "NextScene": "Loading"}], "children": [{"name": "Notice", "active": false}]}]})");
    engine::TestWorld world;
    engine::Entity& bridge = world.Create("Bridge");
    // The bridge is created before the scene is loaded and has to survive the load, or Health
    // would find no channel to decide by.
    bridge.KeepOnLoad();
    auto& constant = bridge.AddComponent<game::Constant>();
    constant.isTest = false;
    constant.sChannel = c.channel;
    ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Health"));
    auto* health = world.scene().FindFirstOfType<game::Health>();
    ASSERT_NE(health, nullptr);
    // Held as a Ref and tested before use, because without a notice the game moves on quickly and
    // the Health scene may already be gone after the next frame.
    const engine::Ref<engine::Entity> notice = health->health;
    world.Advance(1);
    EXPECT_EQ(notice && notice->activeSelf(), c.shown);
    EXPECT_EQ(store->HasKey("lang"), c.lang != nullptr);
    if (c.lang != nullptr) {
      EXPECT_EQ(store->GetString("lang"), c.lang);
    }
    // With a notice, one frame and 2.5 s still lie inside the three seconds, and the further
    // second below takes the total past them. Without one, 0.1 s is enough to reach the next
    // scene.
    world.AdvanceSeconds(c.shown ? 2.5 : 0.1);
    EXPECT_EQ(world.scene().name(), c.shown ? "Health" : "Loading");
    world.AdvanceSeconds(1.0);
    EXPECT_EQ(world.scene().name(), "Loading") << "three seconds of notice at most";
  }
}

}  // namespace
