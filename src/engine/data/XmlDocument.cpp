/*
 * Parses XML text with pugixml and answers queries on the resulting tree. Parse fills a heap-held
 * pugi document, and each XmlElement is just an untyped pointer to a node inside it, turned back
 * into a pugi node on every call. Elements therefore own nothing and dangle once their document is
 * destroyed or assigned over.
 */
#include "engine/data/XmlDocument.h"

#include <pugixml.hpp>

namespace engine {

namespace {

// The const_cast is there because pugi's node constructor takes a mutable pointer; the functions
// here only read through it.
pugi::xml_node NodeOf(const void* node) {
  return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(node)));
}

const void* Handle(pugi::xml_node node) { return node.internal_object(); }

// The next element after `node` in document order, staying inside `top`; without recursion,
// so a deeply nested document cannot exhaust the stack.
pugi::xml_node NextInOrder(pugi::xml_node node, pugi::xml_node top) {
  if (pugi::xml_node child = node.first_child()) return child;
  // Climbs until some ancestor has a next sibling. In <a><b><c/></b><d/></a>, c has none, so its
  // parent b is tried and yields d; after d the climb reaches `top` and the walk ends.
  while (node && node != top) {
    if (pugi::xml_node sibling = node.next_sibling()) return sibling;
    node = node.parent();
  }
  return {};
}

}  // namespace

// Held by pointer so that moving an XmlDocument leaves the pugi document at its address, and
// elements already handed out stay valid.
struct XmlDocument::Impl {
  pugi::xml_document document;
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

std::optional<XmlDocument> XmlDocument::Parse(std::string_view text, std::string* whyNot) {
  XmlDocument doc;
  // Text, CDATA and the predefined escapes only: no processing instructions, no doctype.
  const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol;
  // load_buffer parses its own copy, so `text` need not outlive this call.
  const pugi::xml_parse_result result =
      doc.impl_->document.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
  if (!result) {
    if (whyNot != nullptr) {
      *whyNot = std::string(result.description()) + " at byte " + std::to_string(result.offset);
    }
    return std::nullopt;
  }
  return doc;
}

XmlElement XmlDocument::root() const { return XmlElement(Handle(impl_->document.document_element())); }

std::vector<XmlElement> XmlDocument::FindAll(std::string_view name) const {
  std::vector<XmlElement> found;
  const pugi::xml_node top = impl_->document;
  for (pugi::xml_node n = top.first_child(); n; n = NextInOrder(n, top)) {
    // The walk also visits text nodes, hence the type test.
    if (n.type() == pugi::node_element && name == n.name()) found.push_back(XmlElement(Handle(n)));
  }
  return found;
}

std::string_view XmlElement::name() const { return node_ != nullptr ? NodeOf(node_).name() : std::string_view(); }

std::string XmlElement::Text() const {
  std::string text;
  if (node_ == nullptr) return text;
  for (pugi::xml_node child : NodeOf(node_).children()) {
    // Text inside nested elements is left out: <a>x<b>y</b>z</a> gives "xz".
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

XmlElement XmlElement::Child(std::string_view name) const {
  if (node_ == nullptr) return {};
  for (pugi::xml_node child : NodeOf(node_).children()) {
    if (child.type() == pugi::node_element && name == child.name()) return XmlElement(Handle(child));
  }
  return {};
}

std::vector<XmlElement> XmlElement::Children() const {
  std::vector<XmlElement> out;
  if (node_ == nullptr) return out;
  for (pugi::xml_node child : NodeOf(node_).children()) {
    if (child.type() == pugi::node_element) out.push_back(XmlElement(Handle(child)));
  }
  return out;
}

}  // namespace engine
