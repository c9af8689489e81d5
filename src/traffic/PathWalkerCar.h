#pragma once
// A traffic car that is placed on its path every frame rather than driven: it walks the
// node network at its own speed, picks a random branch at every node, keeps its distance
// from what its forward ray sees and stands still while a stop zone holds it. A hard hit
// hands it to the physics; three seconds later it is pulled back to where it was hit and
// drives on, or, pushed too far, it stays behind as a wreck.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/Entity.h"
#include "traffic/Node.h"
#include "traffic/PathWalker.h"

namespace engine {
class Rigidbody;
}

namespace game {

class PathWalkerCar : public PathWalker {
 public:
  enum class State { Driving = 0, Following = 1, Blocked = 2, Stopped = 3, Free = 4, Crashed = 5, CrashedContinue = 6 };

  // ---- where it is on the path ----
  engine::Ref<Node> n;          // the node the current connection starts at
  int nodeConnectionIndex = 0;  // which of n's connections is being driven
  float tD = 0.0f;              // that connection's length (m)
  float distance = 0.0f;        // metres travelled along it
  float t = 0.0f;               // distance / tD
  core::Vec3 pathOffset{0.0f};  // added to every path point (m), lifts the body to its pivot

  // ---- speeds (m/s) ----
  float speedMax = 10.0f;          // cruising speed before the +-50 % spread at set-up, typical 8-14
  float speedAcceleration = 3.0f;  // m/s^2 before the +-10 % spread, typical 2-4
  float speedTarget = 0.0f;
  float speedCur = 0.0f;

  State state = State::Driving;
  engine::Ref<PathWalkerCar> following;  // the walker ahead, while following one
  double carInFront = -1e9;              // game time a car ahead was last seen (s)
  engine::RaycastHit hit;                // the forward ray's last hit

  float minVehicleDistance = 7.0f;   // closer than this to what is ahead it stands still (m)
  float rotSpeedFactor = 2.0f;       // scales the turn rate towards the path
  float maxContinueDistance = 1.0f;  // pushed further than this by a crash, it stays a wreck (m)
  float stopForce = 5.0f;            // contact speed that crashes it (m/s)
  unsigned stopFor = 0;              // layers the forward ray sees (bit mask)

  float angle = 0.0f;     // degrees between its forward and the way to its next path point
  float rotSpeed = 0.0f;  // degrees per second

  engine::Ref<engine::Entity> wheelsFL, wheelsFR, wheelsR;  // the rear object holds both rear wheels
  float wheelRotationFactor = 60.0f;                        // wheel spin (degrees per metre)

  bool stop = false;  // crashed: from a hard hit until it drives on
  engine::Ref<engine::Rigidbody> rb;
  double collisionTime = 0.0;  // game time of the last hard hit (s)
  core::Vec3 collisionPos{0.0f};

  template <class V>
  void Visit(V& v) {
    PathWalker::Visit(v);
    v("n", n);
    v("nodeConnectionIndex", nodeConnectionIndex);
    v("tD", tD);
    v("distance", distance);
    v("t", t);
    v("pathOffset", pathOffset);
    v("speedMax", speedMax, engine::Within{0.0, 100.0});
    v("speedAcceleration", speedAcceleration, engine::Within{0.0, 100.0});
    v("speedTarget", speedTarget);
    v("speedCur", speedCur);
    v("state", state);
    v("minVehicleDistance", minVehicleDistance, engine::Within{0.0, 100.0});
    v("rotSpeedFactor", rotSpeedFactor);
    v("maxContinueDistance", maxContinueDistance);
    v("stopForce", stopForce);
    v("stopFor", stopFor);
    v("wheelsFL", wheelsFL);
    v("wheelsFR", wheelsFR);
    v("wheelsR", wheelsR);
    v("wheelRotationFactor", wheelRotationFactor);
    v("stop", stop);
    v("collisionTime", collisionTime);
    v("collisionPos", collisionPos);
  }

  void OnCreate() override;
  void OnFrame() override;
  void OnContact(const engine::Contact& contact) override;

  void Setup(Node& node) override;
  void ToggleStop(bool stop) override;
  // Back at the hit position: the path takes over again.
  void ContinueAfterCollision();

 private:
  void LookAhead();
  void UpdateSpeed(float dt);
  // Moves along the network by `metres`, hopping over every connection it passes.
  void Advance(float metres);
  // Picks a connection of n; false (logged once) when it leads nowhere.
  bool ChooseConnection();
  void ApplyCrashWait();
  void SpinWheels(float dt);
  // n.GetConnectionPoint(nodeConnectionIndex, t), from the connection's corners read once
  // when it is entered: the network stands still while traffic drives it.
  core::Vec3 PathPoint();

  struct Corners {
    const Node* node = nullptr;
    int index = -1;
    bool curved = false;
    core::Vec3 p0{0.0f}, p1{0.0f}, p2{0.0f};
  };
  Corners corners_;

  core::Quat turnedTo_{0.0f, 0.0f, 0.0f, 0.0f};  // the rotation its last turn set (none yet)
  bool lost_ = false;                            // on a connection that leads nowhere: it stays where it is
  bool setUp_ = false;
  float authoredSpeedMax_ = 0.0f;
  float authoredAcceleration_ = 0.0f;
};

// Pulls a crashed walker back to its hit position; removes itself once there.
class PathWalkerContinueAfterCollision : public engine::Component {
 public:
  engine::Ref<PathWalkerCar> c;

  template <class V>
  void Visit(V& v) {
    v("c", c);
  }

  void OnBegin() override;
  void OnFrame() override;
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::PathWalkerCar::State, {game::PathWalkerCar::State::Driving, "Driving"},
                    {game::PathWalkerCar::State::Following, "Following"},
                    {game::PathWalkerCar::State::Blocked, "Blocked"}, {game::PathWalkerCar::State::Stopped, "Stopped"},
                    {game::PathWalkerCar::State::Free, "Free"}, {game::PathWalkerCar::State::Crashed, "Crashed"},
                    {game::PathWalkerCar::State::CrashedContinue, "CrashedContinue"});
