#include "engine/xml/Document.h"

#include "engine/net/Http.h"

namespace engine::xml {

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

void Document::Load(const std::string& url, const net::Options& options) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();  // a moved-from document
  doc_->reset();
  const net::Response response = net::BlockingGet(url, options);
  if (response.transport_failed || response.http_failed) {
    throw XmlError("cannot fetch " + url + ": " + response.error);
  }
  LoadXml(response.body);
}

void Document::LoadXml(std::string_view text) {
  if (!doc_) doc_ = std::make_unique<pugi::xml_document>();
  doc_->reset();
  const pugi::xml_parse_result result =
      doc_->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) {
    doc_->reset();
    throw XmlError(std::string("not well-formed XML: ") + result.description() + " at offset " +
                   std::to_string(result.offset));
  }
  // The parser is lenient about a second root element; a document has exactly one.
  int roots = 0;
  for (pugi::xml_node child : doc_->children()) roots += child.type() == pugi::node_element;
  if (roots != 1) {
    doc_->reset();
    throw XmlError("not well-formed XML: more than one root element");
  }
}

bool Document::empty() const { return !doc_ || !doc_->document_element(); }

Node Document::Root() const { return doc_ ? Node(static_cast<pugi::xml_node>(*doc_)) : Node(); }

}  // namespace engine::xml
