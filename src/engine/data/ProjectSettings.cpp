/*
 * Applies the project's JSON settings document to a scene and looks up single text values in it.
 * Both entry points ask Resources for the document by name and quietly give up when it is absent
 * or not an object. Layer names and the physics step go into the given scene, while ignored layer
 * pairs go into the project-wide collision matrix.
 */
#include "engine/data/ProjectSettings.h"

#include <charconv>
#include <string>

#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/scene/CollisionMatrix.h"

namespace engine {

void ProjectSettings::Apply(Scene& scene) {
  std::string whyNot;
  std::shared_ptr<JsonAsset> settings = Resources::TryLoad<JsonAsset>("ProjectSettings", &whyNot);
  if (!settings || !settings->document.is_object()) return;
  const Json& doc = settings->document;
  // Every scene and template applies the settings; what is wrong in the file is said the
  // first time it is applied, not once per template.
  static std::weak_ptr<const JsonAsset> reported;
  // Compares document identity, so a different document object gets its errors logged again. The
  // weak pointer keeps this static from extending the document's life.
  const bool report = reported.lock() != settings;
  reported = settings;
  auto error = [report](const std::string& line) {
    if (report) core::Log::Error(line);
  };
  // Names must be set before the pairs below, which look layers up by name in this scene.
  if (auto layers = doc.find("layers"); layers != doc.end() && layers->is_object()) {
    for (auto it = layers->begin(); it != layers->end(); ++it) {
      int layer = -1;
      const std::string& key = it.key();
      const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), layer);
      // from_chars stops at the first non-digit, so "8x" parses as 8 with `end` short of the key's
      // end; -1 then fails the range test.
      if (ec != std::errc() || end != key.data() + key.size()) layer = -1;
      if (layer < 0 || layer > 31 || !it.value().is_string()) {
        error("ProjectSettings.json: layers/" + it.key() + ": expected a layer number 0..31 and a name");
        continue;
      }
      scene.layers().SetName(layer, it.value().get<std::string>());
    }
  }
  // "ignoreCollisions": [["IgnoreCollision", "Default"], ...] turns layer pairs off, by name or number.
  if (auto pairs = doc.find("ignoreCollisions"); pairs != doc.end() && pairs->is_array()) {
    auto layerOf = [&](const Json& j) {
      if (j.is_number_integer()) return j.get<int>();
      return j.is_string() ? scene.layers().NameToLayer(j.get<std::string>()) : -1;
    };
    for (size_t i = 0; i < pairs->size(); ++i) {
      const Json& pair = (*pairs)[i];
      // A malformed pair becomes -1 here, so one range check covers bad shape, unknown type and
      // bad number.
      const int a = pair.is_array() && pair.size() == 2 ? layerOf(pair[0]) : -1;
      const int b = pair.is_array() && pair.size() == 2 ? layerOf(pair[1]) : -1;
      if (a < 0 || a > 31 || b < 0 || b > 31) {
        error("ProjectSettings.json: ignoreCollisions[" + std::to_string(i) + "]: expected two layer names");
        continue;
      }
      CollisionMatrix::Project().SetCollides(a, b, false);
    }
  }
  if (auto step = doc.find("fixedDeltaTime"); step != doc.end()) {
    // A step much finer makes a race take hours of frames; much coarser, the wheels lose the ground.
    float seconds = scene.clock().fixedDeltaTime;
    ReadContext ctx("ProjectSettings.json");
    if (!report) ctx.Silence();
    ctx.Push("fixedDeltaTime");
    // `seconds` starts as the current step so a refusal can name the value kept: 0.5 lies outside
    // 0.001 to 0.1, and the setter is skipped.
    if (ReadWithin(seconds, *step, ctx, kFixedDeltaTime)) scene.SetFixedDeltaTime(seconds);
  }
}

std::string ProjectSettings::Text(std::string_view key) {
  std::string whyNot;
  std::shared_ptr<JsonAsset> settings = Resources::TryLoad<JsonAsset>("ProjectSettings", &whyNot);
  if (!settings || !settings->document.is_object()) return {};
  const Json& doc = settings->document;
  auto it = doc.find(key);
  // Numbers are not converted: 5 gives the same empty string as a missing key.
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace engine
