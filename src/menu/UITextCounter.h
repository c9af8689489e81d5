#pragma once
// A number text that counts towards a target, its speed bounded so any count takes
// between countTimeMin and countTimeMax seconds, with a size pulse on each new target.
#include "core/Curve.h"
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIText.h"

namespace game {

class UITextCounter : public engine::Component {
 public:
  float val = 0.0f;              // the value shown, moving towards valTarget
  int valTarget = 0;             // the value counted to
  float countSpeed = 0.0f;       // units per second
  float countTimeMin = 0.5f;     // bound on the count's length (s); typical 0.5
  float countTimeMax = 2.0f;     // bound on the count's length (s); typical 2
  core::Curve sizeCurve;         // blend from sizeDefault (0) to sizeChange (1) over the pulse's clock
  core::Vec3 sizeChange{1.2f};   // scale at the pulse's peak; typical 1.2
  float sizeRevertSpeed = 2.0f;  // pulse clock units per second; typical 2
  float sizeCurveTime = 0.0f;    // the pulse's clock
  core::Vec3 sizeDefault{1.0f};  // the element's scale when created

  template <class V>
  void Visit(V& v) {
    v("val", val);
    v("valTarget", valTarget);
    v("countTimeMin", countTimeMin);
    v("countTimeMax", countTimeMax);
    v("sizeCurve", sizeCurve);
    v("sizeChange", sizeChange);
    v("sizeRevertSpeed", sizeRevertSpeed);
  }

  void OnCreate() override;
  void OnFrame() override;

  void SetTarget(int target, float speed, bool changeSize);
  void SetTarget(int startFrom, int target, float speed, bool changeSize);
  // The speed a count of `distance` runs at when `speed` is asked for.
  float BoundSpeed(float distance, float speed) const;

 private:
  engine::UIText* Text();
  void ShowValue();

  engine::Ref<engine::UIText> _txt;
  bool created_ = false;
};

}  // namespace game
