#pragma once
// Every key the game keeps in the saved-settings store, with its type and the value a
// reader assumes while the key is absent. Types: i = 32-bit int, f = float, s = string.
// Flags are ints, 1 = yes and 0 or absent = no; several names say "Locked" while 1 means
// unlocked (the names are fixed by players' existing saves). A key built from a prefix
// and a number writes the number in plain decimal: "ColorLocked" + 3 is "ColorLocked3".
#include <string>
#include <string_view>

namespace game::SaveKeys {

// i: coin balance, 0 … 2^31 − 1.
inline constexpr std::string_view kCoins = "Coins";
inline constexpr int kDefaultCoins = 2000;

// s: daily reward record "D_F_A" (day of month, free coins taken, coin videos watched).
inline constexpr std::string_view kFreeMoney = "FreeMoney";
inline constexpr std::string_view kDefaultFreeMoney = "0_0_0";

// i: 1 once the share reward was taken.
inline constexpr std::string_view kFreeMoneyShare = "FreeMoneyShare";

// i: 1 = sound effects on / music on (settings screen entries use these keys too).
inline constexpr std::string_view kSound = "Sound";
inline constexpr int kDefaultSound = 1;
inline constexpr std::string_view kMusic = "Music";
inline constexpr int kDefaultMusic = 1;

// i: graphics quality, 0 Low, 1 Medium, 2 High.
inline constexpr std::string_view kGraphics = "Graphics";
inline constexpr int kDefaultGraphics = 1;

// i: steering control type index.
inline constexpr std::string_view kSteering = "Steering";
inline constexpr int kDefaultSteering = 0;

// s: the player's display name; each reader has its own default.
inline constexpr std::string_view kPlayerName = "PlayerName";
inline constexpr std::string_view kDefaultPlayerNameRace = "";
inline constexpr std::string_view kDefaultPlayerNameDemolition = "你";
inline constexpr std::string_view kDefaultPlayerNameScreen = "玩家";

// i: saveID of the selected car.
inline constexpr std::string_view kSelectedCarID = "SelectedCarID";
inline constexpr int kDefaultSelectedCarID = 0;

// s: the player's race number.
inline constexpr std::string_view kPlayerDigits = "Player_Digits";
inline constexpr std::string_view kDefaultPlayerDigits = "100";

// f: player rank, progress in the fraction (nothing writes it).
inline constexpr std::string_view kPlayerRank = "PlayerRank";
inline constexpr float kDefaultPlayerRank = 0.0f;

// s: interface language, "zh" or "en"; set on first use ("en" on the overseas channel).
inline constexpr std::string_view kLang = "lang";
inline constexpr std::string_view kLangChinese = "zh";
inline constexpr std::string_view kLangEnglish = "en";

// i: the platform audio component's own music toggle (lower case; not "Music"), set to 1 when missing.
inline constexpr std::string_view kMusicToggle = "music";
inline constexpr int kDefaultMusicToggle = 1;

// s: present once the privacy terms were accepted.
inline constexpr std::string_view kPrivacy = "Privacy";
inline constexpr std::string_view kPrivacyAccepted = "Agreement";

// s: tutorial guide keys are scene data; a shown guide stores this value.
inline constexpr std::string_view kGuideShown = "1";

// prefix + decimal number, no leading zeros or separator.
inline std::string Numbered(std::string_view prefix, int n) { return std::string(prefix) + std::to_string(n); }

// i: 1 = colour option i bought.
inline std::string ColorLocked(int i) { return Numbered("ColorLocked", i); }
// i: 1 = wheel option i bought.
inline std::string WheelLocked(int i) { return Numbered("WheelLocked", i); }
// i: 1 = track bought; the type name is the track type's name ("Race_3", "Demo_2").
inline std::string TrackBought(std::string_view trackTypeName, int index) {
  return Numbered(std::string(trackTypeName) + "_", index);
}
// i: 1 = car bought or won (by saveID).
inline std::string CarLocked(int saveID) { return Numbered("CarLocked", saveID); }

// Per-car customization, by saveID. Colour keys are absent until first chosen.
inline std::string CarKey(int saveID, std::string_view field) {
  return "Car_" + std::to_string(saveID) + "_" + std::string(field);
}
inline std::string CarBodyColor(int saveID) { return CarKey(saveID, "BodyColor"); }        // i
inline std::string CarWindowColor(int saveID) { return CarKey(saveID, "WindowColor"); }    // i
inline std::string CarDecalColor(int saveID) { return CarKey(saveID, "DecalColor"); }      // i
inline std::string CarSkidColor(int saveID) { return CarKey(saveID, "SkidColor"); }        // i
inline std::string CarWheels(int saveID) { return CarKey(saveID, "Wheels"); }              // i, default 0
inline std::string CarUpgradeLevel(int saveID) { return CarKey(saveID, "UpgradeLevel"); }  // i, default 0
// i: 1 = that upgrade level bought.
inline std::string CarUpgradeLevelBought(int saveID, int level) { return Numbered(CarUpgradeLevel(saveID), level); }
// i: 1 = nitro bought.
inline std::string CarNitro(int saveID) { return Numbered("Car_Nitro", saveID); }

}  // namespace game::SaveKeys
