#pragma once
// The player's saved progress and preferences, read and written straight through the
// program's saved-settings store (engine::SavedSettings::Current()); keys in SaveKeys.h.
// With no store open, reads give their defaults and writes log an error and return false.
// A change made from what is saved (a reward, a daily claim) is one store update, so a
// second game on the same store cannot slip its own change in between and have it lost.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/Calendar.h"

namespace game {

// The daily reward record, saved as the string "D_F_A".
struct DailyRewardRecord {
  // The date the record was last written as yyyymmdd; records of the older format hold
  // only the day of the month (1 … 31); 0 = never.
  int day = 0;
  int freeTaken = 0;  // 1 when the daily free coins were taken on `day`, else 0
  int adCount = 0;    // rewarded coin videos watched on `day`

  // Three decimal integers joined by "_", each in its range; anything else is empty.
  static std::optional<DailyRewardRecord> Parse(std::string_view text);
  static constexpr int kFirstDate = 10000101;
  static constexpr int kLastDate = 99991231;
  static bool ValidDay(int day);
  static int DateKey(const Date& date);
  // Whether the record was written on that date (the older format: on that day of a month).
  bool IsOn(const Date& date) const;
  std::string ToString() const;
  bool operator==(const DailyRewardRecord&) const = default;
};

class Serialization {
 public:
  Serialization() = delete;

  static int GetCoins();
  // Takes a wide value so a sum that overflowed an int still clamps to 0 … 2^31 − 1.
  static bool SetCoins(std::int64_t coins);
  // Adds `amount` (negative to spend) to the saved balance as one update; the sum clamps
  // to 0 … 2^31 − 1. The new balance, or empty when it was not saved (the reason is
  // logged and the saved balance is unchanged).
  static std::optional<int> AddCoins(std::int64_t amount);
  // A purchase: takes `price` from the saved balance and makes `unlock`'s writes (which
  // return false when one failed) in the same store update, so a crash, a full disk or a
  // locked store leaves both or neither. Empty, with nothing saved, when the balance is
  // short or a write failed; else the new balance.
  static std::optional<int> Buy(std::int64_t price, const std::function<bool()>& unlock);
  // A reward and its record (the daily gift and the day it was taken) saved together the same way.
  static std::optional<int> Reward(std::int64_t amount, const std::function<bool()>& record);

  static bool DidUseFreeMoneyToday();
  static bool UsedFreeMoneyToday();
  static int UsedAmountAdMoneyToday();
  static bool UsedAdMoneyToday();
  static bool UsedFreeMoneyShare();

  static bool ColorLocked(int i);
  static bool ColorUnlock(int i);
  static bool WheelLocked(int i);
  static bool WheelUnlock(int i);

  static bool GetSounds();
  static bool GetMusic();

  // Plain access to any other key of the table, for the parts that own them.
  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static bool HasKey(std::string_view key);
  static bool SetInt(std::string_view key, int value);
  static bool SetFloat(std::string_view key, float value);
  static bool SetString(std::string_view key, std::string_view value);
  static bool DeleteKey(std::string_view key);

 private:
  // Adds `amount` and makes `also`'s writes in one store update; with `mustCover`, a balance
  // that would go below zero saves nothing.
  static std::optional<int> AddCoinsWith(std::int64_t amount, bool mustCover, const std::function<bool()>& also);
  static std::optional<DailyRewardRecord> ReadDailyRecord(const std::string& text);
  // Saves today's record made from the saved one (a bad or absent one counts as never written).
  static bool UpdateDailyRecord(DailyRewardRecord (*next)(const DailyRewardRecord& saved, const Date& today));
};

}  // namespace game
