/*
 * Picks one game from a downloaded XML feed and offers it in a panel. OnBegin hides the panel and
 * starts Fetch, a routine that yields frames while the feed and then the picture load, and leaves
 * its result in gameLink, text, gameImage and loaded. CreateUI reads these when the panel is
 * opened, and Fetch calls it again if the panel is already open when the picture arrives. Failures
 * end in Fallback, which drops the picture and puts the store's fallback link in gameLink, the one
 * OpenLink uses.
 */
#include "platform/PromoGames.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>

#include "core/Log.h"
#include "data/Utility.h"
#include "engine/data/ProjectSettings.h"
#include "engine/data/Reflection.h"
#include "engine/data/XmlDocument.h"
#include "engine/host/Download.h"
#include "engine/host/Links.h"
#include "platform/Widgets.h"

VAROKETT_COMPONENT(game::PromoGames);

namespace game {

namespace {

constexpr const char* kFreeGame = "Free Game";
constexpr const char* kServerSetting = "promoServer";

// The one of three values that belongs to this build's store (no shell: the other stores').
const std::string& ForStore(const std::string& googlePlay, const std::string& slideMe, const std::string& other) {
  const Utility* shell = Utility::Existing();
  switch (shell != nullptr ? shell->store : Utility::Store::Other) {
    case Utility::Store::GooglePlay: return googlePlay;
    case Utility::Store::SlideMe: return slideMe;
    case Utility::Store::Other: break;
  }
  return other;
}

// The first `maxBytes` of a UTF-8 text, never cutting a character in two.
std::string CutAtCharacter(std::string value, std::size_t maxBytes) {
  if (value.size() <= maxBytes) return value;
  // value[end] is the first byte to be dropped. While it is a continuation byte the cut lies
  // inside a character, so end moves back to that character's lead byte. With two three-byte
  // characters and maxBytes 4, end goes from 4 to 3 and the first character stays whole.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  value.resize(end);
  return value;
}

// Text from the feed as it may go into a log line: control characters (a terminal's escape
// sequences among them) shown as '?', and a long value cut short.
std::string ForLog(std::string_view value) {
  constexpr std::size_t kMaxLogged = 200;
  std::string out(value.substr(0, kMaxLogged));
  for (char& c : out) {
    // Without the cast, bytes of UTF-8 text from 0x80 up would be negative where char is signed,
    // and would be replaced as if they were control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  if (value.size() > kMaxLogged) out += "...";
  return out;
}

// Slashes are trimmed on both sides of the joint, so "server//" and "/PromoGames.xml" give
// "server/PromoGames.xml".
std::string JoinAddress(std::string server, std::string_view path) {
  while (!server.empty() && server.back() == '/') server.pop_back();
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return server + "/" + std::string(path);
}

struct FeedGame {
  std::string link, caption, picture;
};

// One game picked uniformly from the feed, its values stripped; or why there is none.
std::optional<FeedGame> PickGame(const std::string& feed, core::Rng& rng, std::string& whyNot) {
  std::string why;
  std::optional<engine::XmlDocument> doc = engine::XmlDocument::Parse(feed, &why);
  if (!doc) {
    whyNot = "is not readable XML: " + why;
    return std::nullopt;
  }
  const std::vector<engine::XmlElement> games = doc->FindAll("Game");
  if (games.empty()) {
    whyNot = "lists no game";
    return std::nullopt;
  }
  const engine::XmlElement game = games[static_cast<std::size_t>(rng.Range(0, static_cast<int>(games.size())))];
  // The caption is stripped before it is cut, so the byte limit counts only text that will be
  // shown.
  return FeedGame{PromoGames::Strip(game.ChildText("GameURL")),
                  CutAtCharacter(PromoGames::Strip(game.ChildText("Text")), PromoGames::kMaxCaptionBytes),
                  PromoGames::Strip(game.ChildText("ImageURL"))};
}

}  // namespace

void PromoGames::OnCreate() {
  SetInstance(this);
  // Two 32-bit draws fill the halves of a 64-bit seed. The cast comes before the shift because
  // shifting a 32-bit value by 32 is undefined.
  pick_.Seed((static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}());
  widgets::OnClick(btnOpenLink, [this] { OpenLink(); });
  widgets::OnClick(btnQuit, [this] { Quit(); });
  widgets::OnClick(btnHide, [this] { Hide(); });
}

void PromoGames::OnBegin() {
  Hide();
  StartRoutine("Fetch", Fetch());
}

void PromoGames::OnDestroy() { ClearInstance(this); }

const std::string& PromoGames::FeedPath() const {
  return ForStore(linkAndroidGooglePlayXML, linkAndroidSlideMeXML, linkWebXML);
}

const std::string& PromoGames::FallbackLink() const {
  return ForStore(fallbackGameLinkGooglePlay, fallbackGameLinkSlideMe, fallbackGameLink);
}

std::string PromoGames::FeedAddress() const {
  const std::string& path = FeedPath();
  if (path.find("://") != std::string::npos) return path;
  const char* variable = std::getenv(kServerVariable);
  // A variable that is set but empty counts as missing, so the project setting is used.
  const std::string server =
      variable != nullptr && *variable != '\0' ? variable : engine::ProjectSettings::Text(kServerSetting);
  return server.empty() ? std::string() : JoinAddress(server, path);
}

std::string PromoGames::Strip(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
    // The no-break space (C2 A0) and the ideographic space of Chinese text (E3 80 80).
    if (c == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) == 0xA0) {
      // The loop's own increment passes one byte, so only the rest of the character is skipped
      // here: one byte for this space, two for the ideographic one.
      ++i;
      continue;
    }
    // compare stops at the end of the string, so a sequence cut short there does not match and is
    // copied as it is.
    if (c == 0xE3 && value.compare(i, 3, "\xE3\x80\x80") == 0) {
      i += 2;
      continue;
    }
    out.push_back(value[i]);
  }
  return out;
}

