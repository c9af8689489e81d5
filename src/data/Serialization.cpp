/*
 * Reads and writes the player's saved balance, daily reward record, unlocks and toggles through
 * the store that is current at each call. Plain getters and setters pass straight to that store,
 * while changes that depend on the saved value run as callbacks inside one store update. Coin
 * amounts travel as 64-bit values and are clamped to the int range before saving, and the run
 * report is told only after a save succeeded. The daily record is kept as text: it is parsed,
 * compared with today's date, rebuilt and written back whole.
 */
#include "data/Serialization.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/Log.h"
#include "core/RunReport.h"
#include "data/Calendar.h"
#include "data/SaveKeys.h"
#include "engine/save/SavedSettings.h"

namespace game {
namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();
// A balance is never negative; only an edit from outside can store one.
constexpr engine::IntRange kCoinsRange{0, kMaxInt};

// The whole text must be one decimal integer: from_chars stops at the first character it cannot
// use, so "12x" leaves ptr short of end and fails, as does a number too large for int. A number
// outside min to max is still written to out, so callers must discard out when this returns false.
bool ParseField(std::string_view text, int min, int max, int& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc{} && ptr == end && out >= min && out <= max;
}

int ClampedCoins(std::int64_t coins) { return static_cast<int>(std::clamp<std::int64_t>(coins, 0, kMaxInt)); }

// The amount is first held to ±2^32: the sum with a 32-bit balance then cannot overflow
// and clamps to the same balance.
int CoinsAfter(std::int32_t saved, std::int64_t amount) {
  constexpr std::int64_t kWidest = std::int64_t{1} << 32;
  // With 100 saved and an amount of 10^12, the amount is held to 4294967296, the sum is 4294967396
  // and the result is 2147483647. With an amount of -150 the sum is -50 and the result is 0.
  return ClampedCoins(std::int64_t{saved} + std::clamp(amount, -kWidest, kWidest));
}

// Returns false so that a setter can log and answer in one expression.
bool NotSaved(std::string_view key) {
  core::Log::Error(fmt::format("Saved settings: no store is open; \"{}\" was not saved", key));
  return false;
}

}  // namespace

std::optional<DailyRewardRecord> DailyRewardRecord::Parse(std::string_view text) {
  const std::size_t first = text.find('_');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find('_', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  DailyRewardRecord record;
  // The order matters: ValidDay may look at record.day only after ParseField has filled it. A
  // surplus separator lands in the third field, so "5_1_2_3" fails there on "2_3".
  if (!ParseField(text.substr(0, first), 0, DailyRewardRecord::kLastDate, record.day) ||
      !DailyRewardRecord::ValidDay(record.day) ||
      !ParseField(text.substr(first + 1, second - first - 1), 0, 1, record.freeTaken) ||
      !ParseField(text.substr(second + 1), 0, kMaxInt, record.adCount)) {
    return std::nullopt;
  }
  return record;
}

bool DailyRewardRecord::ValidDay(int day) {
  // Values up to 31 are the older day-only format, with 0 for never. Anything from 32 up to
  // kFirstDate fits neither format and is refused below.
  if (day <= 31) return day >= 0;
  // 20240315 / 100 is 202403, and % 100 leaves month 3; 20240315 % 100 leaves day 15.
  const int month = day / 100 % 100, dayOfMonth = day % 100;
  return day >= kFirstDate && month >= 1 && month <= 12 && dayOfMonth >= 1 && dayOfMonth <= 31;
}

// Month and day each take two decimal places, so 5 March 2024 gives 20240305, which ValidDay can
// split again.
int DailyRewardRecord::DateKey(const Date& date) { return date.year * 10000 + date.month * 100 + date.day; }

bool DailyRewardRecord::IsOn(const Date& date) const {
  // A record of the older format knows only the day of the month.
  if (day <= 31) return day == date.day;
  return day == DateKey(date);
}

// Field order and separator must match what Parse expects, or saved records would be read back as
// absent.
std::string DailyRewardRecord::ToString() const { return fmt::format("{}_{}_{}", day, freeTaken, adCount); }

// --- plain access -----------------------------------------------------------------------

int Serialization::GetInt(std::string_view key, int defaultValue) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  return store ? store->GetInt(key, defaultValue) : defaultValue;
}

