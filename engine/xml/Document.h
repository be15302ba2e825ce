#pragma once

// An XML document, fetched and parsed in one call or parsed from text.
//
// Loading replaces what the document held; a load that fails leaves it empty and throws
// XmlError with the reason (fetch failure, HTTP error status, not well-formed), so a
// stale document is never read as if it were the new one. Paths start at the document
// node, so "Boxscore/Clock" names the root element's "Clock" child.
//
//   engine::xml::Document doc;
//   doc.Load(url);                                     // blocking, throws on failure
//   std::string clock = doc.Value("Boxscore/Clock");   // throws when missing
//   for (const auto& team : doc.SelectAll("Teams/Team")) team.Attribute("TriCode");

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/Options.h"
#include "engine/xml/Node.h"
#include "engine/xml/XmlError.h"

namespace engine::xml {

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // Fetches `url` with the blocking GET and parses the body.
  void Load(const std::string& url, const net::Options& options = net::Options());
  void LoadXml(std::string_view text);

  bool empty() const;
  // The document node, parent of the root element.
  Node Root() const;

  Node SelectFirst(const std::string& path) const { return Root().SelectFirst(path); }
  std::vector<Node> SelectAll(const std::string& path) const { return Root().SelectAll(path); }
  Node Require(const std::string& path) const { return Root().Require(path); }
  std::string Value(const std::string& path) const { return Root().Value(path); }

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

}  // namespace engine::xml
