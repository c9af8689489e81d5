// What the promotion server sends: the XML feed and the picture it names.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "engine/data/XmlDocument.h"
#include "engine/render/Texture.h"
#include "platform/PromoGames.h"

namespace {

// The feed as the panel reads it: every game's link, caption and picture address.
void PromoFeed(fuzz::Input data) {
  std::string why;
  const std::optional<engine::XmlDocument> doc = engine::XmlDocument::Parse(fuzz::Text(data), &why);
  if (!doc) return;
  for (const engine::XmlElement& game : doc->FindAll("Game")) {
    game::PromoGames::Strip(game.ChildText("GameURL"));
    game::PromoGames::Strip(game.ChildText("Text"));
    game::PromoGames::Strip(game.ChildText("ImageURL"));
  }
  for (const engine::XmlElement& child : doc->root().Children()) child.Text();
}
VAROKETT_FUZZ_TARGET("promo_feed", PromoFeed);

void PromoPicture(fuzz::Input data) {
  std::string why;
  engine::Texture::Decode(data, game::PromoGames::kMaxPictureSide, &why);
}
VAROKETT_FUZZ_TARGET("promo_picture", PromoPicture);

}  // namespace