float Serialization::GetFloat(std::string_view key, float defaultValue) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  return store ? store->GetFloat(key, defaultValue) : defaultValue;
}

std::string Serialization::GetString(std::string_view key, std::string_view defaultValue) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  return store ? store->GetString(key, defaultValue) : std::string(defaultValue);
}

bool Serialization::HasKey(std::string_view key) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  return store && store->HasKey(key);
}

bool Serialization::SetInt(std::string_view key, int value) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  return store ? store->SetInt(key, value) : NotSaved(key);
}

bool Serialization::SetFloat(std::string_view key, float value) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  return store ? store->SetFloat(key, value) : NotSaved(key);
}

bool Serialization::SetString(std::string_view key, std::string_view value) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  return store ? store->SetString(key, value) : NotSaved(key);
}

bool Serialization::DeleteKey(std::string_view key) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  return store ? store->DeleteKey(key) : NotSaved(key);
}

// --- coins ------------------------------------------------------------------------------

int Serialization::GetCoins() {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  return store ? store->GetInt(SaveKeys::kCoins, SaveKeys::kDefaultCoins, kCoinsRange) : SaveKeys::kDefaultCoins;
}

namespace {
// The run report hears every change of the balance.
void ReportCoins(int before, int after) {
  if (before != after) core::Report("coins", {{"coins", after}});
}
}  // namespace

bool Serialization::SetCoins(std::int64_t coins) {
  // Read ahead of the write, because the report needs the old balance to tell whether anything
  // changed.
  const int before = GetCoins();
  const bool saved = SetInt(SaveKeys::kCoins, ClampedCoins(coins));
  if (saved) ReportCoins(before, ClampedCoins(coins));
  return saved;
}

std::optional<int> Serialization::AddCoins(std::int64_t amount) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  if (store == nullptr) {
    NotSaved(SaveKeys::kCoins);
    return std::nullopt;
  }
  int before = 0;
  std::optional<int> after = store->UpdateInt(
      SaveKeys::kCoins, SaveKeys::kDefaultCoins,
      [amount, &before](std::int32_t saved) {
        // The old balance is known only inside the update, so it is carried out through the
        // captured reference for the report.
        before = saved;
        return CoinsAfter(saved, amount);
      },
      kCoinsRange);
  if (after) ReportCoins(before, *after);
  return after;
}

std::optional<int> Serialization::AddCoinsWith(std::int64_t amount, bool mustCover, const std::function<bool()>& also) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  if (store == nullptr) {
    NotSaved(SaveKeys::kCoins);
    return std::nullopt;
  }
  int before = 0;
  std::optional<int> after;
  // The coin change and the caller's writes form one group; returning false from the callback
  // gives up both.
  const bool saved = store->SaveTogether(SaveKeys::kCoins, [&] {
    after = store->UpdateInt(
        SaveKeys::kCoins, SaveKeys::kDefaultCoins,
        [amount, &before](std::int32_t saved) {
          before = saved;
          return CoinsAfter(saved, amount);
        },
        kCoinsRange);
    // The test uses the old balance because the new one is already clamped: with 300 saved and a
    // price of 500, after is 0 but before + amount is -200. A price equal to the balance passes.
    // The caller's writes are not attempted when the coins fall short.
    if (!after || (mustCover && before + amount < 0)) return false;
    return also();
  });
  if (!saved) return std::nullopt;
  // Reached only once the whole group is saved, so a refused purchase is never reported as a
  // change.
  ReportCoins(before, *after);
  return after;
}

std::optional<int> Serialization::Buy(std::int64_t price, const std::function<bool()>& unlock) {
  // The price becomes a negative amount, and true makes a short balance refuse the purchase
  // instead of clamping it to 0.
  return AddCoinsWith(-price, true, unlock);
}

std::optional<int> Serialization::Reward(std::int64_t amount, const std::function<bool()>& record) {
  return AddCoinsWith(amount, false, record);
}

// --- daily reward record ----------------------------------------------------------------

