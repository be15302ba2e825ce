#pragma once

// An XML document, fetched and parsed in one call or parsed from text.
//
// Loading replaces what the document held; a load that fails leaves it empty and throws
// XmlError with the reason (fetch failure, HTTP error status, not well-formed), so a
// stale document is never read as if it were the new one. Paths start at the document
// node, so "Boxscore/Clock" names the root element's "Clock" child.
//
//   engine::xml::Document doc;
//   co_await doc.Fetch(url);                           // inside a task; throws on failure
//   std::string clock = doc.Value("Boxscore/Clock");   // throws when missing
//   for (const auto& team : doc.SelectAll("Teams/Team")) team.Attribute("TriCode");
//
// Fetch waits for an asynchronous request, so the frames go on meanwhile. When the answer
// is the same stored copy as last time (a 304, or still fresh), the tree parsed then is
// used again instead of parsing the same text twice; parsed trees are never changed, so
// documents may share one.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Task.h"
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

  // Awaited inside a task: fetches `url` without blocking a frame and parses the body.
  // Until the answer is in, the document keeps what it held. It must outlive the task
  // that awaits it.
  Task Fetch(std::string url, net::Options options = net::Options());
  // Fetches `url` with the blocking GET and parses the body; for tools, not for frames.
  void Load(const std::string& url, const net::Options& options = net::Options());
  void LoadXml(std::string_view text);

  bool empty() const;
  // The document node, parent of the root element.
  Node Root() const;

  Node SelectFirst(const std::string& path) const { return Root().SelectFirst(path); }
  std::vector<Node> SelectAll(const std::string& path) const { return Root().SelectAll(path); }
  Node Require(const std::string& path) const { return Root().Require(path); }
  std::string Value(const std::string& path) const { return Root().Value(path); }

  // How many bodies have been parsed since the process started; for tests.
  static long Parses();

 private:
  std::shared_ptr<pugi::xml_document> doc_;
};

}  // namespace engine::xml