void PromoGames::Fallback() {
  // text may still hold a rejected game's caption, but CreateUI returns before reading it when
  // there is no picture.
  gameImage.reset();
  gameLink = FallbackLink();
}

engine::Routine PromoGames::Fetch() {
  // The lambda records the failure but cannot end the routine, so each call must be followed by
  // co_return.
  auto fail = [this](const std::string& why) {
    core::Log::Warning(why);
    Fallback();
    loaded = true;
  };
  const std::string address = FeedAddress();
  if (address.empty()) {
    core::Log::Info("No promotion server is set: the quit prompt shows the fallback game");
    Fallback();
    loaded = true;
    co_return;
  }
  engine::Download feed = engine::Download::Start({address, kMaxFeedBytes, downloadTimeout, {}});
  while (!feed.done()) co_await engine::NextFrame();
  if (!feed.ok()) {
    fail("Promo feed " + address + " not loaded: " + feed.whyNot());
    co_return;
  }
  std::string why;
  std::optional<FeedGame> game = PickGame(feed.text(), pick_, why);
  if (!game) {
    fail("Promo feed " + address + " " + why);
    co_return;
  }
  // Link and caption are stored before the checks below. Each failure from here on replaces
  // gameLink through Fallback, and loaded stays false until the outcome is known.
  gameLink = game->link;
  text = game->caption;
  const std::string picture = game->picture;

  // The match is exact and gameLink has already been stripped, so an ignoreLinks entry that
  // contains white space would not match.
  if (std::find(ignoreLinks.begin(), ignoreLinks.end(), gameLink) != ignoreLinks.end()) {
    core::Log::Info("Promo game " + ForLog(gameLink) + " is on the ignore list: the fallback game is shown");
    Fallback();
    loaded = true;
    co_return;
  }
  if (!engine::Download::IsWebAddress(gameLink)) {
    fail("Promo game link \"" + ForLog(gameLink) + "\" is not an http or https address");
    co_return;
  }
  // Decoded on the worker, so a large picture never costs a frame.
  auto decoded = std::make_shared<std::shared_ptr<engine::Texture>>();
  // The lambda holds its own share of the slot `decoded`, so the slot outlives the routine's
  // locals if the routine ends while the download is running.
  engine::DownloadRequest request{picture, kMaxPictureBytes, downloadTimeout,
                                  [decoded](const std::vector<std::uint8_t>& bytes) {
                                    std::string whyNot;
                                    *decoded = engine::Texture::Decode(bytes, kMaxPictureSide, &whyNot);
                                    return whyNot;
                                  }};
  engine::Download pictureDownload = engine::Download::Start(std::move(request));
  while (!pictureDownload.done()) co_await engine::NextFrame();
  if (!pictureDownload.ok()) {
    fail("Promo picture " + ForLog(picture) + " not loaded: " + pictureDownload.whyNot());
    co_return;
  }
  gameImage = std::move(*decoded);
  gameImage->name = picture;
  gameImage->wrap = engine::TextureWrap::Clamp;
  // This must be set before CreateUI runs, which leaves the picture and caption alone while loaded
  // is false.
  loaded = true;
  // The player may have opened the prompt while the picture was on its way.
  if (promoPanel && promoPanel->activeSelf()) CreateUI();
}

void PromoGames::CreateUI() {
  widgets::Show(promoPanel, true);
  if (!loaded || !gameImage) return;
  if (engine::UIImage* picture = image.get()) {
    picture->SetTexture(gameImage);
    // The whole picture is shown, whatever crop the widget had for its earlier texture.
    picture->uvRect = {0.0f, 0.0f, 1.0f, 1.0f};
  }
  if (engine::UIText* caption = txt.get()) caption->text = text.empty() ? kFreeGame : text;
}

void PromoGames::OpenLink() {
  // The test is needed here too: Fetch checks links from the feed, but Fallback stores the
  // authored link unchecked.
  if (!engine::Download::IsWebAddress(gameLink)) {
    core::Log::Warning("Promo link \"" + ForLog(gameLink) + "\" not opened: not an http or https address");
    return;
  }
  engine::Links::Open(gameLink);
}

void PromoGames::Quit() { scene().Quit(); }

void PromoGames::Hide() { widgets::Show(promoPanel, false); }

}  // namespace game
