// The quit prompt's promoted game, fetched from a loopback server: a good feed shows its
// picture and caption and links to its game; every way the feed or the picture can fail
// ends in the fallback, with the authored widgets left as they were.
#include "platform/PromoGames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "data/Utility.h"
#include "engine/host/Links.h"
#include "engine/render/Screenshot.h"
#include "engine/testing/TestWorld.h"
#include "support/LoopbackServer.h"
#include "support/RunProgram.h"
#include "support/TempAssets.h"

namespace {

using namespace std::chrono_literals;
using game::PromoGames;

// The tests stand up a local HTTP server with one good feed and many faulty ones, point a
// PromoGames component at one of them and run frames until its fetch has ended. They then compare
// the link, caption and picture it holds with what its widgets show. A feed only names the address
// of its picture, so a fetch has two stages and either can fail. The last test does the same with
// the whole program, run as a separate process.
constexpr const char* kAuthoredCaption = "更多好玩的游戏";
constexpr const char* kFallback = "https://store.example/fallback";
constexpr const char* kFallbackGooglePlay = "https://store.example/fallback-googleplay";
constexpr const char* kGameLink = "https://store.example/turbo";

// A PNG of width x height: the bottom row blue, the rest red.
std::string Png(int width, int height) {
  engine::Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Four bytes a pixel, rows counted from the bottom: in a 64-wide image, pixel (0, 1) starts
      // at byte 256.
      uint8_t* p = &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
      p[0] = y == 0 ? 0 : 255;
      p[1] = 0;
      p[2] = y == 0 ? 255 : 0;
      p[3] = 255;
    }
  }
  // WritePng writes to a path, so the picture goes through a temporary file and is read back as
  // raw bytes for the server to send.
  testsupport::TempDir dir;
  const std::string file = (dir / "p.png").string();
  EXPECT_TRUE(engine::WritePng(file, image));
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line breaks and spaces around the two addresses are deliberate, as the component has to
// strip them. Nothing is escaped here, so arguments must not contain XML's special characters.
std::string Feed(const std::string& link, const std::string& caption, const std::string& picture) {
  return "<?xml version=\"1.0\"?>\n<Games>\n  <Game>\n    <GameURL>\n      " + link + "\n    </GameURL>\n    <Text>" +
         caption + "</Text>\n    <ImageURL> " + picture + " </ImageURL>\n  </Game>\n</Games>\n";
}

