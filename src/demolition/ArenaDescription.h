#pragma once
// A derby arena as a few lines of data (assets/Arenas/<name>.json). Two shapes: a bowl, a
// flat oval floor rising into a sloped rim with a wall on top; and a loop, a walled road
// along a closed centre line that may cross itself, its walls left out where another part
// of the road runs through. The generator adds the spawn points, the roaming points the
// computer drivers aim for, and a ground under everything.
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "race/TrackDescription.h"

namespace game {

struct ArenaDescription {
  enum class Shape { Bowl = 0, Loop = 1 };

  // A description with a value outside its range is left out of the arena list whole.
  static constexpr bool kWholeOrNothing = true;
  // A loop's length (m). A derby arena is a few hundred metres round; fitting the walls of a
  // loop many kilometres long at its crossings would stall the load for many seconds.
  static constexpr engine::Within kLoopLength{100.0, 5000.0};

  std::string name = "Arena";  // shown in the results title
  Shape shape = Shape::Bowl;
  core::Vec2 floorRadii{45.0f, 35.0f};    // bowl: half extents of the flat floor (m), x across, y along z
  float rimWidth = 10.0f;                 // bowl: how far the sloped rim runs outwards (m)
  float rimHeight = 3.0f;                 // bowl: how high the rim rises (m)
  int rimSegments = 72;                   // bowl: pieces round the oval
  std::vector<TrackControlPoint> points;  // loop: the centre line in driving order (at least 3)
  float width = 16.0f;                    // loop: road width (m)
  bool infieldWalls = true;               // loop: walls also inside the loop, else its infield is open ground
  float wallHeight = 1.5f;                // the outer walls (m)
  int spawnPoints = 12;                   // places cars start from, at least the hardest field
  int roamPoints = 24;                    // points the computer drivers roam to
  std::string surface = "Asphalt";        // physics material of the driving surface
  core::Vec4 floorColor{0.42f, 0.38f, 0.33f, 1.0f};   // rgba
  core::Vec4 wallColor{0.85f, 0.25f, 0.15f, 1.0f};    // rgba
  core::Vec4 groundColor{0.30f, 0.50f, 0.24f, 1.0f};  // outside the walls (rgba)

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("shape", shape);
    v("floorRadii", floorRadii, engine::Within{5.0, 500.0});
    v("rimWidth", rimWidth, engine::Within{0.0, 100.0});
    v("rimHeight", rimHeight, engine::Within{0.0, 30.0});
    v("rimSegments", rimSegments, engine::Within{8.0, 1000.0});
    v("points", points, engine::Within{0.0, 1000.0});
    v("width", width, engine::Within{6.0, 60.0});
    v("infieldWalls", infieldWalls);
    v("wallHeight", wallHeight, engine::Within{0.3, 20.0});
    v("spawnPoints", spawnPoints, engine::Within{2.0, 64.0});
    v("roamPoints", roamPoints, engine::Within{1.0, 500.0});
    v("surface", surface);
    v("floorColor", floorColor, engine::Within{0.0, 1.0});
    v("wallColor", wallColor, engine::Within{0.0, 1.0});
    v("groundColor", groundColor, engine::Within{0.0, 1.0});
  }

  // A loop needs a centre line long enough to drive; a bowl needs none.
  void Check(engine::ReadContext& ctx) const;
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::ArenaDescription::Shape, {game::ArenaDescription::Shape::Bowl, "Bowl"},
                    {game::ArenaDescription::Shape::Loop, "Loop"});
