/*
 * Gives the current date from a pinned value if one is set, otherwise from the device's local
 * clock; the pin is shared by all callers until UseDeviceClock clears it.
 */
#include "data/Calendar.h"

#include <ctime>
#include <optional>

namespace game {
namespace {
std::optional<Date> g_fixedToday;
}  // namespace

Date Calendar::Today() {
  if (g_fixedToday) return *g_fixedToday;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return Date{};
  // tm counts years from 1900 and months from 0, so January 2024 arrives as 124 and 0.
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void Calendar::SetToday(const Date& date) { g_fixedToday = date; }
void Calendar::UseDeviceClock() { g_fixedToday.reset(); }

}  // namespace game
