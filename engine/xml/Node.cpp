#include "engine/xml/Node.h"

#include <memory>
#include <unordered_map>

#include "engine/xml/XmlError.h"

namespace engine::xml {
namespace {

// Paths are a handful of constants read again on every poll; compiling each once saves
// most of the selection cost. The cache is per thread since queries are not shareable.
const pugi::xpath_query& Compiled(const std::string& path) {
  thread_local std::unordered_map<std::string, std::unique_ptr<pugi::xpath_query>> cache;
  if (auto it = cache.find(path); it != cache.end()) return *it->second;
  if (cache.size() >= 256) cache.clear();  // paths built at run time must not grow it forever
  std::unique_ptr<pugi::xpath_query> query;
  try {
    query = std::make_unique<pugi::xpath_query>(path.c_str());
  } catch (const pugi::xpath_exception& e) {
    throw XmlError("not a valid path \"" + path + "\": " + e.what());
  }
  return *cache.emplace(path, std::move(query)).first->second;
}

bool IsText(pugi::xml_node node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

}  // namespace

std::string Node::Name() const { return attribute_ ? attribute_.name() : node_.name(); }

std::string Node::InnerText() const {
  if (attribute_) return attribute_.value();
  if (IsText(node_)) return node_.value();
  // Walk the subtree without recursion: a deeply nested hostile document must not exhaust
  // the stack.
  std::string text;
  pugi::xml_node current = node_.first_child();
  while (current) {
    if (IsText(current)) text += current.value();
    if (current.first_child()) {
      current = current.first_child();
      continue;
    }
    while (current && current != node_ && !current.next_sibling()) current = current.parent();
    if (!current || current == node_) break;
    current = current.next_sibling();
  }
  return text;
}

std::string Node::Attribute(const char* name) const {
  return attribute_ ? std::string() : std::string(node_.attribute(name).value());
}

bool Node::HasAttribute(const char* name) const {
  return !attribute_ && static_cast<bool>(node_.attribute(name));
}

Node Node::FirstChild() const { return attribute_ ? Node() : Node(node_.first_child()); }

Node Node::SelectFirst(const std::string& path) const {
  if (attribute_ || !node_) return Node();
  return Node(node_.select_node(Compiled(path)));
}

std::vector<Node> Node::SelectAll(const std::string& path) const {
  std::vector<Node> nodes;
  if (attribute_ || !node_) return nodes;
  pugi::xpath_node_set found = node_.select_nodes(Compiled(path));
  found.sort();  // document order, whatever order the path produced them in
  nodes.reserve(found.size());
  for (const pugi::xpath_node& n : found) nodes.emplace_back(n);
  return nodes;
}

Node Node::Require(const std::string& path) const {
  Node found = SelectFirst(path);
  if (!found) throw XmlError("required node not found: " + path);
  return found;
}

}  // namespace engine::xml
