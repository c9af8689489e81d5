#include "traffic/DynamicProp.h"

#include "engine/data/Reflection.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Rigidbody.h"

namespace game {

VAROKETT_COMPONENT(DynamicProp);

void DynamicProp::OnBegin() {
  rigid = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
  if (!rigid) return;
  rigid->SetKinematic(true);
  rigid->Sleep();
}

void DynamicProp::OnContact(const engine::Contact& contact) {
  if (loose_ || !rigid || glm::length(contact.relativeVelocity) < breakForce) return;
  loose_ = true;
  rigid->SetKinematic(false);
  rigid->WakeUp();
  // It was standing still, so what hit it moved at the contact's speed: the prop goes with it.
  rigid->SetVelocity(contact.relativeVelocity);
}

}  // namespace game
