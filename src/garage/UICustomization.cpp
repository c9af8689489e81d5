/*
 * Runs the garage's customization tabs on whichever car Cars currently shows. A tap on a list
 * option either applies it, opens the coin purchase panel, or plays a video; after a purchase the
 * choice is saved, applied and the marks and money display are redrawn. The colour and wheel tabs
 * share this flow in a base class and supply prices, locks and effects through virtual methods.
 * Upgrades follow a similar path but keep their locks on the car, and the race number is edited
 * digit by digit without any purchase.
 */
#include "garage/UICustomization.h"

#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIFocusGroup.h"
#include "engine/ui/UIRect.h"
#include "garage/UIMain.h"
#include "platform/Constant.h"
#include "platform/Widgets.h"
#include "vehicle/CarInfo.h"

VAROKETT_COMPONENT(game::UICarCustomization);
VAROKETT_COMPONENT(game::UIColorablePartSelect);
VAROKETT_COMPONENT(game::UICustomizationElement);
VAROKETT_COMPONENT(game::UICustomizationColors);
VAROKETT_COMPONENT(game::UICustomizationWheels);
VAROKETT_COMPONENT(game::UIUpgradeElement);
VAROKETT_COMPONENT(game::UICustomizationUpgrades);
VAROKETT_COMPONENT(game::UICustomizationPlayer);

