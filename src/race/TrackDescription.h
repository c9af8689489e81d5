#pragma once
// A race track as a few lines of data: a closed loop of control points with width and
// banking. The generator turns it into road, kerbs, run-off, barriers, the route, the grid,
// checkpoints, the finish line and scenery (assets/Tracks/<name>.json).
#include <string>
#include <vector>

#include "core/Math.h"

namespace game {

struct TrackControlPoint {
  core::Vec3 position{0.0f};  // centre of the road (m); y is the elevation
  float banking = 0.0f;       // road cross slope (degrees), positive lifts the left edge
  float width = 0.0f;         // road width here (m); 0 uses the track's width

  template <class V>
  void Visit(V& v) {
    v("position", position);
    v("banking", banking);
    v("width", width);
  }
};

struct TrackDescription {
  std::string name = "Track";          // shown in the results title
  std::vector<TrackControlPoint> points;  // the loop, in driving order (at least 3)
  float width = 12.0f;                 // road width (m), typical 10-16
  float kerbWidth = 1.2f;              // kerb strip on each side (m)
  float runoffWidth = 9.0f;            // grass or sand between kerb and barrier (m)
  float barrierHeight = 1.1f;          // (m)
  float sampleSpacing = 3.0f;          // road mesh resolution along the loop (m)
  float waypointSpacing = 14.0f;       // distance between route waypoints (m)
  float sandCurvature = 0.018f;        // corners tighter than 1/curvature m get sand on the outside (1/m)
  int gridSlots = 10;                  // starting grid size
  int checkpoints = 6;                 // time checkpoints around the lap
  int speedTraps = 3;                  // speed traps around the lap
  int trees = 140;                     // scenery trees outside the barriers
  core::Vec4 groundColor{0.30f, 0.52f, 0.22f, 1.0f};  // grass (rgba)

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("points", points);
    v("width", width);
    v("kerbWidth", kerbWidth);
    v("runoffWidth", runoffWidth);
    v("barrierHeight", barrierHeight);
    v("sampleSpacing", sampleSpacing);
    v("waypointSpacing", waypointSpacing);
    v("sandCurvature", sandCurvature);
    v("gridSlots", gridSlots);
    v("checkpoints", checkpoints);
    v("speedTraps", speedTraps);
    v("trees", trees);
    v("groundColor", groundColor);
  }
};

// The centre line sampled evenly along a smooth loop through the control points.
struct TrackSample {
  core::Vec3 center{0.0f};
  core::Vec3 forward{0.0f, 0.0f, 1.0f};  // unit, along the driving direction
  core::Vec3 across{1.0f, 0.0f, 0.0f};   // unit, to the right, tilted by the banking
  float halfWidth = 6.0f;
  float distance = 0.0f;                 // metres from the first sample
  float curvature = 0.0f;                // signed, positive turning right (1/m)
};

struct TrackLayout {
  std::vector<TrackSample> samples;
  float length = 0.0f;
};

// Samples the loop about every `spacing` metres; deterministic for the same description.
TrackLayout LayOutTrack(const TrackDescription& track);

}  // namespace game
