/*
 * Turns fetched or given text into a pugixml tree held by a shared pointer, so that documents can
 * share one. Fetch looks in the tree cache by address and serial and parses only on a miss; Load
 * and LoadXml parse every time and bypass the cache. The cache and the parse counter are
 * process-wide and take no lock, so loads must not run on two threads at once.
 */
#include "engine/xml/Document.h"

#include <cstdint>
#include <list>
#include <utility>

#include "engine/net/Http.h"

namespace engine::xml {

namespace {

long parses = 0;

// Trees parsed from stored answers, by address, the most recent first. A tree is used
// again only for the very copy it was parsed from.
class ParsedTrees {
 public:
  static constexpr std::size_t kKept = 32;

  std::shared_ptr<pugi::xml_document> Find(const std::string& url, std::uint64_t serial) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->url != url) continue;
      // Another serial means the tree came from a different copy of the answer, so it is dropped
      // here and the caller parses anew.
      if (it->serial != serial) {
        kept_.erase(it);
        return nullptr;
      }
      kept_.splice(kept_.begin(), kept_, it);
      return kept_.front().tree;
    }
    return nullptr;
  }
  void Keep(const std::string& url, std::uint64_t serial,
            std::shared_ptr<pugi::xml_document> tree) {
    // One entry per address: Find stops at the first match, so a second entry would be hidden
    // behind it.
    kept_.remove_if([&](const Kept& k) { return k.url == url; });
    kept_.push_front({url, serial, std::move(tree)});
    // One insertion exceeds the limit by one at most: the 33rd tree pushes out the least recently
    // used. Documents still holding that tree keep it alive.
    if (kept_.size() > kKept) kept_.pop_back();
  }

 private:
  struct Kept {
    std::string url;
    std::uint64_t serial;
    std::shared_ptr<pugi::xml_document> tree;
  };
  std::list<Kept> kept_;
};

ParsedTrees& Trees() {
  // Never deleted, so no destructor runs at exit while a document might still use the cache.
  static ParsedTrees* trees = new ParsedTrees;
  return *trees;
}

std::shared_ptr<pugi::xml_document> Parse(std::string_view text) {
  // Counted before parsing, so text that fails counts too.
  ++parses;
  auto doc = std::make_shared<pugi::xml_document>();
  const pugi::xml_parse_result result =
      doc->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) {
    throw XmlError(std::string("not well-formed XML: ") + result.description() + " at offset " +
                   std::to_string(result.offset));
  }
  // The parser is lenient about a second root element; a document has exactly one.
  int roots = 0;
  // Each comparison adds 0 or 1: "<a/><b/>" gives 2 and is refused.
  for (pugi::xml_node child : doc->children()) roots += child.type() == pugi::node_element;
  if (roots != 1) throw XmlError("not well-formed XML: more than one root element");
  return doc;
}

}  // namespace

Document::Document() : doc_(std::make_shared<pugi::xml_document>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

Task Document::Fetch(std::string url, net::Options options) {
  net::Request request = net::GetText(url, options);
  // The document keeps what it held until the answer is in, then changes at once.
  co_await request;
  doc_ = std::make_shared<pugi::xml_document>();
  if (request.TransportFailed() || request.HttpFailed()) {
    throw XmlError("cannot fetch " + url + ": " + request.Error());
  }
  const std::uint64_t serial = request.CacheSerial();
  // Serial 0 skips the cache, both here and when keeping.
  if (serial != 0) {
    if (auto tree = Trees().Find(url, serial)) {
      doc_ = std::move(tree);
      co_return;
    }
  }
  doc_ = Parse(request.Text());
  // Reached only when Parse has not thrown, so malformed text is never cached.
  if (serial != 0) Trees().Keep(url, serial, doc_);
}

void Document::Load(const std::string& url, const net::Options& options) {
  doc_ = std::make_shared<pugi::xml_document>();
  const net::Response response = net::BlockingGet(url, options);
  if (response.transport_failed || response.http_failed) {
    throw XmlError("cannot fetch " + url + ": " + response.error);
  }
  LoadXml(response.body);
}

void Document::LoadXml(std::string_view text) {
  doc_ = std::make_shared<pugi::xml_document>();
  doc_ = Parse(text);
}

// The pointer is null once the document has been moved from.
bool Document::empty() const { return !doc_ || !doc_->document_element(); }

Node Document::Root() const { return doc_ ? Node(static_cast<pugi::xml_node>(*doc_)) : Node(); }

long Document::Parses() { return parses; }

}  // namespace engine::xml
