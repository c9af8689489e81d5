/*
 * Builds a track in a given scene, drops its traffic nodes onto the ground and flattens the node
 * graph into plain data for the track's JSON file. FitTrafficNetworkFile reads the description,
 * runs FitTrafficNetwork in a scene made current for it, and stores the result under "town". Nodes
 * are snapped before their links are subdivided, and only the finished node list is numbered, so a
 * saved link is an index into that list.
 */
#include "race/TrafficFit.h"

#include <fstream>
#include <unordered_map>

#include "engine/data/ProjectSettings.h"
#include "engine/data/Reflection.h"
#include "race/TrackGenerator.h"
#include "traffic/Node.h"
#include "traffic/TrafficSpawner.h"
#include "traffic/TrafficSystem.h"

namespace game {

TrafficNetwork FitTrafficNetwork(engine::Scene& scene, const TrackDescription& description) {
  engine::ProjectSettings::Apply(scene);
  scene.BeginConstruction();
  BuildTrack(scene, description, 0);
  scene.EndConstruction();
  // Fitting must see the bare network, not traffic driving on it.
  for (TrafficSpawner* spawner : scene.FindAllOfType<TrafficSpawner>(true)) spawner->SetEnabled(false);
  scene.Frame(scene.clock().fixedDeltaTime);
  TrafficNetwork out;
  TrafficSystem* fitting = scene.FindFirstOfType<TrafficSystem>(true);
  if (fitting == nullptr) return out;
  fitting->SnapToGround();
  fitting->SubdivideLinearToGround();

  const std::vector<Node*> nodes = fitting->Network();
  std::unordered_map<const Node*, int> index;
  // Pointers mean nothing in a file. Numbering all nodes before saving any lets a link refer to a
  // node further down the list.
  for (size_t i = 0; i < nodes.size(); ++i) index[nodes[i]] = static_cast<int>(i);
  out.fitted = true;
  for (const Node* n : nodes) {
    NetworkNode saved;
    saved.name = n->entity().name();
    saved.position = n->position();
    for (const NodeConnection& c : n->next) {
      const auto it = index.find(c.node.get());
      // A link to nothing, or to a node outside this network, has no index and is dropped.
      if (it == index.end()) continue;
      NetworkConnection link;
      link.node = it->second;
      link.type = c.type;
      if (c.type == NodeConnection::Type::Spline && c.p1) link.p1 = c.p1->transform().position();
      saved.next.push_back(link);
    }
    out.nodes.push_back(std::move(saved));
  }
  return out;
}

bool FitTrafficNetworkFile(const std::filesystem::path& file, std::string* whyNot) {
  std::optional<engine::Json> doc = engine::ReadJsonFile(file, file.string());
  if (!doc) {
    *whyNot = file.string() + " cannot be read as JSON";
    return false;
  }
  TrackDescription description;
  engine::ReadContext ctx(file.string());
  engine::ReadFields(description, *doc, ctx);
  if (description.town.empty()) {
    *whyNot = file.string() + " describes no town";
    return false;
  }
  engine::Scene scene;
  scene.MakeCurrent();
  const TrafficNetwork fitted = FitTrafficNetwork(scene, description);
  engine::WriteContext wctx;
  (*doc)["town"]["network"] = engine::WriteFields(fitted, wctx);
  // Opening truncates the file, so this waits until parsing and the town check have passed; a
  // failure there leaves the old contents in place.
  std::ofstream out(file);
  out << doc->dump(1, ' ', false) << "\n";
  if (!out) {
    *whyNot = file.string() + " cannot be written";
    return false;
  }
  return true;
}

}  // namespace game
