#pragma once
// A recorded event on disk. The layout (all numbers little-endian):
//
//   magic "VRKREPLY", u16 format version, u32 body length, body, u32 CRC-32 of all before it
//   body: header (scene, track, race type, laps, difficulty, step length, car count,
//         sample count, then per car its name, tag and catalogue id), then per car one
//         length-prefixed stream of its samples and (from format 2) one of its dents.
//
// Format 2 kept each dent as the vertices it moved, with their new positions and normals.
// From format 3 a dent is what made it: the strength, the random generator's state before
// the roughening was drawn, and the contact points and pushes in each mesh's own space,
// so playback dents the body again through the same algorithm, bit for bit; only the
// dents the body already had when the kept recording begins go as vertices.
//
// A sample is the car's pose and its four wheels' world rotations. Positions are kept in
// 1/2048 m (under a quarter millimetre off on each axis) as second differences; a rotation is kept as the
// turn from the previous decoded rotation, quantised in 1/8192 of a unit quaternion
// component, as its change from the previous turn. A steady car therefore costs about one
// byte a number. The encoder steps the same decoder, so rounding never adds up. A turn of
// more than about 150 degrees in one step (a respawn) is written whole instead.
//
// Reading trusts nothing: every length is checked against what is left, counts against
// what the bytes can hold, and the checksum against the content, before anything is built.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/Math.h"
#include "damage/DentSurface.h"

namespace game {

struct ReplayPose {
  core::Vec3 pos{0.0f};
  core::Quat rot{1.0f, 0.0f, 0.0f, 0.0f};
  core::Quat wheels[4] = {core::Quat(1.0f, 0.0f, 0.0f, 0.0f), core::Quat(1.0f, 0.0f, 0.0f, 0.0f),
                          core::Quat(1.0f, 0.0f, 0.0f, 0.0f), core::Quat(1.0f, 0.0f, 0.0f, 0.0f)};  // FL FR RL RR
};

// One vertex of a car's deformable mesh as a dent left it.
struct ReplayVertexChange {
  std::uint32_t mesh = 0;    // index among the car's deformable meshes
  std::uint32_t vertex = 0;  // index in that mesh
  core::Vec3 position{0.0f};
  core::Vec3 normal{0.0f};
};

// A dent, shown from sample `sample` on: either the vertices it left as they stand, or
// (`byContact`) the deformation's inputs, to be made again.
struct ReplayDentRecord {
  std::uint32_t sample = 0;
  std::vector<ReplayVertexChange> changes;
  bool byContact = false;
  DentInputs contact;
};

struct ReplayCarRecord {
  std::string name;  // the car object's name
  std::string tag;   // "Player", "Opponent", ...
  int carId = -1;    // catalogue id; -1 when the car had none
  std::vector<ReplayPose> poses;
  std::vector<ReplayDentRecord> dents;  // in sample order; dents from before the first sample at 0
};

struct ReplayRecord {
  std::string scene;  // the event scene's name
  int track = 0;
  int raceType = 0;
  int laps = 0;
  int difficulty = 0;
  float step = 0.02f;  // seconds per sample
  std::vector<ReplayCarRecord> cars;

  // Samples of the first car (every car has as many).
  size_t sampleCount() const { return cars.empty() ? 0 : cars.front().poses.size(); }
};

// 1: poses only; 2: each car's dents after its poses, as moved vertices; 3: dents as the
// contacts that made them.
inline constexpr std::uint16_t kReplayFormatVersion = 3;
inline constexpr char kReplayMagic[8] = {'V', 'R', 'K', 'R', 'E', 'P', 'L', 'Y'};
inline constexpr float kReplayPositionUnit = 1.0f / 2048.0f;  // m
inline constexpr float kReplayTurnUnit = 1.0f / 8192.0f;      // quaternion component

// The file's bytes. Cars with fewer samples than the first are cut to the shortest.
std::vector<std::uint8_t> EncodeReplay(const ReplayRecord& record);

struct ReplayReadResult {
  std::optional<ReplayRecord> record;
  std::string error;  // why there is no record, in plain words
};

ReplayReadResult DecodeReplay(const std::vector<std::uint8_t>& bytes);

// Whole files; false / an error naming the file when it cannot be done.
bool WriteReplayFile(const std::filesystem::path& path, const ReplayRecord& record, std::string* error = nullptr);
ReplayReadResult ReadReplayFile(const std::filesystem::path& path);

// Bytes of the in-memory samples of a record (the recorder's 92 bytes a car and step).
size_t ReplayPayloadBytes(const ReplayRecord& record);

}  // namespace game
