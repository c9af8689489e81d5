#pragma once
// The customization screens of the garage: a tab bar and the colour, wheel, upgrade and
// race-number tabs, with their list elements. Colours and wheels are bought once for every
// car, upgrade levels and nitro per car; a purchase is paid in coins or, when the coins do
// not suffice and videos are offered, by a rewarded video. What a choice does to the car
// is CarInfo's.
#include <array>
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game {

struct CustomizationTab {
  engine::Ref<engine::Entity> tab;       // the tab's panel
  engine::Ref<engine::Entity> border;    // its highlight
  engine::Ref<engine::UIButton> button;  // the tab bar's button for it

  template <class V>
  void Visit(V& v) {
    v("tab", tab);
    v("border", border);
    v("button", button);
  }
};

class UICarCustomization : public engine::Component {
 public:
  engine::Ref<engine::Entity> currentTab;
  std::vector<CustomizationTab> tabs;

  template <class V>
  void Visit(V& v) {
    v("tabs", tabs);
  }

  void OnCreate() override;
  void OnBegin() override;
  void SwitchToTab(engine::Entity* tab);
};

enum class ColorablePart { Body = 0, Decal = 1, Windows = 2 };

class UIColorablePartSelect : public engine::Component {
 public:
  ColorablePart colorablePart = ColorablePart::Body;
  engine::Ref<engine::Entity> borderSelected;

  template <class V>
  void Visit(V& v) {
    v("colorablePart", colorablePart);
    v("borderSelected", borderSelected);
  }
};

// One option of a list (a colour or a wheel).
class UICustomizationElement : public engine::Component {
 public:
  engine::Ref<engine::UIImage> image;  // the colour swatch or the wheel picture
  engine::Ref<engine::Entity> locked, borderSelected, videoIcon;
  engine::Ref<engine::UIButton> button;
  int index = 0;

  template <class V>
  void Visit(V& v) {
    v("image", image);
    v("locked", locked);
    v("borderSelected", borderSelected);
    v("videoIcon", videoIcon);
    v("button", button);
  }
};

// What the colour and wheel lists share: the elements made from a template, the lock and
// video marks, and the purchase panel.
class UICustomizationList : public engine::Component {
 public:
  engine::Ref<engine::Entity> elementPrefab;  // hidden template of one element
  core::Vec2 elementSpacing{96.0f, -96.0f};   // offset between neighbouring elements (layout units)
  int columns = 6;
  engine::Ref<engine::Entity> unlockPanel;
  engine::Ref<engine::UIImage> unlockPanelImage;
  engine::Ref<engine::UIText> unlockPanelText;
  engine::Ref<engine::UIButton> btnUnlockConfirm, btnUnlockCancel;
  int unlockIndex = -1;
  std::vector<engine::Ref<UICustomizationElement>> elements;

  template <class V>
  void VisitList(V& v) {
    v("elementPrefab", elementPrefab);
    v("elementSpacing", elementSpacing);
    v("columns", columns);
    v("unlockPanel", unlockPanel);
    v("unlockPanelImage", unlockPanelImage);
    v("unlockPanelText", unlockPanelText);
    v("btnUnlockConfirm", btnUnlockConfirm);
    v("btnUnlockCancel", btnUnlockCancel);
  }

  void OnCreate() override;
  void OnBegin() override;
  // Taps on option i: apply, offer the purchase, or play a video.
  void Choose(int i);
  // Confirms the purchase panel.
  void Unlock();
  void Refresh();

 protected:
  virtual int OptionCount() const = 0;
  virtual int Price(int i) const = 0;
  virtual bool Locked(int i) const = 0;
  virtual bool SaveUnlocked(int i) = 0;  // false when it was not saved
  virtual void Apply(int i) = 0;
  virtual int Selected() const = 0;
  virtual void Dress(UICustomizationElement& e, int i) = 0;
  virtual void DressPanel(int i) = 0;

 private:
  void MakeElements();
  // `paid`: the unlock was saved with its price already.
  void Bought(int i, bool paid);
};

class UICustomizationColors : public UICustomizationList {
 public:
  std::vector<engine::Ref<UIColorablePartSelect>> colorables;
  ColorablePart colorablePart = ColorablePart::Body;

  template <class V>
  void Visit(V& v) {
    VisitList(v);
    v("colorables", colorables);
  }

  void OnCreate() override;
  void SetColorablePart(UIColorablePartSelect* cp);

 protected:
  int OptionCount() const override;
  int Price(int i) const override;
  bool Locked(int i) const override;
  bool SaveUnlocked(int i) override;
  void Apply(int i) override;
  int Selected() const override;
  void Dress(UICustomizationElement& e, int i) override;
  void DressPanel(int i) override;
};

class UICustomizationWheels : public UICustomizationList {
 public:
  template <class V>
  void Visit(V& v) {
    VisitList(v);
  }

 protected:
  int OptionCount() const override;
  int Price(int i) const override;
  bool Locked(int i) const override;
  bool SaveUnlocked(int i) override;
  void Apply(int i) override;
  int Selected() const override;
  void Dress(UICustomizationElement& e, int i) override;
  void DressPanel(int i) override;
};

class UIUpgradeElement : public engine::Component {
 public:
  engine::Ref<engine::UIText> txtCost;
  engine::Ref<engine::Entity> locked, selected, videoIcon;
  engine::Ref<engine::UIButton> button;

  template <class V>
  void Visit(V& v) {
    v("txtCost", txtCost);
    v("locked", locked);
    v("selected", selected);
    v("videoIcon", videoIcon);
    v("button", button);
  }
};

class UICustomizationUpgrades : public engine::Component {
 public:
  engine::Ref<engine::UIButton> btnNitro;
  engine::Ref<engine::UIText> txtNitroCost;
  engine::Ref<engine::Entity> nitroUnlocked, fullyUpgraded;
  std::vector<engine::Ref<UIUpgradeElement>> upgrades;

  template <class V>
  void Visit(V& v) {
    v("btnNitro", btnNitro);
    v("txtNitroCost", txtNitroCost);
    v("nitroUnlocked", nitroUnlocked);
    v("fullyUpgraded", fullyUpgraded);
    v("upgrades", upgrades);
  }

  void OnCreate() override;
  void OnEnable() override { Refresh(); }
  void SetOrBuyUpgrade(int i);
  void UnlockNitro();
  void Refresh();
};

class UICustomizationPlayer : public engine::Component {
 public:
  std::vector<engine::Ref<engine::UIImage>> digitsUI;  // the three digits shown
  std::vector<engine::Ref<engine::UIButton>> raise, lower;
  std::array<int, 3> d{1, 0, 0};

  template <class V>
  void Visit(V& v) {
    v("digitsUI", digitsUI);
    v("raise", raise);
    v("lower", lower);
  }

  void OnCreate() override;
  void OnBegin() override;
  void NumberRaise(int i);
  void NumberLower(int i);

 private:
  void Set(int i, int digit);
  void ShowDigit(int i);
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::ColorablePart, {game::ColorablePart::Body, "Body"}, {game::ColorablePart::Decal, "Decal"},
                    {game::ColorablePart::Windows, "Windows"});
