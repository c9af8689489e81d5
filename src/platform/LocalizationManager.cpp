/*
 * Holds the game's texts in Chinese and English and the language in use. The first GetInstance
 * builds the one shared manager, whose constructor loads and parses the table; it then settles the
 * language, going by the channel when none is saved. Lookups go through GetValue to the map of the
 * current language, and Text adds a fallback and line breaks.
 */
#include "platform/LocalizationManager.h"

#include "core/Log.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/data/Resources.h"
#include "platform/Constant.h"

namespace game {

namespace {

constexpr std::string_view kLineBreak = "@@";

// The parts are views into the text, valid only while it lives. Separators at the ends or side by
// side give empty parts, and empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::string ProblemAt(size_t lineNumber, std::string_view what) {
  return std::string(LocalizationManager::kTablePath) + " line " + std::to_string(lineNumber) + ": " +
         std::string(what);
}

}  // namespace

LanguageTable LanguageTable::Parse(std::string_view text) {
  LanguageTable table;
  const std::vector<std::string_view> lines = Split(text, '\n');
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // Strips the carriage return of a CRLF line ending, which would otherwise end up in the last
    // field.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // The line "k=a=b=c" gives key k, Chinese a and English b; the fourth field is ignored.
    const std::vector<std::string_view> fields = Split(line, '=');
    if (fields.size() < 3) {
      table.problems.push_back(ProblemAt(i + 1, "fewer than three fields"));
      continue;
    }
    // The first entry wins. Both maps gain their keys together, so checking one is enough.
    if (table.chinese.contains(fields[0])) {
      table.problems.push_back(ProblemAt(i + 1, "key '" + std::string(fields[0]) + "' seen before"));
      continue;
    }
    table.chinese.emplace(std::string(fields[0]), std::string(fields[1]));
    table.english.emplace(std::string(fields[0]), std::string(fields[2]));
  }
  return table;
}

std::unique_ptr<LocalizationManager>& LocalizationManager::Shared() {
  static std::unique_ptr<LocalizationManager> shared;
  return shared;
}

LocalizationManager& LocalizationManager::GetInstance() {
  std::unique_ptr<LocalizationManager>& shared = Shared();
  if (!shared) {
    shared.reset(new LocalizationManager());
    if (!Serialization::HasKey(SaveKeys::kLang)) {
      Constant* bridge = Constant::instance();
      const bool overseas = bridge != nullptr && bridge->getChannel() == "overseas";
      Serialization::SetString(SaveKeys::kLang, overseas ? english : chinese);
    }
    shared->setLang(Serialization::GetString(SaveKeys::kLang, chinese));
  }
  return *shared;
}

// References from GetInstance are dead after this; the next call loads the table and language
// afresh.
void LocalizationManager::Reset() { Shared().reset(); }

LocalizationManager::LocalizationManager() {
  std::shared_ptr<engine::TextAsset> text = engine::Resources::Load<engine::TextAsset>(kTablePath);
  if (!text) return;  // the loader said why; every key then reads as missing
  table_ = LanguageTable::Parse(text->text);
  for (const std::string& problem : table_.problems) core::Log::Error(problem);
}

void LocalizationManager::setLang(const std::string& lan) {
  language = lan;
  Serialization::SetString(SaveKeys::kLang, lan);
}

std::optional<std::string> LocalizationManager::GetValue(std::string_view key) const {
  const auto& texts = IsChinese() ? table_.chinese : table_.english;
  const auto found = texts.find(key);
  if (found == texts.end()) return std::nullopt;
  return found->second;
}

std::string LocalizationManager::Text(std::string_view key, std::string_view fallback) const {
  std::optional<std::string> value = GetValue(key);
  return value ? WithLineBreaks(std::move(*value)) : std::string(fallback);
}

std::string LocalizationManager::WithLineBreaks(std::string text) {
  // The search goes on after the inserted newline: "a@@b" becomes a, newline, b, and "@@@@"
  // becomes two newlines.
  for (size_t at = text.find(kLineBreak); at != std::string::npos; at = text.find(kLineBreak, at + 1)) {
    text.replace(at, kLineBreak.size(), "\n");
  }
  return text;
}

}  // namespace game
