#pragma once
// A track's town as data: streets over gentle hills, houses, loose props, traffic lights
// with their stop zones, the traffic's vehicles and its node network. The generator builds
// it beside the circuit; an empty street list means the track has no town.
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "traffic/Node.h"

namespace game {

struct TownStreet {
  core::Vec2 from{0.0f}, to{0.0f};  // centre line ends (x, z in m)

  template <class V>
  void Visit(V& v) {
    v("from", from, engine::Within{-20000.0, 20000.0});
    v("to", to, engine::Within{-20000.0, 20000.0});
  }
};

struct TownHill {
  core::Vec2 center{0.0f};  // (x, z in m)
  float radius = 40.0f;     // the ground is lifted within this (m)
  float height = 2.0f;      // at the centre (m)

  template <class V>
  void Visit(V& v) {
    v("center", center, engine::Within{-20000.0, 20000.0});
    v("radius", radius, engine::Within{1.0, 2000.0});
    v("height", height, engine::Within{-50.0, 50.0});
  }
};

struct TownHouse {
  core::Vec2 position{0.0f};          // centre of its footprint (x, z in m)
  core::Vec3 size{8.0f, 6.0f, 8.0f};  // width, height, depth (m)
  float yaw = 0.0f;                   // degrees about the up axis
  core::Vec4 color{0.8f, 0.8f, 0.8f, 1.0f};

  template <class V>
  void Visit(V& v) {
    v("position", position, engine::Within{-20000.0, 20000.0});
    v("size", size, engine::Within{0.5, 100.0});
    v("yaw", yaw);
    v("color", color, engine::Within{0.0, 1.0});
  }
};

struct TownProp {
  std::string kind = "Cone";  // "Cone", "Barrel" or "Fence"
  core::Vec2 position{0.0f};  // (x, z in m)
  float yaw = 0.0f;           // degrees about the up axis

  template <class V>
  void Visit(V& v) {
    v("kind", kind);
    v("position", position, engine::Within{-20000.0, 20000.0});
    v("yaw", yaw);
  }
};

struct TownStopZone {
  core::Vec3 position{0.0f};          // centre of the trigger volume (m)
  float yaw = 0.0f;                   // the lane's heading (degrees)
  core::Vec3 size{3.0f, 2.0f, 4.0f};  // across, up, along (m)
  core::Vec3 lamp{0.0f};              // foot of the light's pole (m)

  template <class V>
  void Visit(V& v) {
    v("position", position, engine::Within{-20000.0, 20000.0});
    v("yaw", yaw);
    v("size", size, engine::Within{0.1, 100.0});
    v("lamp", lamp, engine::Within{-20000.0, 20000.0});
  }
};

struct TownLightGroup {
  float activeFor = 10.0f;  // seconds green
  std::vector<TownStopZone> zones;

  template <class V>
  void Visit(V& v) {
    v("activeFor", activeFor, engine::Within{0.5, 3600.0});
    v("zones", zones, engine::Within{0.0, 64.0});
  }
};

// Where a street crosses the circuit: its lights hold the street red while a racer is
// within `reach` metres of the crossing along the circuit. No reach, no guard.
struct TownCrossing {
  core::Vec2 at{0.0f};  // the crossing on the circuit's centre line (x, z in m)
  float reach = 0.0f;   // m along the circuit before the crossing, typical 300-400
  int street = 0;       // the lights' group that lets the street across

  template <class V>
  void Visit(V& v) {
    v("at", at, engine::Within{-20000.0, 20000.0});
    v("reach", reach, engine::Within{0.0, 5000.0});
    v("street", street, engine::Within{0.0, 15.0});
  }
};

struct TownLights {
  std::string name = "Lights";
  float switchTime = 2.0f;  // all red between groups (s)
  std::vector<TownLightGroup> groups;
  TownCrossing crossing;

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("switchTime", switchTime, engine::Within{0.0, 3600.0});
    v("groups", groups, engine::Within{1.0, 16.0});
    v("crossing", crossing);
  }
};

// One connection of the saved network: `node` indexes the network's node list.
struct NetworkConnection {
  int node = 0;
  NodeConnection::Type type = NodeConnection::Type::Linear;
  core::Vec3 p1{0.0f};  // a curved connection's control point (m)

  template <class V>
  void Visit(V& v) {
    v("node", node, engine::Within{0.0, 100000.0});
    v("type", type);
    v("p1", p1, engine::Within{-20000.0, 20000.0});
  }
};

struct NetworkNode {
  std::string name;
  core::Vec3 position{0.0f};
  std::vector<NetworkConnection> next;

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("position", position, engine::Within{-20000.0, 20000.0});
    v("next", next, engine::Within{0.0, 16.0});
  }
};

struct TrafficNetwork {
  bool fitted = false;  // already fitted to the ground by the content build
  std::vector<NetworkNode> nodes;

  template <class V>
  void Visit(V& v) {
    v("fitted", fitted);
    v("nodes", nodes, engine::Within{0.0, 100000.0});
  }
};

struct TownDescription {
  core::Vec4 area{0.0f};     // min x, min z, max x, max z of the town's ground (m)
  float streetWidth = 8.0f;  // m
  std::vector<TownStreet> streets;
  std::vector<TownHill> hills;
  std::vector<TownHouse> houses;
  std::vector<TownProp> props;
  std::vector<TownLights> lights;
  std::vector<std::string> vehicles;  // traffic templates ("Traffic/Taxi")
  int amount = 0;                     // traffic vehicles
  TrafficNetwork network;

  template <class V>
  void Visit(V& v) {
    v("area", area, engine::Within{-20000.0, 20000.0});
    v("streetWidth", streetWidth, engine::Within{2.0, 60.0});
    v("streets", streets, engine::Within{0.0, 1000.0});
    v("hills", hills, engine::Within{0.0, 100.0});
    v("houses", houses, engine::Within{0.0, 5000.0});
    v("props", props, engine::Within{0.0, 5000.0});
    v("lights", lights, engine::Within{0.0, 200.0});
    v("vehicles", vehicles);
    v("amount", amount, engine::Within{0.0, 500.0});
    v("network", network);
  }

  bool empty() const { return streets.empty(); }
  // Ground height of the town at (x, z): the hills summed, 0 elsewhere.
  float GroundHeight(float x, float z) const;
};

}  // namespace game
