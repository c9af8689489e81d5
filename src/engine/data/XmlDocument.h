#pragma once
// A read-only XML document, for feeds from outside. Parsing never fetches or expands
// anything beyond the five predefined entities and character references, so a hostile
// document can neither reach the network nor grow without bound; one that is not well
// formed is refused with the reason and where it broke.
//
//   std::string why;
//   if (auto doc = XmlDocument::Parse(text, &why))
//     for (XmlElement game : doc->FindAll("Game")) use(game.ChildText("Text"));
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One element of a parsed document; valid while its document lives. An empty element
// (no such child) reads as an empty name and text with no children.
class XmlElement {
 public:
  XmlElement() = default;

  explicit operator bool() const { return node_ != nullptr; }
  std::string_view name() const;
  // The element's own text: its text and CDATA children joined, in order.
  std::string Text() const;
  // The first child element of that name, or an empty element.
  XmlElement Child(std::string_view name) const;
  // The text of that child, or empty when there is none.
  std::string ChildText(std::string_view name) const { return Child(name).Text(); }
  std::vector<XmlElement> Children() const;

 private:
  friend class XmlDocument;
  explicit XmlElement(const void* node) : node_(node) {}
  const void* node_ = nullptr;
};

class XmlDocument {
 public:
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  ~XmlDocument();

  // Empty when the text is not a well-formed document; the reason goes to `whyNot`.
  static std::optional<XmlDocument> Parse(std::string_view text, std::string* whyNot = nullptr);

  // The top element.
  XmlElement root() const;
  // Every element of that name at any depth, in document order.
  std::vector<XmlElement> FindAll(std::string_view name) const;

 private:
  XmlDocument();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
