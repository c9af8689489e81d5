// The readers of what the game wrote earlier or was handed by its user: replay files,
// input scripts, saved-settings values and the command line.
#include <sqlite3.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "app/ProgramOptions.h"
#include "data/Cars.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/save/SavedSettings.h"
#include "engine/testing/InputScript.h"
#include "platform/LocalizationManager.h"
#include "replay/ReplayFile.h"

namespace {

std::uint32_t Crc32(const std::uint8_t* data, size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// A changed byte almost always fails the checksum, so each input is also read with its
// body length and checksum made right: the body's reader sees the changes too.
void ReplayFile(fuzz::Input data) {
  std::vector<std::uint8_t> bytes(data.begin(), data.end());
  game::DecodeReplay(bytes);
  constexpr size_t kPreamble = 8 + 2 + 4;
  if (bytes.size() < kPreamble + 4) return;
  const std::uint32_t body = static_cast<std::uint32_t>(bytes.size() - kPreamble - 4);
  for (int i = 0; i < 4; ++i) bytes[10 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(body >> (8 * i));
  const std::uint32_t crc = Crc32(bytes.data(), bytes.size() - 4);
  for (int i = 0; i < 4; ++i)
    bytes[bytes.size() - 4 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  game::DecodeReplay(bytes);
}
VAROKETT_FUZZ_TARGET("replay", ReplayFile);

void InputScript(fuzz::Input data) { engine::ParseInputScript(fuzz::Text(data)); }
VAROKETT_FUZZ_TARGET("input_script", InputScript);

// The language table, and each text as a label shows it.
void LanguageTable(fuzz::Input data) {
  const game::LanguageTable table = game::LanguageTable::Parse(fuzz::Text(data));
  for (const auto* texts : {&table.chinese, &table.english}) {
    for (const auto& [key, text] : *texts) game::LocalizationManager::WithLineBreaks(text);
  }
}
VAROKETT_FUZZ_TARGET("language_table", LanguageTable);

void DailyRecord(fuzz::Input data) {
  if (auto record = game::DailyRewardRecord::Parse(fuzz::Text(data))) {
    // What parses must write back as itself.
    if (game::DailyRewardRecord::Parse(record->ToString()) != record) std::abort();
  }
}
VAROKETT_FUZZ_TARGET("daily_record", DailyRecord);

// The arguments, one a line.
void CommandLine(fuzz::Input data) {
  std::vector<std::string> words = {"varokett"};
  std::string word;
  for (char c : fuzz::Text(data)) {
    if (c == '\n') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // Help and refusals are printed; the fuzzer does not need to see them.
  std::ostringstream sink;
  std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
  std::streambuf* err = std::cerr.rdbuf(sink.rdbuf());
  app::ProgramOptions options;
  app::ParseProgramOptions(static_cast<int>(words.size()), argv.data(), options);
  std::cout.rdbuf(out);
  std::cerr.rdbuf(err);
}
VAROKETT_FUZZ_TARGET("command_line", CommandLine);

// A store whose rows another program wrote: the fuzzer writes them straight into the
// file, the game reads them through its store.
class EditedStore {
 public:
  EditedStore() {
    const std::filesystem::path file = engine::SavedSettings::FileIn(fuzz::ScratchDir() / "store");
    store_ = engine::SavedSettings::Open(file);
    engine::SavedSettings::SetCurrent(store_.get());
    if (sqlite3_open(file.c_str(), &raw_) != SQLITE_OK) std::abort();
    sqlite3_exec(raw_, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(raw_, "INSERT OR REPLACE INTO settings(key, type, ival, fval, sval) VALUES (?, ?, ?, ?, ?)", -1,
                       &insert_, nullptr);
  }
  ~EditedStore() {
    sqlite3_finalize(insert_);
    sqlite3_close(raw_);
  }

  // One row a line: KEY=KIND VALUE, KIND one of i (int), f (float), s (text), b (blob),
  // n (no value), t<digit> (a row of that type code holding text).
  void Write(std::string_view text) {
    sqlite3_exec(raw_, "BEGIN; DELETE FROM settings", nullptr, nullptr, nullptr);
    while (!text.empty()) {
      const size_t end = std::min(text.find('\n'), text.size());
      Row(text.substr(0, end));
      text.remove_prefix(std::min(end + 1, text.size()));
    }
    sqlite3_exec(raw_, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  void Row(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq + 1 >= line.size()) return;
    const std::string key(line.substr(0, eq));
    const char kind = line[eq + 1];
    const std::string value(line.substr(std::min(eq + 2, line.size())));
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    sqlite3_bind_text(insert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int type = 3;
    switch (kind) {
      case 'i':
        type = 1;
        sqlite3_bind_int64(insert_, 3, std::strtoll(value.c_str(), nullptr, 10));
        break;
      case 'f':
        type = 2;
        sqlite3_bind_double(insert_, 4, std::strtod(value.c_str(), nullptr));
        break;
      case 'b': sqlite3_bind_blob(insert_, 5, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT); break;
      case 'n': break;
      case 't': type = value.empty() ? 0 : value[0] - '0'; [[fallthrough]];
      default: sqlite3_bind_text(insert_, 5, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT); break;
    }
    sqlite3_bind_int(insert_, 2, type);
    sqlite3_step(insert_);
  }

  std::unique_ptr<engine::SavedSettings> store_;
  sqlite3* raw_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

void SavedValues(fuzz::Input data) {
  static EditedStore store;
  store.Write(fuzz::Text(data));
  namespace K = game::SaveKeys;
  using game::Serialization;
  const std::string keys[] = {std::string(K::kCoins),
                              std::string(K::kFreeMoney),
                              std::string(K::kFreeMoneyShare),
                              std::string(K::kSound),
                              std::string(K::kMusic),
                              std::string(K::kGraphics),
                              std::string(K::kSteering),
                              std::string(K::kPlayerName),
                              std::string(K::kSelectedCarID),
                              std::string(K::kPlayerDigits),
                              std::string(K::kPlayerRank),
                              std::string(K::kLang),
                              std::string(K::kMusicToggle),
                              std::string(K::kPrivacy),
                              K::ColorLocked(1),
                              K::WheelLocked(2),
                              K::TrackBought("Race", 3),
                              K::CarLocked(1),
                              K::CarBodyColor(1),
                              K::CarWheels(1),
                              K::CarUpgradeLevel(1),
                              K::CarUpgradeLevelBought(1, 2),
                              K::CarNitro(1)};
  for (const std::string& key : keys) {
    Serialization::GetInt(key, 7);
    Serialization::GetFloat(key, 0.5f);
    Serialization::GetString(key, "x");
    Serialization::HasKey(key);
  }
  Serialization::GetCoins();
  Serialization::DidUseFreeMoneyToday();
  Serialization::UsedAmountAdMoneyToday();
  Serialization::ColorLocked(1);
  Serialization::WheelLocked(2);
  Serialization::GetSounds();
  Serialization::GetMusic();
  game::Cars::CarLocked(1);
  game::Cars::GetSelectedCarID();
  // The saved language, as the interface takes it up.
  game::LocalizationManager::Reset();
  game::LocalizationManager::GetInstance().Text("Play", "Play");
  // Changes made from what is saved.
  Serialization::AddCoins(100);
  Serialization::AddCoins(-100);
  Serialization::UsedAdMoneyToday();
  Serialization::UsedFreeMoneyToday();
}
VAROKETT_FUZZ_TARGET("saved_values", SavedValues);

}  // namespace
