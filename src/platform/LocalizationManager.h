#pragma once
// The interface's two languages. The language table (the text resource "My/lang") has one
// line per key: "key=中文=English", fields after the third ignored, "@@" standing for a line
// break inside a text. The manager is made on first use: it reads the table, settles the
// language on the first launch ("en" on the overseas channel, else "zh") and then follows
// the saved "lang". Labels and pictures marked for translation ask it every frame, so a
// switch shows at once on every open screen.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// One key's texts per language, and what was wrong with the table's lines.
struct LanguageTable {
  std::map<std::string, std::string, std::less<>> chinese;  // key → Chinese text
  std::map<std::string, std::string, std::less<>> english;  // key → English text
  std::vector<std::string> problems;                        // one line per bad line, naming its number

  // Reads the table's text. Line ends may carry a carriage return; empty lines are skipped.
  // A line with fewer than three fields or a key seen before is a problem and is skipped
  // (the first text of a key stays).
  static LanguageTable Parse(std::string_view text);
};

class LocalizationManager {
 public:
  static constexpr const char* chinese = "zh";
  static constexpr const char* english = "en";
  static constexpr const char* kTablePath = "My/lang";

  std::string language = chinese;  // "zh" shows Chinese; every other value shows English

  // The shared manager, made (table read, language settled) on first use.
  static LocalizationManager& GetInstance();
  // Forgets the shared manager: the next GetInstance reads the table and the saved
  // language again (a program that opened another store, tests).
  static void Reset();

  // Sets the language and saves it under "lang".
  void setLang(const std::string& lan);
  // The key's text in the current language (line breaks still written "@@"), or nothing
  // when the table has no such key.
  std::optional<std::string> GetValue(std::string_view key) const;
  // The same with "@@" turned into line breaks; `fallback` when the key is missing.
  std::string Text(std::string_view key, std::string_view fallback) const;
  // An authored name (a car, a track, an arena, a driver) in the current language: the
  // table keys such names by the name as authored; a name it lacks is shown as it is.
  std::string Name(std::string_view authored) const { return Text(authored, authored); }

  bool IsChinese() const { return language == chinese; }
  const LanguageTable& table() const { return table_; }

  // "@@" replaced by a line feed.
  static std::string WithLineBreaks(std::string text);

 private:
  LocalizationManager();
  static std::unique_ptr<LocalizationManager>& Shared();

  LanguageTable table_;
};

}  // namespace game
