#pragma once
// Today's date on the device (local time), which the daily rewards compare against.
// Tests pin the date with SetToday and go back to the device clock with UseDeviceClock.

namespace game {

struct Date {
  int year = 1970;
  int month = 1;  // 1 … 12
  int day = 1;    // day of the month, 1 … 31
};

class Calendar {
 public:
  Calendar() = delete;

  static Date Today();
  static int DayOfMonth() { return Today().day; }

  static void SetToday(const Date& date);
  static void UseDeviceClock();
};

}  // namespace game