// Holds the server with its prepared answers and the world in which the promo panels are built.
class PromoGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Width and height differ, so a mix-up of the two would show in the size checks.
    const std::string picture = Png(64, 32);
    server.Serve("/pic.png", picture, "image/png");
    // Five seconds is far beyond the 0.3 s limit that the tests of slow answers set.
    server.ServeSlow("/slow.png", picture, 5000ms);
    // One byte over the limit, the smallest size that must be refused.
    server.Serve("/huge.png", std::string(PromoGames::kMaxPictureBytes + 1, 'x'));
    server.Serve("/broken.png", "these bytes are no picture");
    // The first half of a real PNG: it begins like a good picture and then breaks off, unlike
    // broken.png, which is wrong from its first byte.
    server.Serve("/cut.png", picture.substr(0, picture.size() / 2));
    server.Serve("/wide.png", Png(PromoGames::kMaxPictureSide + 1, 1));
    // Each name gets a feed at /name.xml that points to /name.png. No picture is served for
    // "missing", so its feed arrives well and only the second stage fails.
    for (const char* name : {"pic", "slow", "huge", "broken", "cut", "wide", "missing"}) {
      server.Serve(std::string("/") + name + ".xml",
                   Feed(kGameLink, " Turbo\tRacer ", server.Address(std::string("/") + name + ".png")));
    }
    server.Serve("/spaces.xml", Feed(kGameLink, "   ", server.Address("/pic.png")));
    // This feed and the next carry a good picture, so only their links can be the cause of the
    // fallback.
    server.Serve("/ignored.xml", Feed("https://store.example/varokett", "Us", server.Address("/pic.png")));
    server.Serve("/file-link.xml", Feed("file:///etc/passwd", "Files", server.Address("/pic.png")));
    server.ServeSlow("/slow-feed.xml", Feed(kGameLink, "Slow", server.Address("/pic.png")), 5000ms);
    // The filler alone is as long as the limit, so the tags around it push the feed over.
    server.Serve("/huge-feed.xml", "<Games><!--" + std::string(PromoGames::kMaxFeedBytes, '-') + "--></Games>");
    server.Serve("/broken-feed.xml", "<Games><Game><Text>cut off");
    server.Serve("/empty-feed.xml", "<Games></Games>");
    server.Serve("/PromoGamesGooglePlay.xml", Feed(kGameLink, "GooglePlay", server.Address("/pic.png")));
    server.Start();
  }

  // A promo panel in a fresh world, fetching `feed`.
  PromoGames& Make(const std::string& feed, float timeout = 5.0f) {
    engine::Entity& panel = world.Create("Panel");
    engine::UIImage& picture = world.Create("Picture", &panel.transform()).AddComponent<engine::UIImage>();
    engine::UIText& caption = world.Create("Caption", &panel.transform()).AddComponent<engine::UIText>();
    caption.text = kAuthoredCaption;
    PromoGames& promo = world.Add<PromoGames>("Promo");
    // An empty feed stays empty instead of becoming the server's root address, so the case with no
    // address can be tested.
    promo.linkWebXML = feed.empty() ? std::string() : server.Address(feed);
    promo.fallbackGameLink = kFallback;
    promo.fallbackGameLinkGooglePlay = kFallbackGooglePlay;
    // Matches the link that /ignored.xml carries.
    promo.ignoreLinks = {"https://store.example/varokett"};
    promo.image = &picture;
    promo.txt = &caption;
    promo.promoPanel = &panel;
    // Every field is set before the next frame runs, so the component's first frame finds its
    // whole setup in place.
    promo.downloadTimeout = timeout;
    return promo;
  }

  // The panel goes first because it is reached through the promo, and it takes the picture and
  // caption with it as its children. The reference is dead afterwards.
  void Remove(PromoGames& promo) {
    world.scene().DestroyNow(*promo.promoPanel);
    world.scene().DestroyNow(promo.entity());
  }

  // Runs frames, as the menu would, until the fetch has ended.
  bool RunUntilLoaded(PromoGames& promo) {
    // The network runs in real time while frames are simulated, hence the short sleep between
    // frames. The deadline turns a fetch that hangs into a failed check instead of a test that
    // never ends.
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!promo.loaded && std::chrono::steady_clock::now() < until) {
      world.Advance(1);
      std::this_thread::sleep_for(1ms);
    }
    return promo.loaded;
  }

  // Declared before the world, so it is destroyed after it and outlives every component that
  // fetches from it.
  testsupport::LoopbackServer server;
  engine::TestWorld world;
};

TEST_F(PromoGamesTest, AGoodFeedShowsItsGamePictureAndCaption) {
  PromoGames& promo = Make("/pic.xml");
  world.Advance(1);
  EXPECT_FALSE(promo.promoPanel->activeSelf()) << "hidden until the quit prompt opens";
  EXPECT_FALSE(promo.loaded) << "the first frame does not wait for the network";
  // The prompt is opened before the fetch has ended, so the checks below also cover a picture that
  // arrives while the panel is already showing.
  promo.CreateUI();
  EXPECT_TRUE(promo.promoPanel->activeSelf());
  EXPECT_EQ(promo.txt->text, kAuthoredCaption) << "nothing to show yet";

  ASSERT_TRUE(RunUntilLoaded(promo));
  EXPECT_EQ(promo.gameLink, kGameLink) << "white space stripped";
  EXPECT_EQ(promo.text, "TurboRacer") << "all white space goes, inner too";
  ASSERT_NE(promo.gameImage, nullptr);
  EXPECT_EQ(promo.image->texture.get(), promo.gameImage.get()) << "the open prompt takes the picture on arrival";
  EXPECT_EQ(promo.txt->text, "TurboRacer");
  EXPECT_EQ(promo.gameImage->width(), 64);
  EXPECT_EQ(promo.gameImage->height(), 32);
  // Png painted row 0 blue and the rest red, so a picture loaded upside down would fail here and
  // on the next line.
  EXPECT_EQ(promo.gameImage->GetPixel(0, 0).Byte(2), 255) << "the picture's bottom row is row 0";
  EXPECT_EQ(promo.gameImage->GetPixel(0, 31).Byte(0), 255);

  std::vector<std::string> opened;
  engine::Links::SetHandler([&](const std::string& address) { opened.push_back(address); });
  promo.OpenLink();
  // The handler is global and holds a reference to the local list, so it must be removed before
  // the test returns.
  engine::Links::SetHandler(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{kGameLink});
}

