/*
 * Builds a list of track entries from a template and lets the player select, buy or win a track.
 * OnBegin makes the entries, selects the first record and draws the marks; after that, taps arrive
 * at SelectOrUnlockTrack. An unlocked track is selected at once, while a locked one goes through
 * the purchase panel or a video, and both of those end in Bought. Entries and pending purchases
 * refer to a record by its position in `tracks`, whereas saved ownership and the selection use the
 * record's own index, so the two numbers must not be mixed.
 */
#include "garage/UITrackSelection.h"

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "data/UtilityData.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/ui/UIRect.h"
#include "garage/UIMain.h"
#include "platform/Constant.h"
#include "platform/LocalizationManager.h"
#include "platform/Widgets.h"

VAROKETT_COMPONENT(game::UITrackSelectionElement);
VAROKETT_COMPONENT(game::UITrackSelection);

namespace game {

using widgets::BackGoesTo;
using widgets::OnClick;
using widgets::Show;

namespace {

constexpr const char* kTooFewCoins = "金币不足，无法解锁!";

bool VideosOffered() {
  Constant* bridge = Constant::instance();
  return bridge != nullptr && bridge->getReward();
}

void RefreshMoney() {
  // The menu may be absent; then there is no counter to update.
  if (UIMain* menu = UIMain::I()) menu->SetMoneyUI();
}

}  // namespace

void UITrackSelection::OnCreate() {
  OnClick(btnUnlockConfirm, [this] { UnlockTrack(); });
  OnClick(btnUnlockCancel, [this] { Show(trackUnlockPanel, false); });
  // The back key closes the purchase panel before it leaves the screen.
  BackGoesTo(trackUnlockPanel, [this] { Show(trackUnlockPanel, false); });
}

void UITrackSelection::OnBegin() {
  MakeElements();
  // Starts each run of the screen on the first record, replacing any selection left in
  // UtilityData.
  if (!tracks.empty()) Select(tracks.front());
  Refresh();
}

void UITrackSelection::MakeElements() {
  engine::Entity* prefab = trackPrefab.get();
  if (prefab == nullptr) {
    core::Log::Warning("UITrackSelection: no track element template");
    return;
  }
  engine::Transform* parent = prefab->transform().parent();
  const auto* prefabRect = prefab->GetComponent<engine::UIRect>();
  for (size_t i = 0; i < tracks.size(); ++i) {
    Track& track = tracks[i];
    engine::Entity* copy = engine::Clone(*prefab, parent);
    auto* e = copy != nullptr ? copy->GetComponent<UITrackSelectionElement>() : nullptr;
    // A copy without the element component gets no trackElement, and Refresh skips such records.
    if (e == nullptr) continue;
    copy->SetName(prefab->name() + std::to_string(i));
    copy->transform().SetLocalScale(core::Vec3(1.0f));
    // Entries are laid out from the template's own place: with a spacing of (0, -120), entry 2
    // sits 240 units below it.
    if (auto* r = copy->GetComponent<engine::UIRect>(); r != nullptr && prefabRect != nullptr)
      r->anchoredPosition = prefabRect->anchoredPosition + elementSpacing * static_cast<float>(i);
    if (engine::UIImage* picture = e->image.get()) picture->texture = track.image;
    if (engine::UIText* name = e->trackName.get()) name->SetText(LocalizationManager::GetInstance().Name(track.name));
    if (engine::UIText* cost = e->costUnlock.get()) cost->SetText(std::to_string(track.costUnlock) + " ");
    // The position in `tracks`, not track.index; the tap handler uses it to find the record.
    e->track = static_cast<int>(i);
    track.trackElement = e;
    OnClick(e->button, [this, e = engine::Ref<UITrackSelectionElement>(e)] {
      if (e) SelectOrUnlockTrack(*e);
    });
    copy->SetActive(true);
  }
  // Hidden only after the copying, so just the copies show; each of them is activated explicitly
  // above.
  prefab->SetActive(false);
}

bool UITrackSelection::Unlocked(const Track& track) const {
  return track.costUnlock <= 0 || Serialization::GetInt(SaveKey(track), 0) != 0;
}

// Saved purchases are found by this key, so changing an enum name or a track's index would lock
// tracks already bought.
std::string UITrackSelection::SaveKey(const Track& track) const {
  return SaveKeys::TrackBought(engine::EnumName(type), track.index);
}

int UITrackSelection::SelectedIndex() const {
  return type == TrackType::Race ? UtilityData::raceTrack : UtilityData::demoTrack;
}

// Index and name are written together, so the event and its title can't refer to different tracks.
void UITrackSelection::Select(const Track& track) {
  if (type == TrackType::Race) {
    UtilityData::raceTrack = track.index;
    UtilityData::raceTrackName = track.name;
  } else {
    UtilityData::demoTrack = track.index;
    UtilityData::demoTrackName = track.name;
  }
}

void UITrackSelection::Refresh() {
  const bool videos = VideosOffered();
  for (const Track& track : tracks) {
    UITrackSelectionElement* e = track.trackElement.get();
    if (e == nullptr) continue;
    const bool unlocked = Unlocked(track);
    Show(e->locked, !unlocked);
    // The video mark appears on each locked track while videos are offered, even when the coins
    // would suffice; the tap decides which way is used.
    Show(e->videoIcon, !unlocked && videos);
    Show(e->borderSelected, track.index == SelectedIndex());
  }
}

void UITrackSelection::SelectOrUnlockTrack(UITrackSelectionElement& tE) {
  if (tE.track < 0 || tE.track >= static_cast<int>(tracks.size())) return;
  const Track& track = tracks[static_cast<size_t>(tE.track)];
  if (Unlocked(track)) {
    Select(track);
    Refresh();
    return;
  }
  Constant* bridge = Constant::instance();
  if (Serialization::GetCoins() < track.costUnlock) {
    // A true result also proves that the bridge exists, which is why it is used below without
    // another null test.
    if (!VideosOffered()) {
      if (bridge != nullptr) bridge->showTip(kTooFewCoins);
      return;
    }
    // Only a fully watched video runs the reward; the screen may be gone by then.
    bridge->openVideo([self = engine::Ref<UITrackSelection>(this), record = tE.track] {
      if (self) self->Bought(record);
    });
    return;
  }
  // Only remembers the record for the confirmation; no coins are taken until UnlockTrack runs.
  unlockTrack = tE.track;
  if (engine::UIImage* picture = trackUnlockPanelImage.get()) picture->texture = track.image;
  if (engine::UIText* text = trackUnlockPanelText.get())
    text->SetText("是否使用金币解锁赛道:" + std::to_string(track.costUnlock) + "$?");
  Show(trackUnlockPanel, true);
}

void UITrackSelection::UnlockTrack() {
  Show(trackUnlockPanel, false);
  if (unlockTrack < 0 || unlockTrack >= static_cast<int>(tracks.size())) return;
  const Track& track = tracks[static_cast<size_t>(unlockTrack)];
  // The balance may have changed since the panel opened: never sell below the price.
  if (Unlocked(track) || Serialization::GetCoins() < track.costUnlock) return;
  // The price and the unlock are saved together or not at all.
  const std::string key = SaveKey(track);
  if (!Serialization::Buy(track.costUnlock, [&key] { return Serialization::SetInt(key, 1); })) return;
  Bought(unlockTrack);
}

// The common end of both ways to get a track. After a video this write is what saves the
// ownership; after a purchase it repeats the flag that Buy has already stored.
void UITrackSelection::Bought(int record) {
  if (record < 0 || record >= static_cast<int>(tracks.size())) return;
  const Track& track = tracks[static_cast<size_t>(record)];
  unlockTrack = record;
  Serialization::SetInt(SaveKey(track), 1);
  Select(track);
  Refresh();
  RefreshMoney();
}

}  // namespace game