// Empty when the key was never written or its value is not a record. A bad value is
// answered as "never written" (the next claim replaces it) rather than trusted.
std::optional<DailyRewardRecord> Serialization::ReadDailyRecord(const std::string& text) {
  std::optional<DailyRewardRecord> record = DailyRewardRecord::Parse(text);
  if (!record) {
    core::Log::Warning(
        fmt::format("Saved \"FreeMoney\" value \"{}\" is not a daily reward record; treating it as absent", text));
  }
  return record;
}

bool Serialization::UpdateDailyRecord(DailyRewardRecord (*next)(const DailyRewardRecord& saved, const Date& today)) {
  engine::SavedSettings* store = engine::SavedSettings::Current();
  if (store == nullptr) return NotSaved(SaveKeys::kFreeMoney);
  // Taken once, so the date that decides whether old counts still apply is also the date stamped
  // on the new record.
  const Date today = Calendar::Today();
  return store
      ->UpdateString(SaveKeys::kFreeMoney, SaveKeys::kDefaultFreeMoney,
                     [&](const std::string& saved) {
                       return next(ReadDailyRecord(saved).value_or(DailyRewardRecord{}), today).ToString();
                     })
      .has_value();
}

// The absent record reads as "0_0_0", whose day 0 is never today.
bool Serialization::DidUseFreeMoneyToday() {
  const std::optional<DailyRewardRecord> record =
      ReadDailyRecord(GetString(SaveKeys::kFreeMoney, SaveKeys::kDefaultFreeMoney));
  // All three conditions are needed: a record from an earlier day may still hold freeTaken 1, and
  // today's may exist only because a video was watched.
  return record && record->IsOn(Calendar::Today()) && record->freeTaken == 1;
}

int Serialization::UsedAmountAdMoneyToday() {
  const std::optional<DailyRewardRecord> record =
      ReadDailyRecord(GetString(SaveKeys::kFreeMoney, SaveKeys::kDefaultFreeMoney));
  return record && record->IsOn(Calendar::Today()) ? record->adCount : 0;
}

// Keeps today's video count while marking the free coins taken. On 5 March 2024, "5_0_2" in the
// older format becomes "20240305_1_2".
bool Serialization::UsedFreeMoneyToday() {
  return UpdateDailyRecord([](const DailyRewardRecord& old, const Date& today) {
    return DailyRewardRecord{DailyRewardRecord::DateKey(today), 1, old.IsOn(today) ? old.adCount : 0};
  });
}

// Leaves the free-coins flag alone within a day and clears it on a new one: "20240305_1_2" becomes
// "20240305_1_3" the same day, but "20240306_0_1" the next.
bool Serialization::UsedAdMoneyToday() {
  return UpdateDailyRecord([](const DailyRewardRecord& old, const Date& today) {
    const bool current = old.IsOn(today);
    // The count saturates rather than wrapping to a negative number.
    const int ads = current ? (old.adCount == kMaxInt ? kMaxInt : old.adCount + 1) : 1;
    return DailyRewardRecord{DailyRewardRecord::DateKey(today), current ? old.freeTaken : 0, ads};
  });
}

// Stored under its own key with no date, so a new day does not reset it.
bool Serialization::UsedFreeMoneyShare() { return SetInt(SaveKeys::kFreeMoneyShare, 1); }

// --- unlocks and toggles ----------------------------------------------------------------

bool Serialization::ColorLocked(int i) { return GetInt(SaveKeys::ColorLocked(i), 0) == 0; }
// The stored value is 1 for unlocked, the reverse of what the key function's name suggests; a key
// never written reads as 0, meaning locked.
bool Serialization::ColorUnlock(int i) { return SetInt(SaveKeys::ColorLocked(i), 1); }
bool Serialization::WheelLocked(int i) { return GetInt(SaveKeys::WheelLocked(i), 0) == 0; }
bool Serialization::WheelUnlock(int i) { return SetInt(SaveKeys::WheelLocked(i), 1); }

// Only a stored 1 counts as on; any other number reads as off.
bool Serialization::GetSounds() { return GetInt(SaveKeys::kSound, SaveKeys::kDefaultSound) == 1; }
bool Serialization::GetMusic() { return GetInt(SaveKeys::kMusic, SaveKeys::kDefaultMusic) == 1; }

}  // namespace game
