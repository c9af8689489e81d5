#pragma once
// Tells the run report what a menu screen or panel shows: a `screen` line with its name and
// the texts drawn under it, the frame it is shown and again whenever those texts change
// (unless `reportChanges` is off, as for a bar whose counter counts every frame; with
// `reportSettled` such a bar reports again once its texts hold still, the count done), with
// the pressable buttons' labels and centres in window points from the top left. Texts and
// buttons under a nested ScreenReport belong to that one. Tests, bug reports, input scripts
// and tools that click in the real window follow the menus through these lines.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace game {

class ScreenReport : public engine::Component {
 public:
  std::string screenName;      // the name reported; the entity's name when empty
  bool reportChanges = true;   // report again when the shown texts change
  bool reportSettled = false;  // without reportChanges: report changed texts once they hold still a frame

  template <class V>
  void Visit(V& v) {
    v("screenName", screenName);
    v("reportChanges", reportChanges);
    v("reportSettled", reportSettled);
  }

  void OnEnable() override { pending_ = true; }
  void OnAfterFrame() override;

  // The texts shown under this screen now, in hierarchy order.
  std::vector<std::string> ShownTexts() const;
  const std::string& ReportedName() const;
  // The pressable buttons shown under this screen now: [{"text", "at": [x, y]}].
  nlohmann::json ShownButtons();

 private:
  bool pending_ = false;
  std::vector<std::string> last_;      // as last reported
  std::vector<std::string> previous_;  // as shown the frame before (reportSettled)
};

}  // namespace game
