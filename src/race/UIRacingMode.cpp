/*
 * Drives the race screen: timed race messages, the pause and restart buttons, the standings on the
 * results screen, and full-screen fades. Messages and fades run as routines that advance with the
 * scene's frames, while the buttons pass their work to RaceManager and Utility. The message text
 * doubles as the busy flag for messages, and the fades share one alpha value that SetFadeAlpha
 * copies to the image. Standings are pulled from RankManager on each call and written into
 * existing rows.
 */
#include "race/UIRacingMode.h"

#include <algorithm>

#include "core/Math.h"
#include "data/Utility.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"
#include "menu/UIGameOver.h"
#include "mode/UIRanking.h"
#include "platform/LocalizationManager.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "vehicle/CarInfo.h"

namespace game {

VAROKETT_COMPONENT(UIRacingMode);

namespace {

// A knocked-out racer's name carries the mark; both are shown in the chosen language.
std::string ShownRacerName(const LocalizationManager& words, const std::string& name) {
  const std::string_view mark = RaceManager::kKnockedOutMark;
  // The strict size test leaves a name that is nothing but the mark to be looked up whole, rather
  // than as an empty name. The mark is cut off first because the lookup is made with the plain
  // racer name.
  if (name.size() > mark.size() && name.ends_with(mark)) {
    return words.Name(name.substr(0, name.size() - mark.size())) + words.Text("knocked_out_mark", mark);
  }
  return words.Name(name);
}

}  // namespace

void UIRacingMode::OnCreate() {
  SetInstance(this);
  if (btnPause) btnPause->onClick.Add([this] { PauseGame(true); });
  if (btnRestart) btnRestart->onClick.Add([this] { Restart(); });
}

void UIRacingMode::OnDestroy() { ClearInstance(this); }

void UIRacingMode::Init(bool fadeIn) {
  if (fadeIn) FadeIn(2.0f);
  txtRaceInfo.clear();
  txtCountdown.clear();
}

// ---- race messages -------------------------------------------------------------

void UIRacingMode::ShowRaceInfo(const std::string& info, float time) {
  // Without a RaceManager messages are still shown; only an existing one can switch them off.
  RaceManager* race = RaceManager::I();
  if (race != nullptr && !race->showRaceInfoMessages) return;
  // Text on screen means a message is still running, so the new one waits in raceInfos. Only its
  // text is kept there, not its `time`.
  if (!txtRaceInfo.empty()) {
    raceInfos.push_back(info);
    return;
  }
  StartRoutine(ShowRaceInfoRoutine(info, time));
}

// Takes `info` by value because the routine outlives the call that started it; clearing the text
// at the end lets the next message start directly.
engine::Routine UIRacingMode::ShowRaceInfoRoutine(std::string info, float time) {
  txtRaceInfo = info;
  co_await engine::Seconds(time);
  txtRaceInfo.clear();
}

// ---- buttons ---------------------------------------------------------------------

void UIRacingMode::PauseGame(bool b) {
  if (RaceManager* race = RaceManager::I()) race->PauseGame(b);
}

void UIRacingMode::Restart() {
  // Lifts a running pause before the current scene is loaded again.
  if (RaceManager* race = RaceManager::I(); race != nullptr && race->racePaused) race->PauseGame(false);
  if (Utility* shell = Utility::I()) shell->LoadLevel(Utility::GetSceneName());
}

// ---- results standings -------------------------------------------------------------

void UIRacingMode::UpdateEndRaceStandings() {
  // The live results screen's list; a template's list elsewhere in the scene is not it.
  const UIGameOver* results = UIGameOver::instance();
  UIRanking* ranking = results != nullptr && results->ranking ? results->ranking.get() : UIRanking::I();
  RankManager* ranks = RankManager::I();
  if (ranking == nullptr || ranks == nullptr) return;
  const RaceManager* race = RaceManager::I();
  const bool speedTrap = race != nullptr && race->_raceType == RaceManager::RaceType::SpeedTrap;
  // Takes the smaller of the two counts so that racerRanks is never read past its end: 8 racers
  // with 6 entries fill 6 rows.
  const int places = std::min<int>(ranks->totalRacers, static_cast<int>(ranks->racerRanks.size()));
  for (int i = 0; i < places; ++i) {
    if (i >= static_cast<int>(ranking->ranks.size()) || !ranking->ranks[static_cast<size_t>(i)]) break;
    UIRankingRank& row = *ranking->ranks[static_cast<size_t>(i)];
    const Statistics* r = ranks->racerRanks[static_cast<size_t>(i)].stats.get();
    // A place without statistics is skipped, so its row keeps what it showed before.
    if (r == nullptr) continue;
    const LocalizationManager& words = LocalizationManager::GetInstance();
    std::string name = ShownRacerName(words, r->entity().name());
    if (speedTrap) name += " [" + core::ShortestText(r->speedRecord) + " " + words.Text("speed_unit", "码") + "]";
    const CarInfo* info = r->entity().GetComponent<CarInfo>();
    // Finishing wins over being knocked out when both flags are set.
    const std::string status = r->finishedRace ? r->totalRaceTime
                               : r->knockedOut ? words.Text("results_knocked_out", "被淘汰出局")
                                               : words.Text("results_racing", "正在全力前进...");
    row.Fill(name, info != nullptr ? words.Name(info->carName) : std::string(), status,
             r->entity().CompareTag("Player"));
  }
}

// ---- fades -----------------------------------------------------------------------

float UIRacingMode::fadeAlpha() const { return fadeAlpha_; }

void UIRacingMode::SetFadeAlpha(float alpha) {
  // The unclamped value is stored even without an image, so fades still run to their end when
  // there is none.
  fadeAlpha_ = alpha;
  if (!imgFadeIn) return;
  imgFadeIn->color.a = std::clamp(alpha, 0.0f, 1.0f);
  // A clear fade image must not hide the screen's buttons from the pointer.
  imgFadeIn->raycastTarget = imgFadeIn->color.a > 0.0f;
}

void UIRacingMode::FadeIn(float time) { StartRoutine("fade", Fade(1.0f, 0.0f, time)); }
void UIRacingMode::FadeOut(float time) { StartRoutine("fade", Fade(0.0f, 1.0f, time)); }
void UIRacingMode::FadeOutIn(float time) { StartRoutine("fade", FadeThere(time)); }

// One frame's change; true while the fade has further to go in that direction.
bool UIRacingMode::StepFade(float direction, float time) {
  // The share of the fade covered this frame: 0.02 s of a 2 s fade moves alpha by 0.01. A time of
  // zero or less covers it all in one step.
  const float step = time > 0.0f ? clock().deltaTime / time : 1.0f;
  SetFadeAlpha(fadeAlpha_ + direction * step);
  return direction > 0.0f ? fadeAlpha_ < 1.0f : fadeAlpha_ > 0.0f;
}

engine::Routine UIRacingMode::Fade(float from, float to, float time) {
  SetFadeAlpha(from);
  const float direction = to > from ? 1.0f : -1.0f;
  while (StepFade(direction, time)) co_await engine::NextFrame();
}

engine::Routine UIRacingMode::FadeThere(float time) {
  SetFadeAlpha(0.0f);
  while (StepFade(1.0f, time)) co_await engine::NextFrame();
  // The upward loop ends without yielding after its last step, so this wait gives the fully
  // covered screen a frame before alpha starts down.
  co_await engine::NextFrame();
  while (StepFade(-1.0f, time)) co_await engine::NextFrame();
}

}  // namespace game
