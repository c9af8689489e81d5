/*
 * Checks the physics engine by simulation: bodies, contacts and triggers, spatial queries and
 * joints are set up in small scenes and their results compared with hand-worked mechanics. Each
 * test builds its own TestWorld, places colliders and bodies through the scene helpers, and calls
 * Advance to run steps before it reads state. Impacts are observed through Recorder components,
 * which collect the hooks that fire during those steps. The order matters: a count or position is
 * only meaningful after enough steps for the fall, slide or swing to finish.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTestScene.h"

namespace {

using namespace physics_test;
using engine::ForceMode;
using engine::PhysicsWorld;
using engine::Rigidbody;

// The expected values are worked out from these two. Nothing here hands kG to the world, so it has
// to equal the world's own gravity. kDt is passed to Advance and must be exactly one physics step,
// because half of it runs no step, as the interpolation test relies on.
constexpr float kG = 9.81f;
constexpr float kDt = 0.02f;

// Callable at any point in a test, for instance before any collider exists, so that layer rules
// are in place for the first step.
PhysicsWorld& World(engine::TestWorld& w) { return w.scene().GetOrAddSystem<PhysicsWorld>(); }

// Velocity is updated before position, so after n steps the drop is g dt^2 n(n+1)/2. With n = 50
// that is 9.81 * 0.0004 * 1275 = 5.003 m, against 4.905 m on the exact curve.
TEST(PhysicsBody, FreeFallMatchesTheStepRule) {
  engine::TestWorld w;
  Rigidbody& rb = AddSphere(w, Vec3(0.0f, 100.0f, 0.0f), 0.5f, 2.0f);
  w.Advance(50, kDt);  // one second
  // Semi-implicit steps: v = g t exactly, y lags the curve by g dt t / 2.
  EXPECT_NEAR(rb.velocity().y, -kG * 1.0f, 1e-3f);
  // 100 - 4.905 - 0.0981 = 94.997.
  const float expected = 100.0f - 0.5f * kG * 1.0f - 0.5f * kG * kDt * 1.0f;
  EXPECT_NEAR(rb.transform().position().y, expected, 2e-3f);
  // This measures only the size of the gap to the true curve, 0.098 m. The check before it settles
  // the direction: a rule that moved the body with the old velocity would miss by the same amount,
  // but upwards.
  EXPECT_NEAR(std::fabs(rb.transform().position().y - (100.0f - 0.5f * kG)), 0.5f * kG * kDt, 2e-3f);
}

// Ground and box share one material, so averaging the two frictions, or taking the smaller or
// larger, gives 0.5. From 5 m/s the box should stop after 25 / 9.81 = 2.55 m, in about 1.02 s or
// 51 steps, well inside the 150 that are run.
TEST(PhysicsBody, BoxSlidesToRestWithinTheFrictionDistance) {
  engine::TestWorld w;
  auto ice = engine::PhysicMaterial::Make("Asphalt", 0.5f, 0.5f);
  AddGround(w).SetMaterial(ice);
  Rigidbody& box = AddBox(w, Vec3(0.0f, 0.5f, 0.0f), Vec3(1.0f), 10.0f);
  box.GetComponent<engine::BoxCollider>()->SetMaterial(ice);
  w.Advance(5, kDt);  // settle onto the ground
  // Read after settling, so that any shift while the box finds its rest on the ground is not
  // counted as sliding.
  const float start = box.transform().position().x;
  box.SetVelocity(Vec3(5.0f, 0.0f, 0.0f));
  w.Advance(150, kDt);
  const float distance = box.transform().position().x - start;
  const float expected = 5.0f * 5.0f / (2.0f * 0.5f * kG);  // v^2 / (2 mu g)
  EXPECT_NEAR(distance, expected, 0.05f * expected);
  EXPECT_LT(glm::length(box.velocity()), 0.01f);
}

// Every mode is tried in a fresh world, so no velocity carries over from the case before. The push
// goes first through the centre and then half a metre above it; the linear change must be the same
// both times.
TEST(PhysicsBody, ForceModesChangeVelocityAsDefined) {
  struct Case {
    ForceMode mode;
    float amount;
    float expectedDv;
  };
  const float mass = 2.0f;
  // With mass 2 and a 0.02 s step the expected changes are 1.0, 0.2, 5.0 and 5.0 m/s. The first
  // two modes are scaled by the step length and the last two are not; Force and Impulse are
  // divided by the mass.
  const Case cases[] = {
      {ForceMode::Force, 100.0f, 100.0f / mass * kDt},
      {ForceMode::Acceleration, 10.0f, 10.0f * kDt},
      {ForceMode::Impulse, 10.0f, 10.0f / mass},
      {ForceMode::VelocityChange, 5.0f, 5.0f},
  };
  for (const Case& c : cases) {
    engine::TestWorld w;
    Rigidbody& rb = AddSphere(w, Vec3(0.0f), 0.5f, mass);
    rb.SetUseGravity(false);
    w.Advance(1, kDt);
    rb.AddForce(Vec3(c.amount, 0.0f, 0.0f), c.mode);
    w.Advance(1, kDt);
    EXPECT_NEAR(rb.velocity().x, c.expectedDv, 1e-4f) << static_cast<int>(c.mode);
    // At a point off the centre the same push also turns the body.
    engine::TestWorld w2;
    Rigidbody& rb2 = AddSphere(w2, Vec3(0.0f), 0.5f, mass);
    rb2.SetUseGravity(false);
    // A limit this high keeps the spin cap from shaping the result. The strongest off-centre push
    // here, a 5 m/s change half a metre out on a solid sphere of radius 0.5, asks for about 25
    // rad/s.
    rb2.SetMaxAngularVelocity(1000.0f);
    w2.Advance(1, kDt);
    rb2.AddForceAtPosition(Vec3(c.amount, 0.0f, 0.0f), Vec3(0.0f, 0.5f, 0.0f), c.mode);
    w2.Advance(1, kDt);
    EXPECT_NEAR(rb2.velocity().x, c.expectedDv, 1e-4f);
    EXPECT_LT(rb2.angularVelocity().z, -1e-3f);  // pushed +x above the centre: spins about -z
  }
}

TEST(PhysicsBody, ExplosionPushesAwayWithLinearFalloff) {
  engine::TestWorld w;
  Rigidbody& near = AddSphere(w, Vec3(5.0f, 0.0f, 0.0f), 0.5f, 1.0f, "Near");
  Rigidbody& far = AddSphere(w, Vec3(0.0f, 0.0f, 12.0f), 0.5f, 1.0f, "Far");
  for (Rigidbody* rb : {&near, &far}) rb->SetUseGravity(false);
  w.Advance(1, kDt);
  for (Rigidbody* rb : {&near, &far}) rb->AddExplosionForce(100.0f, Vec3(0.0f), 10.0f, 0.0f, ForceMode::Impulse);
  EXPECT_NEAR(glm::length(near.velocity() - Vec3(50.0f, 0.0f, 0.0f)), 0.0f, 1e-3f);  // half strength at half radius
  EXPECT_FLOAT_EQ(glm::length(far.velocity()), 0.0f);                                // outside the radius
  // Clearing the velocity makes the next check see the second blast alone. No step has run since
  // the first one, so the body is still at x = 5.
  near.SetVelocity(Vec3(0.0f));
  near.AddExplosionForce(100.0f, Vec3(0.0f), 10.0f, 5.0f, ForceMode::Impulse);
  EXPECT_GT(near.velocity().y, 0.0f);  // the upward modifier throws it up as well
}

// One body goes through four phases in turn, and each phase first undoes the settings of the one
// before that would disturb it.
TEST(PhysicsBody, DragFreezeMaxSpinAndTeleport) {
  engine::TestWorld w;
  Rigidbody& rb = AddSphere(w, Vec3(0.0f), 0.5f, 3.0f);
  rb.SetUseGravity(false);
  rb.SetDrag(1.0f);
  w.Advance(1, kDt);
  rb.SetVelocity(Vec3(10.0f, 0.0f, 0.0f));
  w.Advance(1, kDt);
  // Drag divides the velocity by 1 + drag * dt, giving 10 / 1.02 = 9.804. Multiplying by 1 - drag
  // * dt would give 9.8, which the tolerance is tight enough to tell apart.
  EXPECT_NEAR(rb.velocity().x, 10.0f / (1.0f + 1.0f * kDt), 1e-3f);

  rb.SetDrag(0.0f);
  rb.SetConstraints(engine::kFreezePositionX | engine::kFreezeRotation);
  rb.SetVelocity(Vec3(0.0f));
  const float x = rb.transform().position().x;
  // Unfrozen, this push would carry the body 5 m in the five steps that follow, so an unchanged x
  // shows that the constraint holds.
  rb.AddForce(Vec3(50.0f, 0.0f, 0.0f), ForceMode::VelocityChange);
  rb.AddTorque(Vec3(0.0f, 10.0f, 0.0f), ForceMode::VelocityChange);
  w.Advance(5, kDt);
  EXPECT_FLOAT_EQ(rb.transform().position().x, x);
  EXPECT_FLOAT_EQ(glm::length(rb.angularVelocity()), 0.0f);

  rb.SetConstraints(engine::kFreezeNone);
  rb.SetMaxAngularVelocity(3.0f);
  rb.AddTorque(Vec3(0.0f, 100.0f, 0.0f), ForceMode::VelocityChange);
  w.Advance(1, kDt);
  EXPECT_NEAR(glm::length(rb.angularVelocity()), 3.0f, 1e-4f);

  // Game code moves the transform: the body is there on the next step.
  rb.SetAngularVelocity(Vec3(0.0f));
  // With spin and velocity at zero the step adds no motion of its own, so the body must end
  // exactly where the transform was put.
  rb.SetVelocity(Vec3(0.0f));
  rb.transform().SetPosition(Vec3(5.0f, 6.0f, 7.0f));
  w.Advance(1, kDt);
  // Both views are checked: the body has to take over the new place, and the step must not write
  // the old one back into the transform.
  EXPECT_NEAR(glm::length(rb.position() - Vec3(5.0f, 6.0f, 7.0f)), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(rb.transform().position() - Vec3(5.0f, 6.0f, 7.0f)), 0.0f, 1e-4f);
}

// The colliders sit on children at x = -1 and x = 3 and belong to the body on the root. Equal
// spheres balance at (-1 + 3) / 2 = 1. The root stands at the origin unrotated, so that local
// value also serves as the world point for the push.
TEST(PhysicsBody, CompoundOfChildCollidersHasOneCentreOfMass) {
  engine::TestWorld w;
  Entity& root = w.Create("Dumbbell");
  for (float x : {-1.0f, 3.0f}) {
    Entity& part = w.Create("Ball", &root.transform());
    part.transform().SetLocalPosition(Vec3(x, 0.0f, 0.0f));
    part.AddComponent<engine::SphereCollider>().radius = 0.5f;
  }
  Rigidbody& rb = root.AddComponent<Rigidbody>();
  rb.SetUseGravity(false);
  w.Advance(1, kDt);
  EXPECT_NEAR(rb.centerOfMass().x, 1.0f, 1e-5f);  // equal volumes: midway
  // A push through the centre of mass moves without turning.
  rb.AddForceAtPosition(Vec3(0.0f, 10.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), ForceMode::Impulse);
  w.Advance(1, kDt);
  EXPECT_NEAR(glm::length(rb.angularVelocity()), 0.0f, 1e-5f);
  // Given in the body's local frame, this replaces the centre worked out from the shapes. The body
  // has not turned, so the world centre is simply one unit to the left of the transform.
  rb.SetCenterOfMass(Vec3(-1.0f, 0.0f, 0.0f));
  w.Advance(1, kDt);
  EXPECT_NEAR(rb.worldCenterOfMass().x, rb.transform().position().x - 1.0f, 1e-4f);
}

// Fifty moves of 0.05 m take the pusher from x = -2 to 0.5. Its front face starts 1 m from the
// box, so it makes contact after about 20 moves and shoves the box for the rest.
TEST(PhysicsBody, KinematicMovePushesAndSleepWakes) {
  engine::TestWorld w;
  AddGround(w);
  Rigidbody& pusher = AddBox(w, Vec3(-2.0f, 0.5f, 0.0f), Vec3(1.0f), 100.0f, "Pusher");
  pusher.SetKinematic(true);
  Rigidbody& box = AddBox(w, Vec3(0.0f, 0.5f, 0.0f), Vec3(1.0f), 1.0f);
  w.Advance(10, kDt);
  for (int i = 0; i < 50; ++i) {
    // The target is built from the current position, so a step must run between two moves for them
    // to add up.
    pusher.MovePosition(pusher.position() + Vec3(0.05f, 0.0f, 0.0f));
    w.Advance(1, kDt);
  }
  EXPECT_NEAR(pusher.position().x, 0.5f, 1e-3f);
  EXPECT_GT(box.transform().position().x, 0.9f);  // shoved ahead
  // A kinematic body takes its velocity from its moves: 0.05 m per 0.02 s is 2.5 m/s.
  EXPECT_NEAR(glm::length(pusher.velocity() - Vec3(2.5f, 0.0f, 0.0f)), 0.0f, 1e-2f);

  box.Sleep();
  EXPECT_TRUE(box.IsSleeping());
  // No step follows, so adding the force must itself wake the body.
  box.AddForce(Vec3(0.0f, 1.0f, 0.0f), ForceMode::Impulse);
  EXPECT_FALSE(box.IsSleeping());
}

// The whole simulation is run twice from nothing and the end states must agree bit for bit. A
// stack of uneven boxes and a steered, driven car bring contacts, friction and wheels into play,
// where a changing order of work would soon show.
TEST(PhysicsBody, SameSceneSameInputsGiveIdenticalStates) {
  auto run = [] {
    engine::TestWorld w;
    AddGround(w);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 6; ++i) {
      bodies.push_back(&AddBox(w, Vec3(0.3f * i, 1.0f + 1.1f * i, 0.1f * i), Vec3(1.0f), 1.0f + i));
    }
    Car car = AddCar(w, Vec3(5.0f, 0.8f, 0.0f));
    bodies.push_back(car.body);
    for (int step = 0; step < 300; ++step) {
      car.wheels[2]->motorTorque = car.wheels[3]->motorTorque = step < 150 ? 600.0f : 0.0f;
      car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = 10.0f;
      w.Advance(1, kDt);
    }
    unsigned long long hash = 1469598103934665603ull;
    auto mix = [&](float f) {
      // The raw bits are mixed rather than the value, so even a difference in the last digit
      // counts. The multiplication may overflow, which is well defined for unsigned types, and it
      // makes the result depend on the order of the values.
      unsigned bits;
      std::memcpy(&bits, &f, sizeof bits);
      hash = (hash ^ bits) * 1099511628211ull;
    };
    for (Rigidbody* b : bodies) {
      const Vec3 p = b->position(), v = b->velocity(), av = b->angularVelocity();
      const core::Quat q = b->rotation();
      for (float f : {p.x, p.y, p.z, v.x, v.y, v.z, av.x, av.y, av.z, q.x, q.y, q.z, q.w}) mix(f);
    }
    return hash;
  };
  const auto first = run();
  EXPECT_EQ(first, run());
}

// ---- contacts and triggers ----

TEST(PhysicsContacts, ReportedOnceWithTheClosingSpeed) {
  engine::TestWorld w;
  Rigidbody& a = AddSphere(w, Vec3(-2.0f, 0.0f, 0.0f), 0.5f, 1.0f, "A");
  Rigidbody& b = AddSphere(w, Vec3(2.0f, 0.0f, 0.0f), 0.5f, 1.0f, "B");
  auto& ra = a.entity().AddComponent<Recorder>();
  auto& rbRec = b.entity().AddComponent<Recorder>();
  a.SetUseGravity(false);
  b.SetUseGravity(false);
  w.Advance(1, kDt);
  a.SetVelocity(Vec3(3.0f, 0.0f, 0.0f));
  b.SetVelocity(Vec3(-3.0f, 0.0f, 0.0f));
  // The surfaces start 3 m apart and close at 6 m/s, so they touch after about 25 of these 60
  // steps. The remaining steps show that a lasting contact is not reported again.
  w.Advance(60, kDt);  // they meet after ~0.5 s and stay pressed (no bounce)
  ASSERT_EQ(ra.contacts.size(), 1u);
  ASSERT_EQ(rbRec.contacts.size(), 1u);
  // The speed is that from before the impact was resolved; afterwards, without a bounce, it would
  // be close to zero. Its direction is the other body's velocity minus one's own, for A -3 - 3 =
  // -6.
  EXPECT_NEAR(glm::length(ra.contacts[0].relativeVelocity), 6.0f, 1e-3f);
  EXPECT_NEAR(ra.contacts[0].relativeVelocity.x, -6.0f, 1e-3f);  // the other comes at A from +x
  EXPECT_EQ(ra.contacts[0].other, b.GetComponent<engine::SphereCollider>());
  ASSERT_FALSE(ra.contacts[0].points.empty());
  EXPECT_NEAR(ra.contacts[0].points[0].normal.x, -1.0f, 1e-3f);  // pushes A back towards -x
  EXPECT_NEAR(rbRec.contacts[0].points[0].normal.x, 1.0f, 1e-3f);
  EXPECT_NEAR(ra.contacts[0].points[0].point.x, 0.0f, 0.05f);
}

// The box drops 0.1 m and rests, which must count as one contact without a break. After being
// lifted to y = 3 it falls 2.5 m in about 0.71 s, or 36 steps, so the 60 steps run at the end
// leave time for the second landing.
TEST(PhysicsContacts, RestingContactLastsUntilLiftedThenBeginsAgain) {
  engine::TestWorld w;
  AddGround(w);
  Rigidbody& box = AddBox(w, Vec3(0.0f, 0.6f, 0.0f), Vec3(1.0f), 1.0f);
  auto& rec = box.entity().AddComponent<Recorder>();
  w.Advance(100, kDt);
  ASSERT_EQ(rec.contacts.size(), 1u);
  EXPECT_TRUE(rec.ended.empty());
  EXPECT_EQ(rec.contacts[0].other->entity().name(), "Ground");
  EXPECT_NEAR(rec.contacts[0].points[0].normal.y, 1.0f, 1e-3f);
  box.transform().SetPosition(Vec3(0.0f, 3.0f, 0.0f));
  w.Advance(2, kDt);
  EXPECT_EQ(rec.ended.size(), 1u);
  w.Advance(60, kDt);
  EXPECT_EQ(rec.contacts.size(), 2u);
}

// The root has a body and a recorder but no collider of its own, so what its recorder hears must
// come from a child's collider that belongs to the body.
TEST(PhysicsContacts, CompoundReportsTheChildColliderThatTouched) {
  engine::TestWorld w;
  AddGround(w);
  Entity& root = w.Create("Lshape");
  root.transform().SetPosition(Vec3(0.0f, 3.0f, 0.0f));
  Entity& high = w.Create("High", &root.transform());
  high.transform().SetLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
  high.AddComponent<engine::BoxCollider>();
  Entity& low = w.Create("Low", &root.transform());
  auto& lowBox = low.AddComponent<engine::BoxCollider>();
  auto& rec = root.AddComponent<Recorder>();
  root.AddComponent<Rigidbody>();
  w.Advance(100, kDt);
  ASSERT_FALSE(rec.contacts.empty());
  EXPECT_EQ(rec.contacts[0].other->entity().name(), "Ground");
  // The low box's own entity hears it too (its collider touched).
  auto& lowRec = low.AddComponent<Recorder>();
  (void)lowRec;
  engine::RaycastHit hit;
  // The ray runs at the root's height, which is where Low sits, while High is centred one metre
  // above. The hit must name that child collider but the rigidbody of the root.
  ASSERT_TRUE(World(w).Raycast(root.transform().position() + Vec3(0.0f, 0.0f, -5.0f), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.collider, &lowBox);
  EXPECT_EQ(hit.rigidbody, root.GetComponent<Rigidbody>());
}

// The zone reaches 1 m to either side and the ball has a radius of 0.5, so the ball enters at x =
// -1.5 and leaves at x = 1.5. By the end of the 100 steps it is at x = 5, clear of the zone. The
// zone has no rigidbody and still has to hear both events.
TEST(PhysicsContacts, TriggerReportsEnterAndLeaveOnBothSides) {
  engine::TestWorld w;
  Entity& zone = w.Create("Zone");
  auto& trigger = zone.AddComponent<engine::BoxCollider>();
  trigger.size = Vec3(2.0f);
  trigger.SetTrigger(true);
  auto& zoneRec = zone.AddComponent<Recorder>();
  Rigidbody& ball = AddSphere(w, Vec3(-5.0f, 0.0f, 0.0f), 0.5f, 1.0f);
  ball.SetUseGravity(false);
  auto& ballRec = ball.entity().AddComponent<Recorder>();
  w.Advance(1, kDt);
  ball.SetVelocity(Vec3(5.0f, 0.0f, 0.0f));
  w.Advance(100, kDt);  // passes straight through in 2 s
  EXPECT_EQ(zoneRec.entered.size(), 1u);
  EXPECT_EQ(zoneRec.left.size(), 1u);
  ASSERT_EQ(ballRec.entered.size(), 1u);
  EXPECT_EQ(ballRec.entered[0], &trigger);
  EXPECT_EQ(ballRec.left.size(), 1u);
  EXPECT_TRUE(zoneRec.contacts.empty());
  EXPECT_NEAR(ball.velocity().x, 5.0f, 1e-4f);  // a trigger never pushes
}

// Switching off the pair 8 and 9 affects the simulation only. Queries go by their own layer mask
// and still find the ground on layer 9.
TEST(PhysicsContacts, DisabledLayerPairsNeitherCollideNorReport) {
  engine::TestWorld w;
  PhysicsWorld& world = World(w);
  world.SetLayerCollision(8, 9, false);
  auto& ground = AddGround(w);
  ground.entity().SetLayer(9);
  Rigidbody& ball = AddSphere(w, Vec3(0.0f, 1.0f, 0.0f), 0.5f, 1.0f);
  ball.entity().SetLayer(8);
  auto& rec = ball.entity().AddComponent<Recorder>();
  w.Advance(50, kDt);
  EXPECT_TRUE(rec.contacts.empty());
  EXPECT_LT(ball.transform().position().y, -1.0f);  // fell through
  engine::RaycastHit hit;
  // Cast at x = 5, away from the ball's path, so the ground is the only thing below and the mask
  // alone decides the outcome.
  EXPECT_FALSE(world.Raycast(Vec3(5.0f, 5.0f, 0.0f), Vec3(0, -1, 0), hit, 10.0f, engine::LayerBit(8)));
  EXPECT_TRUE(world.Raycast(Vec3(5.0f, 5.0f, 0.0f), Vec3(0, -1, 0), hit, 10.0f, engine::LayerBit(9)));

  // A layer change at run time takes effect.
  ball.transform().SetPosition(Vec3(0.0f, 1.0f, 0.0f));
  ball.SetVelocity(Vec3(0.0f));
  // Only the pair 8 and 9 was switched off, so on layer 0 the ball meets the ground again. From y
  // = 1 it falls half a metre and rests on its radius.
  ball.entity().SetLayer(0);
  w.Advance(50, kDt);
  EXPECT_EQ(rec.contacts.size(), 1u);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
}

// Destroys whatever it touches, from inside the hook.
struct Crusher : engine::Component {
  int seen = 0;
  // The name is read before the entity is destroyed, and the contact is not touched afterwards.
  // The ground is spared because the crusher still has to stand on it.
  void OnContact(const engine::Contact& c) override {
    ++seen;
    if (c.entity->name() != "Ground") scene().DestroyNow(*c.entity);
  }
};

// The balls start 1.2 m apart with a diameter of 1, so they fall without touching each other and
// reach the crusher one by one. Each carries a Recorder, so the side being destroyed is itself a
// listener for the contact.
TEST(PhysicsContacts, HooksMayDestroyAndSwitchOffWhatTheyTouch) {
  engine::TestWorld w;
  AddGround(w);
  Rigidbody& crusher = AddBox(w, Vec3(0.0f, 0.5f, 0.0f), Vec3(1.0f), 5.0f, "Crusher");
  auto& hook = crusher.entity().AddComponent<Crusher>();
  for (int i = 0; i < 3; ++i) {
    Rigidbody& victim = AddSphere(w, Vec3(0.0f, 1.6f + 1.2f * i, 0.0f), 0.5f, 1.0f, "Victim");
    victim.entity().AddComponent<Recorder>();
  }
  w.Advance(100, kDt);
  EXPECT_EQ(hook.seen, 4);  // the ground once, each falling ball once
  EXPECT_EQ(w.scene().Find("Victim"), nullptr);

  // A trigger switched off while something is inside stops reporting without a leave;
  // switched on again it reports the overlap anew.
  Entity& zone = w.Create("Zone");
  auto& trigger = zone.AddComponent<engine::BoxCollider>();
  trigger.size = Vec3(4.0f);
  trigger.isTrigger = true;
  auto& rec = zone.AddComponent<Recorder>();
  w.Advance(2, kDt);
  // The zone spans 2 m each way from the origin and so reaches into the ground as well, but
  // scenery without a body does not count as entering.
  EXPECT_EQ(rec.entered.size(), 1u);  // the crusher sits inside
  trigger.SetEnabled(false);
  w.Advance(2, kDt);
  trigger.SetEnabled(true);
  w.Advance(2, kDt);
  EXPECT_EQ(rec.entered.size(), 2u);
  EXPECT_TRUE(rec.left.empty());
}

// With its body switched off the shelf must still hold things up, but as fixed scenery. The ball
// rests at half the shelf's thickness plus its radius, 0.1 + 0.5 = 0.6.
TEST(PhysicsBody, SwitchedOffBodyLeavesItsCollidersAsScenery) {
  engine::TestWorld w;
  Rigidbody& shelf = AddBox(w, Vec3(0.0f, 0.0f, 0.0f), Vec3(4.0f, 0.2f, 4.0f), 10.0f, "Shelf");
  shelf.SetUseGravity(false);
  shelf.SetEnabled(false);
  Rigidbody& ball = AddSphere(w, Vec3(0.0f, 2.0f, 0.0f), 0.5f, 1.0f);
  w.Advance(100, kDt);
  EXPECT_NEAR(ball.transform().position().y, 0.6f, 0.02f);  // rests on the shelf's box
  EXPECT_EQ(shelf.GetComponent<engine::BoxCollider>()->attachedRigidbody(), nullptr);
  shelf.SetEnabled(true);
  // Gravity was turned off on this body at the start, so enabling it alone would leave it hanging
  // in the air.
  shelf.SetUseGravity(true);
  w.Advance(30, kDt);
  EXPECT_LT(shelf.transform().position().y, -0.5f);  // a body again: it falls, and the ball with it
  EXPECT_EQ(shelf.GetComponent<engine::BoxCollider>()->attachedRigidbody(), &shelf);
}

// At 1 m/s each step covers 0.02 m, so x is 0.06 after three steps. Half a step later the blend
// lies midway between 0.04 and 0.06, at 0.05. When the next step has run, the body is at 0.08 but
// the blend starts again from 0.06: the shown pose trails the simulation by up to one step.
TEST(PhysicsBody, InterpolatedPoseBlendsTheLastTwoSteps) {
  engine::TestWorld w;
  Rigidbody& rb = AddSphere(w, Vec3(0.0f), 0.5f, 1.0f);
  rb.SetUseGravity(false);
  w.Advance(1, kDt);
  rb.SetVelocity(Vec3(1.0f, 0.0f, 0.0f));
  w.Advance(3, kDt);
  const float x = rb.transform().position().x;
  Vec3 p;
  core::Quat q;
  w.Advance(1, kDt * 0.5f);  // half a step of time: no new step yet
  rb.GetInterpolatedPose(p, q);
  EXPECT_NEAR(p.x, x - 0.5f * kDt, 1e-4f);
  w.Advance(1, kDt * 0.5f);  // the next step ran
  rb.GetInterpolatedPose(p, q);
  EXPECT_NEAR(p.x, x, 1e-4f);
}

// ---- queries ----

TEST(PhysicsQueries, RaysSweepsAndOverlapsHonourMasksAndTriggers) {
  engine::TestWorld w;
  PhysicsWorld& world = World(w);
  AddGround(w);
  Entity& wall = w.Create("Wall");
  wall.transform().SetPosition(Vec3(0.0f, 1.0f, 5.0f));
  wall.SetLayer(3);
  auto& wallBox = wall.AddComponent<engine::BoxCollider>();
  wallBox.size = Vec3(4.0f, 2.0f, 0.2f);
  Entity& zone = w.Create("Zone");
  zone.transform().SetPosition(Vec3(0.0f, 1.0f, 2.0f));
  auto& zoneBox = zone.AddComponent<engine::BoxCollider>();
  zoneBox.isTrigger = true;

  engine::RaycastHit hit;
  const Vec3 eye(0.0f, 1.0f, 0.0f), ahead(0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(world.Raycast(eye, ahead, hit, 100.0f, engine::kAllLayers, engine::QueryTriggers::Ignore));
  EXPECT_EQ(hit.collider, &wallBox);
  // The wall is centred at z = 5 and is 0.2 thick, so its near face is at 4.9. That is also why
  // the ray of length 4 further down finds nothing.
  EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  EXPECT_EQ(hit.entity(), &wall);
  ASSERT_TRUE(world.Raycast(eye, ahead, hit, 100.0f, engine::kAllLayers, engine::QueryTriggers::Collide));
  EXPECT_EQ(hit.collider, &zoneBox);
  EXPECT_FALSE(world.Raycast(eye, ahead, hit, 4.0f, engine::kAllLayers, engine::QueryTriggers::Ignore));
  EXPECT_FALSE(world.Raycast(eye, ahead, hit, 100.0f, ~engine::LayerBit(3), engine::QueryTriggers::Ignore));

  std::vector<engine::RaycastHit> hits;
  // Hits are expected nearest first, the trigger at z = 2 before the wall.
  ASSERT_EQ(world.RaycastAll(eye, ahead, hits, 100.0f, engine::kAllLayers, engine::QueryTriggers::Collide), 2);
  EXPECT_EQ(hits[0].collider, &zoneBox);
  EXPECT_EQ(hits[1].collider, &wallBox);

  ASSERT_TRUE(world.SphereCast(eye, 0.5f, ahead, hit, 100.0f, engine::kAllLayers, engine::QueryTriggers::Ignore));
  EXPECT_EQ(hit.collider, &wallBox);
  // The distance is how far the sphere's centre travels until its surface touches: 4.9 - 0.5 =
  // 4.4.
  EXPECT_NEAR(hit.distance, 4.4f, 0.02f);

  std::vector<engine::Collider*> found;
  EXPECT_EQ(world.OverlapSphere(Vec3(0.0f, 1.5f, 4.5f), 1.0f, found, engine::kAllLayers, engine::QueryTriggers::Ignore),
            1);
  EXPECT_EQ(found[0], &wallBox);
  // The second argument holds half extents: the box reaches from z = 0.5 to 5.5 and takes in both
  // zone and wall. Read as full sizes it would end at 4.25, short of the wall. Its underside at y
  // = 0.5 stays clear of the ground.
  EXPECT_EQ(world.OverlapBox(Vec3(0.0f, 1.0f, 3.0f), Vec3(0.5f, 0.5f, 2.5f), core::IdentityQuat(), found,
                             engine::kAllLayers, engine::QueryTriggers::Collide),
            2);
  // The same box finds nothing here, as the mask drops the wall on layer 3 and the trigger setting
  // drops the zone.
  EXPECT_EQ(world.OverlapBox(Vec3(0.0f, 1.0f, 3.0f), Vec3(0.5f, 0.5f, 2.5f), core::IdentityQuat(), found,
                             engine::LayerBit(0), engine::QueryTriggers::Ignore),
            0);

  // An outside point is clamped to the box, here x from 5 to the wall's edge at 2. A point already
  // inside comes back unchanged, as the next check shows.
  EXPECT_NEAR(glm::length(wallBox.ClosestPoint(Vec3(5.0f, 1.0f, 5.0f)) - Vec3(2.0f, 1.0f, 5.0f)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(wallBox.ClosestPoint(Vec3(0.5f, 1.2f, 5.0f)) - Vec3(0.5f, 1.2f, 5.0f)), 0.0f, 1e-5f);
}

TEST(PhysicsQueries, BodiesInBoundsFindsEachBodyOnceByItsBoxAndLayer) {
  engine::TestWorld w;
  PhysicsWorld& world = World(w);
  AddGround(w);  // scenery: never a body
  auto body = [&](const char* name, Vec3 at, int layer) -> Rigidbody& {
    Entity& e = w.Create(name);
    e.transform().SetPosition(at);
    e.SetLayer(layer);
    e.AddComponent<engine::BoxCollider>().size = Vec3(2.0f, 1.0f, 4.0f);
    // A second part and a trigger riding on it: still one body.
    Entity& part = w.Create("Part", &e.transform());
    part.transform().SetLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
    part.AddComponent<engine::BoxCollider>();
    Entity& sensor = w.Create("Sensor", &e.transform());
    sensor.AddComponent<engine::BoxCollider>().isTrigger = true;
    Rigidbody& rb = e.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    return rb;
  };
  Rigidbody& near = body("Near", Vec3(0.0f, 1.0f, 0.0f), 8);
  // Its centre is outside the bounds, but its box begins at 11.5 - 1 = 10.5, right on their edge,
  // and that has to be enough.
  Rigidbody& edge = body("Edge", Vec3(11.5f, 1.0f, 0.0f), 8);  // its box reaches into the bounds
  body("Far", Vec3(30.0f, 1.0f, 0.0f), 8);
  body("OtherLayer", Vec3(2.0f, 1.0f, 6.0f), 9);
  w.Advance(1, kDt);

  std::vector<Rigidbody*> found;
  ASSERT_EQ(world.BodiesInBounds(Vec3(-10.0f, 0.0f, -10.0f), Vec3(10.5f, 5.0f, 10.0f), found, engine::LayerBit(8)), 2);
  EXPECT_NE(std::find(found.begin(), found.end(), &near), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), &edge), found.end());
  // Corners given the other way round name the same box; a mask of none finds nothing.
  EXPECT_EQ(world.BodiesInBounds(Vec3(10.5f, 5.0f, 10.0f), Vec3(-10.0f, 0.0f, -10.0f), found, engine::LayerBit(8)), 2);
  EXPECT_EQ(world.BodiesInBounds(Vec3(-10.0f, 0.0f, -10.0f), Vec3(10.5f, 5.0f, 10.0f), found, 0), 0);
  // Without a mask all layers count, which adds the body on layer 9. The one at x = 30 stays out
  // by its position.
  EXPECT_EQ(world.BodiesInBounds(Vec3(-10.0f, 0.0f, -10.0f), Vec3(10.5f, 5.0f, 10.0f), found), 3);
}

TEST(PhysicsQueries, TriangleMeshGroundAndClosestPoints) {
  engine::TestWorld w;
  PhysicsWorld& world = World(w);
  Entity& ground = w.Create("Mesh");
  auto& mesh = ground.AddComponent<engine::MeshCollider>();
  // A 20 m square of two triangles, both wound so that their normals point up, towards the ray and
  // the falling ball.
  mesh.SetMesh({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}}, {0, 2, 1, 0, 3, 2});
  mesh.SetMaterial(engine::PhysicMaterial::Make("Grass", 0.4f, 0.5f));
  engine::RaycastHit hit;
  ASSERT_TRUE(world.Raycast(Vec3(1.0f, 5.0f, 2.0f), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.collider, &mesh);
  EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
  EXPECT_GE(hit.triangleIndex, 0);
  EXPECT_EQ(hit.collider->material()->name, "Grass");
  EXPECT_NEAR(mesh.ClosestPoint(Vec3(1.0f, 3.0f, 2.0f)).y, 0.0f, 1e-5f);
  Rigidbody& ball = AddSphere(w, Vec3(0.0f, 2.0f, 0.0f), 0.5f, 1.0f);
  w.Advance(100, kDt);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);

  Entity& pill = w.Create("Pill");
  pill.transform().SetPosition(Vec3(20.0f, 0.0f, 0.0f));
  auto& cap = pill.AddComponent<engine::CapsuleCollider>();
  // No sizes are set, so this pins the capsule's defaults: its tip is 1 m above the centre and its
  // side 0.5 m out. The second point, at height 0.2, is level with the straight part and keeps its
  // height.
  EXPECT_NEAR(glm::length(cap.ClosestPoint(Vec3(20.0f, 5.0f, 0.0f)) - Vec3(20.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(cap.ClosestPoint(Vec3(23.0f, 0.2f, 0.0f)) - Vec3(20.5f, 0.2f, 0.0f)), 0.0f, 1e-5f);
}

// A floor 100 m across is big enough to be answered from its ground cells: rays meet it as
// they meet a small mesh, and a box lands on it, rests, is lifted clear (the contact ends)
// and lands again.
TEST(PhysicsQueries, LargeMeshFloorsAreHitAndLandedOn) {
  engine::TestWorld w;
  PhysicsWorld& world = World(w);
  Entity& ground = w.Create("Floor");
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  constexpr int n = 20;
  for (int z = 0; z <= n; ++z) {
    for (int x = 0; x <= n; ++x) vertices.push_back({-50.0f + 5.0f * x, 0.0f, -50.0f + 5.0f * z});
  }
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      // The corners of one square, with n + 1 vertices to a row. The first square has a = 0, b =
      // 1, c = 21 and d = 22, giving triangles 0, 21, 1 and 1, 21, 22, both facing up.
      const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      triangles.insert(triangles.end(), {a, c, b, b, c, d});
    }
  }
  auto& mesh = ground.AddComponent<engine::MeshCollider>();
  mesh.SetMesh(vertices, triangles);
  mesh.SetMaterial(engine::PhysicMaterial::Make("Asphalt", 0.8f, 0.9f));
  engine::RaycastHit hit;
  // The point is the middle of a 5 m square and so lies exactly on the diagonal its two triangles
  // share. The ray must not slip through between them.
  ASSERT_TRUE(world.Raycast(Vec3(12.5f, 1.0f, -7.5f), Vec3(0, -1, 0), hit, 2.0f));
  EXPECT_EQ(hit.collider, &mesh);
  EXPECT_NEAR(hit.distance, 1.0f, 1e-5f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
  EXPECT_GE(hit.triangleIndex, 0);
  EXPECT_FALSE(world.Raycast(Vec3(12.5f, 1.0f, -7.5f), Vec3(0, -1, 0), hit, 0.9f)) << "short of the floor";

  Rigidbody& box = AddBox(w, Vec3(3.0f, 2.0f, 4.0f), Vec3(1.0f), 10.0f);
  auto& seen = box.entity().AddComponent<Recorder>();
  w.Advance(150, kDt);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
  ASSERT_FALSE(seen.contacts.empty());
  EXPECT_EQ(seen.contacts.back().other, &mesh);
  // The box has been lying there for most of the three seconds, so an end reported here would mean
  // that the contact flickers.
  EXPECT_TRUE(seen.ended.empty());
  box.transform().SetPosition(Vec3(3.0f, 3.0f, 4.0f));
  w.Advance(2, kDt);
  ASSERT_EQ(seen.ended.size(), 1u) << "lifted clear, the box leaves the floor";
  EXPECT_EQ(seen.ended.back().other, &mesh);
  // Emptied so that the last check can only be met by a new landing.
  seen.contacts.clear();
  w.Advance(150, kDt);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.03f);
  EXPECT_FALSE(seen.contacts.empty()) << "and lands again";
}

// ---- joints ----

TEST(PhysicsJoints, HingeKeepsItsLimitsAndSpring) {
  // With no connected body set, the hinge holds the door to a fixed point in the world. The anchor
  // is the door's left end, 1 m from its centre, which puts the pivot at the origin.
  engine::TestWorld w;
  Rigidbody& door = AddBox(w, Vec3(1.0f, 0.0f, 0.0f), Vec3(2.0f, 0.2f, 0.2f), 5.0f, "Door");
  auto& hinge = door.entity().AddComponent<engine::HingeJoint>();
  hinge.anchor = Vec3(-1.0f, 0.0f, 0.0f);
  hinge.axis = Vec3(0.0f, 0.0f, 1.0f);
  hinge.useLimits = true;
  hinge.limits = {-30.0f, 30.0f};
  w.Advance(150, kDt);
  // Gravity pulls the free end down to the limit, and the pivot stays put.
  EXPECT_NEAR(std::fabs(hinge.angle()), 30.0f, 2.0f);
  EXPECT_NEAR(glm::length(door.transform().TransformPoint(hinge.anchor) - Vec3(0.0f)), 0.0f, 0.02f);

  engine::TestWorld w2;
  Rigidbody& flap = AddBox(w2, Vec3(1.0f, 0.0f, 0.0f), Vec3(2.0f, 0.2f, 0.2f), 5.0f, "Flap");
  flap.SetUseGravity(false);
  flap.SetAngularDrag(2.0f);
  auto& sprung = flap.entity().AddComponent<engine::HingeJoint>();
  sprung.anchor = Vec3(-1.0f, 0.0f, 0.0f);
  // This hinge turns about the vertical axis and gravity is off, so the spring alone decides where
  // the flap comes to rest. The third value of the spring is the angle it drives to; the absolute
  // value leaves the sign convention open.
  sprung.axis = Vec3(0.0f, 1.0f, 0.0f);
  sprung.useSpring = true;
  sprung.spring = {200.0f, 20.0f, 40.0f};
  w2.Advance(300, kDt);
  EXPECT_NEAR(std::fabs(sprung.angle()), 40.0f, 2.0f);
}

// The joint first has to carry the resting load of 50 * 9.81 = 490 N under its limit of 1000. The
// extra 5000 N then takes it far over, and the callback must run once even though many more steps
// follow.
TEST(PhysicsJoints, OverloadedJointBreaksAndReportsOnce) {
  engine::TestWorld w;
  Rigidbody& anchor = AddBox(w, Vec3(0.0f, 5.0f, 0.0f), Vec3(0.5f), 1.0f, "Anchor");
  anchor.SetKinematic(true);
  Rigidbody& weight = AddBox(w, Vec3(0.0f, 4.0f, 0.0f), Vec3(0.5f), 50.0f, "Weight");
  auto& joint = weight.entity().AddComponent<engine::FixedJoint>();
  joint.connectedBody = &anchor;
  joint.breakForce = 1000.0f;  // holds 50 kg (490 N)
  int breaks = 0;
  joint.onBreak.Add([&] { ++breaks; });
  w.Advance(50, kDt);
  EXPECT_FALSE(joint.broken());
  EXPECT_NEAR(weight.transform().position().y, 4.0f, 0.01f);
  EXPECT_NEAR(joint.appliedForce(), 50.0f * kG, 50.0f);
  weight.AddForce(Vec3(0.0f, -5000.0f, 0.0f));
  w.Advance(50, kDt);
  EXPECT_TRUE(joint.broken());
  EXPECT_EQ(breaks, 1);
  EXPECT_TRUE(w.log().Contains(core::LogLevel::Warning, "Joint broke: Weight"));
  // Once free, the weight falls about 5 m in the second that is run, from y = 4 to below zero,
  // which shows that the broken joint no longer holds it.
  EXPECT_LT(weight.transform().position().y, 0.0f);
}

}  // namespace