TEST_F(PromoGamesTest, EveryFailureEndsInTheFallbackWithTheWidgetsAsAuthored) {
  struct Case {
    const char* feed;
    float timeout;
    const char* what;
  };
  // Only the two slow cases use a short timeout. The others get 5 s, so that they fail for their
  // own reason and not for lack of time.
  const Case cases[] = {
      {"/missing-feed.xml", 5.0f, "the feed is not there"},
      {"/slow-feed.xml", 0.3f, "the feed does not arrive in time"},
      {"/huge-feed.xml", 5.0f, "the feed is over its cap"},
      {"/broken-feed.xml", 5.0f, "the feed is not XML"},
      {"/empty-feed.xml", 5.0f, "the feed lists no game"},
      {"/missing.xml", 5.0f, "the picture is not there"},
      {"/slow.xml", 0.3f, "the picture does not arrive in time"},
      {"/huge.xml", 5.0f, "the picture is over its cap"},
      {"/broken.xml", 5.0f, "the picture does not decode"},
      {"/cut.xml", 5.0f, "the picture breaks off"},
      {"/wide.xml", 5.0f, "the picture is too large to show"},
      {"/ignored.xml", 5.0f, "the game is on the ignore list"},
      {"/file-link.xml", 5.0f, "the game's link is no web address"},
      {"", 5.0f, "no feed address is set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PromoGames& promo = Make(c.feed, c.timeout);
    // loaded means that the fetch has ended, not that it succeeded, so it must become true in
    // every one of these cases.
    ASSERT_TRUE(RunUntilLoaded(promo));
    EXPECT_EQ(promo.gameImage, nullptr);
    EXPECT_EQ(promo.gameLink, kFallback);
    promo.CreateUI();
    EXPECT_TRUE(promo.promoPanel->activeSelf()) << "the prompt opens all the same";
    EXPECT_EQ(promo.image->texture.get(), nullptr);
    EXPECT_EQ(promo.txt->text, kAuthoredCaption);
    // All cases share one world, so each clears its panel away before the next one builds its own.
    Remove(promo);
  }
}

TEST_F(PromoGamesTest, ACaptionOfOnlySpacesIsShownAsFreeGame) {
  PromoGames& promo = Make("/spaces.xml");
  ASSERT_TRUE(RunUntilLoaded(promo));
  // The stored caption stays empty; the replacement text is chosen only when the panel shows it.
  EXPECT_EQ(promo.text, "");
  promo.CreateUI();
  EXPECT_EQ(promo.txt->text, "Free Game");
}

TEST_F(PromoGamesTest, TheStoreChoosesTheFeedAndFallbackAndPathsAreOnThePromotionServer) {
  testsupport::TempAssets assets;
  // The component's feed settings may be bare paths, which are joined to this server address.
  assets.Write("ProjectSettings.json", R"({"promoServer": ")" + server.Address("/") + R"("})");
  engine::Resources::UnloadAll();  // the checkout's settings, read by an earlier test, give way to these
  engine::Entity& shell = world.Create("Utility");
  shell.SetActive(false);  // the shell's store setting is all this needs of it
  shell.AddComponent<game::Utility>().store = game::Utility::Store::GooglePlay;
  PromoGames& promo = Make("");
  // The web feed points nowhere, so the good result below can only come from the Google Play path,
  // which keeps its default here.
  promo.linkWebXML = "/missing-feed.xml";
  EXPECT_EQ(promo.FeedAddress(), server.Address("/PromoGamesGooglePlay.xml"));
  ASSERT_TRUE(RunUntilLoaded(promo));
  EXPECT_NE(promo.gameImage, nullptr);
  EXPECT_EQ(promo.text, "GooglePlay");

  Remove(promo);

  PromoGames& failing = Make("");
  // Now the Google Play feed is the missing one, which leads to that store's fallback and not to
  // kFallback.
  failing.linkAndroidGooglePlayXML = "/missing-feed.xml";
  ASSERT_TRUE(RunUntilLoaded(failing));
  EXPECT_EQ(failing.gameLink, kFallbackGooglePlay) << "the Google Play build falls back to its own link";
}

TEST(PromoGames, OnlyWebLinksAreOpened) {
  engine::TestWorld world;
  // The link is set by hand and no frame runs, so no server is needed.
  PromoGames& promo = world.Add<PromoGames>("Promo");
  std::vector<std::string> opened;
  engine::Links::SetHandler([&](const std::string& address) { opened.push_back(address); });
  // The refused links must leave no trace, so the list ends up with the last one alone.
  for (const char* link : {"", "javascript:alert(1)", "file:///etc/passwd", "https://store.example/ok"}) {
    promo.gameLink = link;
    promo.OpenLink();
  }
  engine::Links::SetHandler(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{"https://store.example/ok"});
}

TEST(PromoGames, StripRemovesEveryWhiteSpace) {
  // White space made of several UTF-8 bytes has to go as well, without harming the bytes of the
  // characters beside it. Text without any comes back unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"  a b\tc\r\nd ", "abcd"},
      {"\xE3\x80\x80赛车\xC2\xA0游戏 ", "赛车游戏"},
      {" \t\n", ""},
      {"https://x/y", "https://x/y"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PromoGames::Strip(in), out) << in;
}

// The program's own quit prompt, from the main menu's quit button: the promoted game's
// caption shows, and its picture leads to the game's page.
TEST_F(PromoGamesTest, TheMainMenusQuitPromptPromotesTheFeedsGame) {
  server.Serve("/PromoGames.xml", Feed(kGameLink, "极速 街头", server.Address("/pic.png")));
  const testsupport::TempDir dir;
  const testsupport::ScratchFile script, report;
  // The script clicks by caption: the quit button at 1 s, then the promo's link at 2 s. The limit
  // of 3 s leaves the second click time to act.
  std::ofstream(script.path()) << R"({"t": 1.0, "click": "退出"}
{"t": 2.0, "click": "去看看 >"}
)";
  // The child process inherits this variable, which sends its fetch to the local server. It is
  // removed after the run so that later tests do not see it.
  setenv(PromoGames::kServerVariable, server.Address("/").c_str(), 1);
  const testsupport::ProgramRun r =
      testsupport::RunVarokett("--headless --scene MainMenu --time-limit 3 --input " + script.path() + " --report " +
                               report.path() + " --data-dir " + dir.Path().string());
  unsetenv(PromoGames::kServerVariable);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  const std::string lines = report.Read();
  // The feed's caption has a space in the middle, and the report must show it stripped.
  EXPECT_NE(lines.find(R"("name":"Quit","texts":["确定要退出游戏吗?","去看看 >","极速街头")"), std::string::npos)
      << lines;
  EXPECT_EQ(lines.find(R"("event":"error")"), std::string::npos) << lines;
  EXPECT_NE(r.err.find(std::string("Opening ") + kGameLink), std::string::npos) << r.err;
}

}  // namespace
