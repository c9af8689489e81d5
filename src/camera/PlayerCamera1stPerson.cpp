#include "camera/PlayerCamera1stPerson.h"

#include "engine/data/Reflection.h"
#include "vehicle/CarPlayer.h"

namespace game {

VAROKETT_COMPONENT(PlayerCamera1stPerson);

engine::Entity* PlayerCamera1stPerson::Anchor(const CarPlayer& player) const { return player.cameraFP.get(); }

}  // namespace game
