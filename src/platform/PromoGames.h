#pragma once
// The cross-promotion panel of the quit prompt: one game picked at random from a small
// XML feed, with its picture, caption and store link. The feed is fetched once when the
// component starts, off the main thread; until it arrives, and on any failure, the panel
// shows what it was authored with and links to the store's fallback game.
//
// Feed: any number of elements "Game", each with "GameURL", "Text" and "ImageURL"; white
// space is removed from the three values. A feed address without a scheme is relative to
// the promotion server: $VAROKETT_PROMO_SERVER, else "promoServer" in the project
// settings; with neither, nothing is fetched.
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "engine/data/Fields.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game {

class PromoGames : public engine::Component, public engine::SceneSingleton<PromoGames> {
 public:
  std::string linkWebXML = "PromoGames.xml";                          // feed for the other stores
  std::string linkAndroidGooglePlayXML = "PromoGamesGooglePlay.xml";  // feed for the Google Play build
  std::string linkAndroidSlideMeXML = "PromoGamesSlideMe.xml";        // feed for the SlideMe build
  std::string linkIosXML = "PromoGames.xml";                          // feed for iOS builds (not used here)
  std::vector<std::string> ignoreLinks;                               // game links never promoted (this game)
  std::string fallbackGameLink, fallbackGameLinkGooglePlay, fallbackGameLinkSlideMe, fallbackGameLinkIOS;
  engine::Ref<engine::UIImage> image;  // the promoted game's picture
  engine::Ref<engine::UIText> txt;     // its caption
  engine::Ref<engine::Entity> promoPanel;
  engine::Ref<engine::UIButton> btnOpenLink, btnQuit, btnHide;  // optional: wired to OpenLink, Quit, Hide
  float downloadTimeout = 10.0f;                                // for the feed and again for the picture (s)

  std::string gameLink;                        // link of the promoted game
  std::string text;                            // its caption
  std::shared_ptr<engine::Texture> gameImage;  // the downloaded picture, or none
  bool loaded = false;                         // the fetch has ended, well or not

  template <class V>
  void Visit(V& v) {
    v("linkWebXML", linkWebXML);
    v("linkAndroidGooglePlayXML", linkAndroidGooglePlayXML);
    v("linkAndroidSlideMeXML", linkAndroidSlideMeXML);
    v("linkIosXML", linkIosXML);
    v("ignoreLinks", ignoreLinks);
    v("fallbackGameLink", fallbackGameLink);
    v("fallbackGameLinkGooglePlay", fallbackGameLinkGooglePlay);
    v("fallbackGameLinkSlideMe", fallbackGameLinkSlideMe);
    v("fallbackGameLinkIOS", fallbackGameLinkIOS);
    v("image", image);
    v("txt", txt);
    v("promoPanel", promoPanel);
    v("btnOpenLink", btnOpenLink);
    v("btnQuit", btnQuit);
    v("btnHide", btnHide);
    v("downloadTimeout", downloadTimeout, engine::Within{0.01, 60});
  }

  static constexpr std::size_t kMaxFeedBytes = 1 << 20;
  static constexpr std::size_t kMaxPictureBytes = 4 << 20;
  static constexpr int kMaxPictureSide = 2048;          // pixels; a larger picture is refused
  static constexpr std::size_t kMaxCaptionBytes = 200;  // a longer caption is cut (at a whole character)
  static constexpr const char* kServerVariable = "VAROKETT_PROMO_SERVER";

  // The scene's panel (found when first asked for), or null.
  static PromoGames* instance() { return I(); }

  void OnCreate() override;
  void OnBegin() override;
  void OnDestroy() override;

  // Shows the panel; once loaded with a picture, shows it and the caption ("Free Game"
  // for an empty one). Without a picture the widgets stay as they are.
  void CreateUI();
  // Opens `gameLink` in the browser or store; only http and https addresses.
  void OpenLink();
  void Quit();
  void Hide();

  // The feed address for this build's store, resolved against the promotion server.
  std::string FeedAddress() const;
  // The value with every white-space character removed.
  static std::string Strip(const std::string& value);

 private:
  engine::Routine Fetch();
  void Fallback();
  const std::string& FallbackLink() const;
  const std::string& FeedPath() const;

  core::Rng pick_;  // its own generator: the pick must not disturb the game's seeded sequence
};

}  // namespace game