namespace game {

using widgets::BackGoesTo;
using widgets::Show;

namespace {

constexpr const char* kTooFewCoins = "金币不足，无法解锁!";
constexpr const char* kTooFewCoinsUpgrade = "金币不足无法解锁";

// Looked up afresh at each call because the shown car can change or be missing; callers test for
// null before using it.
CarInfo* ShownCar() { return Cars::currentCarInfo.get(); }

// Decides what happens when coins fall short: a video if this is true, otherwise just a tip.
bool VideosOffered() {
  Constant* bridge = Constant::instance();
  return bridge != nullptr && bridge->getReward();
}

void RefreshMoney() {
  if (UIMain* menu = UIMain::I()) menu->SetMoneyUI();
}

void ShowTip(const char* text) {
  if (Constant* bridge = Constant::instance()) bridge->showTip(text);
}

}  // namespace

// ---- the tab bar ---------------------------------------------------------------------

void UICarCustomization::OnCreate() {
  for (CustomizationTab& t : tabs) {
    // The handler holds its own copy of the panel reference, so it does not depend on the tabs
    // vector keeping its elements in place.
    engine::Ref<engine::Entity> panel = t.tab;
    if (engine::UIButton* b = t.button.get()) b->onClick.Add([this, panel] { SwitchToTab(panel.get()); });
  }
}

void UICarCustomization::OnBegin() {
  if (!tabs.empty()) SwitchToTab(tabs.front().tab.get());
}

// Hides just the previously current panel, not the whole set. At the first call there is none, so
// panels other than the first have to start inactive in the scene.
void UICarCustomization::SwitchToTab(engine::Entity* tab) {
  // Hiding comes before showing: when the current tab is tapped again, the reverse order would
  // leave its panel hidden.
  if (engine::Entity* current = currentTab.get()) current->SetActive(false);
  currentTab = tab;
  if (tab != nullptr) tab->SetActive(true);
  for (CustomizationTab& t : tabs) Show(t.border, t.tab.get() == tab);
}

// ---- colour and wheel lists ------------------------------------------------------------

void UICustomizationList::OnCreate() {
  if (btnUnlockConfirm) btnUnlockConfirm->onClick.Add([this] { Unlock(); });
  if (btnUnlockCancel) btnUnlockCancel->onClick.Add([this] { Show(unlockPanel, false); });
  // The back key closes the purchase panel before it leaves the screen.
  BackGoesTo(unlockPanel, [this] { Show(unlockPanel, false); });
}

// The elements have to exist before Refresh, which walks them to set their marks.
void UICustomizationList::OnBegin() {
  MakeElements();
  Refresh();
}

// Clones the template once per option and lays the copies out in a grid starting at the template's
// own position. A second call does nothing once elements exist, which prevents duplicate entries.
void UICustomizationList::MakeElements() {
  engine::Entity* prefab = elementPrefab.get();
  if (prefab == nullptr || !elements.empty()) return;
  engine::Transform* parent = prefab->transform().parent();
  const auto* prefabRect = prefab->GetComponent<engine::UIRect>();
  for (int i = 0; i < OptionCount(); ++i) {
    engine::Entity* copy = engine::Clone(*prefab, parent);
    if (copy == nullptr) continue;
    copy->SetName(prefab->name() + std::to_string(i));
    copy->transform().SetLocalScale(core::Vec3(1.0f));
    if (auto* r = copy->GetComponent<engine::UIRect>(); r != nullptr && prefabRect != nullptr) {
      // Fills row by row: with 6 columns and a spacing of (96, -96), option 8 gets column 2, row 1
      // and an offset of (192, -96). A column count of zero or less puts the options in one row.
      const int col = columns > 0 ? i % columns : i, row = columns > 0 ? i / columns : 0;
      r->anchoredPosition = prefabRect->anchoredPosition + core::Vec2(elementSpacing.x * static_cast<float>(col),
                                                                      elementSpacing.y * static_cast<float>(row));
    }
    // The template may be hidden, so each copy is switched on explicitly.
    copy->SetActive(true);
    auto* e = copy->GetComponent<UICustomizationElement>();
    if (e == nullptr) continue;
    // The option number is stored on the element because a failed clone is skipped, so a position
    // in elements need not equal the option index.
    e->index = i;
    Dress(*e, i);
    if (engine::UIButton* b = e->button.get()) b->onClick.Add([this, i] { Choose(i); });
    elements.emplace_back(e);
  }
  // Hidden after the copying, so the template does not appear as an extra option.
  prefab->SetActive(false);
}

// An unlocked option is applied at once. A locked one costing 500 plays a video at 300 coins if
// videos are offered, or shows a tip if not; at exactly 500 coins the purchase panel opens
// instead.
void UICustomizationList::Choose(int i) {
  if (ShownCar() == nullptr) return;
  if (!Locked(i)) {
    Apply(i);
    Refresh();
    return;
  }
  const int price = Price(i);
  if (Serialization::GetCoins() < price) {
    if (!VideosOffered()) {
      ShowTip(kTooFewCoins);
      return;
    }
    if (Constant* bridge = Constant::instance()) bridge->openVideo([this, i] { Bought(i, false); });
    return;
  }
  // Remembered for Unlock, which runs later from the panel's confirm button and has no index of
  // its own.
  unlockIndex = i;
  DressPanel(i);
  if (engine::UIText* text = unlockPanelText.get()) text->text = "是否使用金币解锁:" + std::to_string(price) + "$?";
  Show(unlockPanel, true);
}

void UICustomizationList::Unlock() {
  Show(unlockPanel, false);
  // unlockIndex is not cleared after a purchase, so the lock is tested again here: a second
  // confirm for the same option finds it unlocked and charges nothing.
  if (unlockIndex < 0 || !Locked(unlockIndex)) return;
  const int i = unlockIndex;
  // Saving the unlock is handed to Buy so that it goes together with the payment. When Buy reports
  // failure the option is neither applied nor redrawn.
  if (!Serialization::Buy(Price(i), [this, i] { return SaveUnlocked(i); })) return;
  Bought(i, true);
}

// Common end of both purchase paths. The video path still has to save the unlock here, and does so
// before Refresh, which reads the locks back.
void UICustomizationList::Bought(int i, bool paid) {
  if (!paid) SaveUnlocked(i);
  Apply(i);
  Refresh();
  RefreshMoney();
}

void UICustomizationList::Refresh() {
  const int coins = Serialization::GetCoins();
  const bool videos = VideosOffered();
  // Selected() uses the shown car without a null test, so it may be called only when there is one.
  // Without a car, option 0 is marked.
  const int selected = ShownCar() != nullptr ? Selected() : 0;
  for (const engine::Ref<UICustomizationElement>& ref : elements) {
    UICustomizationElement* e = ref.get();
    if (e == nullptr) continue;
    const bool locked = Locked(e->index);
    Show(e->locked, locked);
    // The same test as in Choose, so the icon appears exactly where a tap would lead to a video:
    // locked, videos offered, and 300 coins against a price of 500, for instance.
    Show(e->videoIcon, locked && videos && coins < Price(e->index));
    Show(e->borderSelected, e->index == selected);
    // Locked options stay pressable, since tapping them is how a purchase starts.
    if (engine::UIButton* b = e->button.get()) b->interactable = true;
  }
}

// ---- colours -------------------------------------------------------------------------

void UICustomizationColors::OnCreate() {
  UICustomizationList::OnCreate();
  for (const engine::Ref<UIColorablePartSelect>& ref : colorables) {
    UIColorablePartSelect* cp = ref.get();
    if (cp == nullptr) continue;
    if (auto* b = cp->GetComponent<engine::UIButton>()) b->onClick.Add([this, cp] { SetColorablePart(cp); });
  }
  // Picks the first part as the starting one. The Refresh this triggers has nothing to mark if the
  // elements are not made yet; OnBegin refreshes again after making them.
  if (!colorables.empty()) SetColorablePart(colorables.front().get());
}

void UICustomizationColors::SetColorablePart(UIColorablePartSelect* cp) {
  if (cp == nullptr) return;
  colorablePart = cp->colorablePart;
  for (const engine::Ref<UIColorablePartSelect>& ref : colorables) {
    // Compares the part rather than the selector, so the highlight follows the part being
    // coloured.
    if (UIColorablePartSelect* other = ref.get()) Show(other->borderSelected, other->colorablePart == colorablePart);
  }
  // The selected mark depends on the part: with body colour 3 and window colour 0, going from body
  // to windows moves the mark from option 3 to option 0.
  Refresh();
}

int UICustomizationColors::OptionCount() const {
  const CarCustomization* c = CarCustomization::I();
  return c != nullptr ? static_cast<int>(c->colors.size()) : 0;
}

int UICustomizationColors::Price(int i) const {
  const CarCustomization* c = CarCustomization::I();
  const ColorOption* o = c != nullptr ? c->Color(i) : nullptr;
  return o != nullptr ? o->unlockPrice : 0;
}

// Colour 0 is free and never looks at the save. The part plays no role here, so a colour unlocked
// for the body is also unlocked for decals and windows.
bool UICustomizationColors::Locked(int i) const { return i != 0 && Serialization::ColorLocked(i); }
bool UICustomizationColors::SaveUnlocked(int i) { return Serialization::ColorUnlock(i); }

// Colours the part last chosen in SetColorablePart. Both the car and the colour catalogue are
// needed; without either the call does nothing.
void UICustomizationColors::Apply(int i) {
  CarInfo* car = ShownCar();
  const CarCustomization* c = CarCustomization::I();
  if (car == nullptr || c == nullptr) return;
  const engine::Color color = c->ColorAt(i);
  switch (colorablePart) {
    case ColorablePart::Body: car->SetBodyColor(color, true); break;
    case ColorablePart::Decal: car->SetDecalColor(color, true); break;
    case ColorablePart::Windows: car->SetWindowColor(color, true); break;
  }
}

// Requires a shown car; Refresh checks that before calling.
int UICustomizationColors::Selected() const {
  const CarInfo* car = ShownCar();
  switch (colorablePart) {
    case ColorablePart::Body: return car->GetBodyColorIndex();
    case ColorablePart::Decal: return car->GetDecalColorIndex();
    case ColorablePart::Windows: return car->GetWindowColorIndex();
  }
  return 0;
}

void UICustomizationColors::Dress(UICustomizationElement& e, int i) {
  const CarCustomization* c = CarCustomization::I();
  engine::UIImage* image = e.image.get();
  if (image == nullptr || c == nullptr) return;
  // The tint is set even when the option has a sprite, so the texture is drawn with the option's
  // colour.
  image->color = c->ColorAt(i);
  if (const ColorOption* o = c->Color(i); o != nullptr && o->sprite) image->SetTexture(o->sprite.shared());
}

void UICustomizationColors::DressPanel(int i) {
  const CarCustomization* c = CarCustomization::I();
  if (engine::UIImage* image = unlockPanelImage.get(); image != nullptr && c != nullptr) image->color = c->ColorAt(i);
}

// ---- wheels --------------------------------------------------------------------------

int UICustomizationWheels::OptionCount() const {
  const CarCustomization* c = CarCustomization::I();
  return c != nullptr ? static_cast<int>(c->wheels.size()) : 0;
}

int UICustomizationWheels::Price(int i) const {
  const CarCustomization* c = CarCustomization::I();
  const WheelOption* o = c != nullptr ? c->Wheel(i) : nullptr;
  return o != nullptr ? o->unlockPrice : 0;
}

// Wheel 0 is free, like colour 0, and skips the save lookup.
bool UICustomizationWheels::Locked(int i) const { return i != 0 && Serialization::WheelLocked(i); }
bool UICustomizationWheels::SaveUnlocked(int i) { return Serialization::WheelUnlock(i); }

void UICustomizationWheels::Apply(int i) {
  CarInfo* car = ShownCar();
  const CarCustomization* c = CarCustomization::I();
  const WheelOption* o = c != nullptr ? c->Wheel(i) : nullptr;
  // The index goes along with the template because Selected later reads it back from the car to
  // mark the fitted wheel.
  if (car != nullptr && o != nullptr) car->SetWheels(o->wheelTemplate.get(), i);
}

int UICustomizationWheels::Selected() const { return ShownCar()->GetWheelIndex(); }

void UICustomizationWheels::Dress(UICustomizationElement& e, int i) {
  const CarCustomization* c = CarCustomization::I();
  const WheelOption* o = c != nullptr ? c->Wheel(i) : nullptr;
  if (engine::UIImage* image = e.image.get(); image != nullptr && o != nullptr && o->image)
    image->SetTexture(o->image.shared());
  // Labels count from one: option 0 reads "1".
  if (auto* label = e.entity().GetComponentInChildren<engine::UIText>()) label->text = std::to_string(i + 1);
}

void UICustomizationWheels::DressPanel(int i) {
  const CarCustomization* c = CarCustomization::I();
  const WheelOption* o = c != nullptr ? c->Wheel(i) : nullptr;
  if (engine::UIImage* image = unlockPanelImage.get(); image != nullptr && o != nullptr && o->image)
    image->SetTexture(o->image.shared());
}

// ---- upgrades ------------------------------------------------------------------------

void UICustomizationUpgrades::OnCreate() {
  // The position in upgrades is the level number, used both for the car's locks and for the
  // catalogue's levels. The order of that list therefore matters, and an empty entry keeps its
  // number.
  for (size_t i = 0; i < upgrades.size(); ++i) {
    UIUpgradeElement* e = upgrades[i].get();
    if (e != nullptr && e->button) e->button->onClick.Add([this, i] { SetOrBuyUpgrade(static_cast<int>(i)); });
  }
  if (btnNitro) btnNitro->onClick.Add([this] { UnlockNitro(); });
}

// Fits a level the car already owns, or first obtains it with coins or a video. Levels are not
// checked against one another, so an owned lower level can be fitted again.
void UICustomizationUpgrades::SetOrBuyUpgrade(int i) {
  CarInfo* car = ShownCar();
  const CarCustomization* c = CarCustomization::I();
  const Upgrade* level = c != nullptr ? c->Level(i) : nullptr;
  if (car == nullptr || level == nullptr) return;
  if (car->IsUpgradeLevelLocked(i)) {
    if (Serialization::GetCoins() < level->cost) {
      if (!VideosOffered()) {
        ShowTip(kTooFewCoinsUpgrade);
        return;
      }
      // Ties the reward to the car shown at the tap, so switching cars during the video does not
      // move the upgrade to another one. If that car is gone, nothing is unlocked.
      engine::Ref<CarInfo> target(car);
      if (Constant* bridge = Constant::instance()) {
        bridge->openVideo([this, target, i] {
          if (CarInfo* t = target.get()) {
            t->UpgradeLevelUnlock(i);
            t->SetCurrentUpgradeLevel(i);
          }
          RefreshMoney();
          Refresh();
        });
      }
      return;
    }
    // Fitting waits for Buy to succeed, so a failed purchase leaves the current level as it was.
    if (!Serialization::Buy(level->cost, [car, i] { return car->UpgradeLevelUnlock(i); })) return;
    car->SetCurrentUpgradeLevel(i);
    RefreshMoney();
  } else {
    car->SetCurrentUpgradeLevel(i);
  }
  Refresh();
}

// Nitro is only offered while the coins cover it (the button is not pressable otherwise).
void UICustomizationUpgrades::UnlockNitro() {
  CarInfo* car = ShownCar();
  // The cost is checked again here, although Refresh already disables the button when the coins
  // fall short.
  if (car == nullptr || car->NitroUnlocked() || Serialization::GetCoins() < car->nitroUnlockCost) return;
  if (!Serialization::Buy(car->nitroUnlockCost, [car] { return car->NitroUnlock(); })) return;
  RefreshMoney();
  Refresh();
}

// Redraws from the car and the save, keeping no state of its own, so it can be called after each
// change.
void UICustomizationUpgrades::Refresh() {
  CarInfo* car = ShownCar();
  const CarCustomization* c = CarCustomization::I();
  if (car == nullptr || c == nullptr) return;
  const int coins = Serialization::GetCoins();
  const bool videos = VideosOffered();
  const int fitted = car->GetCurrentUpgradeLevel();
  bool allBought = true;
  for (size_t i = 0; i < upgrades.size(); ++i) {
    UIUpgradeElement* e = upgrades[i].get();
    const Upgrade* level = c->Level(static_cast<int>(i));
    if (e == nullptr || level == nullptr) continue;
    const bool locked = car->IsUpgradeLevelLocked(static_cast<int>(i));
    // Entries skipped above do not count, so the fully upgraded mark speaks just for levels with
    // both an element and a catalogue entry.
    allBought &= !locked;
    Show(e->locked, locked);
    Show(e->selected, static_cast<int>(i) == fitted);
    const bool video = locked && coins < level->cost && videos;
    Show(e->videoIcon, video);
    // A level costing 800 with 500 coins reads as free while videos are offered; otherwise the
    // price is shown, also for levels already owned.
    if (engine::UIText* t = e->txtCost.get()) t->text = video ? "免费! " : std::to_string(level->cost) + " ";
  }
  Show(fullyUpgraded, allBought);
  const bool nitro = car->NitroUnlocked();
  Show(nitroUnlocked, nitro);
  // Pressable from exactly the cost upward, and no longer once nitro is unlocked.
  if (engine::UIButton* b = btnNitro.get()) b->interactable = !nitro && coins >= car->nitroUnlockCost;
  if (engine::UIText* t = txtNitroCost.get()) t->text = std::to_string(car->nitroUnlockCost) + " ";
}

// ---- race number ---------------------------------------------------------------------

void UICustomizationPlayer::OnCreate() {
  // Buttons past the third are ignored because the number has three digits.
  for (size_t i = 0; i < raise.size() && i < 3; ++i) {
    if (raise[i]) raise[i]->onClick.Add([this, i] { NumberRaise(static_cast<int>(i)); });
  }
  for (size_t i = 0; i < lower.size() && i < 3; ++i) {
    if (lower[i]) lower[i]->onClick.Add([this, i] { NumberLower(static_cast<int>(i)); });
  }
}

void UICustomizationPlayer::OnBegin() {
  std::string number = CarInfo::GetCarDigits();
  // Only three digit characters make a race number; anything else reads as the default.
  bool good = number.size() == 3;
  for (char ch : number) good &= ch >= '0' && ch <= '9';
  if (!good) number = "100";
  for (int i = 0; i < 3; ++i) {
    // Subtracting '0' turns a character into its value, '7' into 7; the check above guarantees a
    // result from 0 to 9.
    d[static_cast<size_t>(i)] = number[static_cast<size_t>(i)] - '0';
    ShowDigit(i);
  }
}

void UICustomizationPlayer::NumberRaise(int i) { Set(i, (d[static_cast<size_t>(i)] + 1) % 10); }
// Adding 9 modulo 10 steps down without going negative: 3 becomes 2 and 0 wraps to 9.
void UICustomizationPlayer::NumberLower(int i) { Set(i, (d[static_cast<size_t>(i)] + 9) % 10); }

void UICustomizationPlayer::Set(int i, int digit) {
  if (i < 0 || i > 2) return;
  d[static_cast<size_t>(i)] = digit;
  if (const CarCustomization* c = CarCustomization::I()) c->ApplyPlayerNumber(i, digit);
  ShowDigit(i);
  // The whole number is stored as text, which keeps leading zeros: digits 0, 0, 7 give "007",
  // still three characters when OnBegin reads it back.
  CarInfo::SetCarDigits(std::to_string(d[0]) + std::to_string(d[1]) + std::to_string(d[2]));
}

void UICustomizationPlayer::ShowDigit(int i) {
  // A scene with fewer than three images is allowed: the digit is still stored, just not drawn.
  if (static_cast<size_t>(i) >= digitsUI.size()) return;
  engine::UIImage* image = digitsUI[static_cast<size_t>(i)].get();
  const CarCustomization* c = CarCustomization::I();
  if (image == nullptr || c == nullptr) return;
  const size_t digit = static_cast<size_t>(d[static_cast<size_t>(i)]);
  const bool pictured = digit < c->digits.size() && c->digits[digit];
  if (pictured) image->SetTexture(c->digits[digit].shared());
  // Without its picture the digit is written out.
  if (auto* label = image->entity().GetComponentInChildren<engine::UIText>())
    label->text = pictured ? "" : std::to_string(digit);
}

}  // namespace game
