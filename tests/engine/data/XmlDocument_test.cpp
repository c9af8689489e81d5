// Reading outside XML: elements found at any depth in order, their text, and documents
// that are broken or hostile refused or read without harm.
#include "engine/data/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::XmlDocument;
using engine::XmlElement;

// Gives one entry per matching element, in the order FindAll returns them. An element without the
// child adds an empty string, so positions in the result still line up with the elements.
std::vector<std::string> TextsOf(const XmlDocument& doc, const char* name, const char* child) {
  std::vector<std::string> out;
  for (const XmlElement& e : doc.FindAll(name)) out.push_back(e.ChildText(child));
  return out;
}

TEST(XmlDocument, FindsElementsAtAnyDepthInDocumentOrderWithTheirText) {
  const char* text = R"(<?xml version="1.0" encoding="utf-8"?>
    <Feed>
      <Game><Text>one</Text><GameURL>https://a</GameURL></Game>
      <Group><Game><Text><![CDATA[two <b>]]></Text></Game></Group>
      <!-- a comment between -->
      <Game><Text>th&amp;r&#101;e &lt;3</Text><Text>ignored second</Text></Game>
      <Game/>
    </Feed>)";
  std::string why;
  std::optional<XmlDocument> doc = XmlDocument::Parse(text, &why);
  ASSERT_TRUE(doc) << why;
  EXPECT_EQ(doc->root().name(), "Feed");
  // The second Game sits inside Group and still comes second. CDATA keeps its angle brackets as
  // text, "&amp;" becomes "&" and "&#101;" becomes "e". Of two Text children the first is taken.
  EXPECT_EQ(TextsOf(*doc, "Game", "Text"), (std::vector<std::string>{"one", "two <b>", "th&ree <3", ""}));
  EXPECT_EQ(doc->FindAll("Game")[0].ChildText("GameURL"), "https://a");
  EXPECT_FALSE(doc->FindAll("Game")[3].Child("Text")) << "a missing child reads as empty";
  EXPECT_TRUE(doc->FindAll("Nothing").empty());
  // Feed's direct children are Game, Group, Game and the empty Game. The one inside Group is not
  // counted.
  EXPECT_EQ(doc->root().Children().size(), 4u) << "elements only, comments and text skipped";
}

TEST(XmlDocument, BrokenDocumentsAreRefusedWithAReason) {
  // The last entry passes a length because it contains zero bytes; without it the string would end
  // at the first of them.
  const std::string cases[] = {
      "",
      "just words",
      "<Games><Game></Games>",
      "<Games><Game>",
      "<Games attr=unquoted/>",
      "<a></b>",
      std::string("\x89PNG\r\n\x1a\n\0\0\0", 12),
  };
  for (const std::string& text : cases) {
    std::string why;
    EXPECT_FALSE(XmlDocument::Parse(text, &why)) << text;
    // The reason must also give the byte position where parsing stopped.
    EXPECT_NE(why.find(" at byte "), std::string::npos) << why;
  }
}

TEST(XmlDocument, DeclarationsNeitherFetchNorExpandAnything) {
  // An outside entity would read a file; nested entities would grow a tiny file into gigabytes.
  const char* text = R"(<?xml version="1.0"?>
    <!DOCTYPE Games [
      <!ENTITY secret SYSTEM "file:///etc/passwd">
      <!ENTITY a "aaaaaaaaaa">
      <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
      <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
    ]>
    <Games><Game><Text>&c;</Text><GameURL>&secret;</GameURL></Game></Games>)";
  std::optional<XmlDocument> doc = XmlDocument::Parse(text);
  ASSERT_TRUE(doc);
  const XmlElement game = doc->FindAll("Game").at(0);
  // Expanded, c would be ten times b and b ten times a, so 1000 letters. The reference must stay
  // as it was written.
  EXPECT_EQ(game.ChildText("Text"), "&c;");
  EXPECT_EQ(game.ChildText("GameURL"), "&secret;");
}

TEST(XmlDocument, DeepNestingIsWalkedWithoutRecursion) {
  // A walk that called itself per level would need 200000 nested stack frames. Parsing, searching
  // and destroying the document all face this depth.
  constexpr int kDepth = 200000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "<a>";
  text += "<Game><Text>deep</Text></Game>";
  for (int i = 0; i < kDepth; ++i) text += "</a>";
  std::optional<XmlDocument> doc = XmlDocument::Parse(text);
  ASSERT_TRUE(doc);
  EXPECT_EQ(TextsOf(*doc, "Game", "Text"), std::vector<std::string>{"deep"});
}

}  // namespace
