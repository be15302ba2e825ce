#pragma once

// One node of a parsed document: an element, a text or CDATA node, or an attribute.
//
// Paths are XPath location paths relative to the node ("Drives/HomeTeam/@TriCode",
// "Players/PlayerCardXml"); names are case-sensitive and the first match is the first in
// document order. A Node borrows from its Document and must not outlive it.

#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine::xml {

class Node {
 public:
  // A null node: what a path that finds nothing gives.
  Node() = default;
  explicit Node(pugi::xml_node node) : node_(node) {}
  explicit Node(const pugi::xpath_node& found)
      : node_(found.node()), attribute_(found.attribute()) {}

  explicit operator bool() const { return attribute_ || node_; }
  bool IsAttribute() const { return static_cast<bool>(attribute_); }

  // Element or attribute name; empty for text nodes.
  std::string Name() const;
  // An element's text is the concatenated text of all its descendants, untrimmed; a text
  // node's or an attribute's is its own value. Empty for a null node.
  std::string InnerText() const;
  // The value of the element's attribute `name`; empty when it is absent.
  std::string Attribute(const char* name) const;
  bool HasAttribute(const char* name) const;

  // The first child node of any kind (element, text, CDATA); null when there is none.
  Node FirstChild() const;

  Node SelectFirst(const std::string& path) const;
  std::vector<Node> SelectAll(const std::string& path) const;

  // As SelectFirst, but a path that finds nothing throws XmlError naming the path.
  Node Require(const std::string& path) const;
  // The inner text of the required node at `path`.
  std::string Value(const std::string& path) const { return Require(path).InnerText(); }

 private:
  pugi::xml_node node_;
  pugi::xml_attribute attribute_;
};

}  // namespace engine::xml
