#pragma once
// A race track as a few lines of data: a closed loop of control points with width and
// banking. The generator turns it into road, kerbs, run-off, barriers, the route, the grid,
// checkpoints, the finish line and scenery (assets/Tracks/<name>.json).
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "race/TownDescription.h"

namespace game {

struct TrackControlPoint {
  core::Vec3 position{0.0f};  // centre of the road (m); y is the elevation
  float banking = 0.0f;       // road cross slope (degrees), positive lifts the left edge
  float width = 0.0f;         // road width here (m); 0 uses the track's width

  template <class V>
  void Visit(V& v) {
    v("position", position, engine::Within{-20000.0, 20000.0});
    v("banking", banking, engine::Within{-45.0, 45.0});
    v("width", width, engine::Within{0.0, 60.0});
  }
};

struct TrackDescription {
  // A description with a value outside its range is left out of the track list whole.
  static constexpr bool kWholeOrNothing = true;
  // A lap's length (m) and its number of road samples, checked once the fields are read.
  static constexpr engine::Within kLapLength{100.0, 50000.0};
  static constexpr engine::Within kSamples{8.0, 20000.0};

  std::string name = "Track";             // shown in the results title
  std::vector<TrackControlPoint> points;  // the loop, in driving order (at least 3)
  float width = 12.0f;                    // road width (m), typical 10-16
  float kerbWidth = 1.2f;                 // kerb strip on each side (m)
  float runoffWidth = 9.0f;               // grass or sand between kerb and barrier (m)
  float barrierHeight = 1.1f;             // (m)
  float sampleSpacing = 3.0f;             // road mesh resolution along the loop (m)
  float waypointSpacing = 14.0f;          // distance between route waypoints (m)
  float sandCurvature = 0.018f;           // corners tighter than 1/curvature m get sand on the outside (1/m)
  int gridSlots = 10;                     // starting grid size
  int checkpoints = 6;                    // time checkpoints around the lap
  int speedTraps = 3;                     // speed traps around the lap
  int trees = 140;                        // scenery trees outside the barriers
  core::Vec4 groundColor{0.30f, 0.52f, 0.22f, 1.0f};  // grass (rgba)
  TownDescription town;                               // streets, houses and traffic beside the circuit, if any

  // Every count and size has a range: a description asking for millions of trees or a
  // road of no width is refused, rather than exhausting memory or making a race no car
  // can finish.
  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("points", points, engine::Within{3.0, 1000.0});
    v("width", width, engine::Within{4.0, 60.0});
    v("kerbWidth", kerbWidth, engine::Within{0.0, 10.0});
    v("runoffWidth", runoffWidth, engine::Within{0.0, 100.0});
    v("barrierHeight", barrierHeight, engine::Within{0.2, 20.0});
    v("sampleSpacing", sampleSpacing, engine::Within{0.5, 50.0});
    v("waypointSpacing", waypointSpacing, engine::Within{2.0, 500.0});
    v("sandCurvature", sandCurvature, engine::Within{0.0, 1.0});
    v("gridSlots", gridSlots, engine::Within{1.0, 40.0});
    v("checkpoints", checkpoints, engine::Within{1.0, 100.0});
    v("speedTraps", speedTraps, engine::Within{0.0, 100.0});
    v("trees", trees, engine::Within{0.0, 2000.0});
    v("groundColor", groundColor, engine::Within{0.0, 1.0});
    v("town", town);
  }

  // The loop as a whole: long enough to drive (not all its points in one place) and not
  // so long that its road would take millions of pieces.
  void Check(engine::ReadContext& ctx) const;
};

// The centre line sampled evenly along a smooth loop through the control points.
struct TrackSample {
  core::Vec3 center{0.0f};
  core::Vec3 forward{0.0f, 0.0f, 1.0f};  // unit, along the driving direction
  core::Vec3 across{1.0f, 0.0f, 0.0f};   // unit, to the right, tilted by the banking
  float halfWidth = 6.0f;
  float distance = 0.0f;   // metres from the first sample
  float curvature = 0.0f;  // signed, positive turning right (1/m)
};

struct TrackLayout {
  std::vector<TrackSample> samples;
  float length = 0.0f;
};

// Samples the loop about every `spacing` metres; deterministic for the same description.
TrackLayout LayOutTrack(const TrackDescription& track);

}  // namespace game
