/*
 * Checks reading XML into a document and finding nodes in it by path, from text in memory and over
 * HTTP. Most tests go through Parse and then query with Value, Require, SelectFirst or SelectAll.
 * The queries differ in how they treat a missing node: Value throws, while SelectFirst gives a
 * node that tests false and SelectAll an empty list. The fetch tests run against a local server
 * started anew for each test, and both ways of loading must leave the document empty when they
 * fail.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/xml/Document.h"
#include "tests/support/LoopbackServer.h"

namespace {

using engine::xml::Document;
using engine::xml::Node;
using engine::xml::XmlError;

// An XmlError from LoadXml passes through to the caller, so a malformed sample fails the test that
// uses it.
Document Parse(std::string_view text) {
  Document doc;
  doc.LoadXml(text);
  return doc;
}

TEST(XmlDocument, FirstNodeByPathFromTheRoot) {
  const Document doc = Parse(R"(<Drives Id="7">
      <HomeTeam TriCode="KC" /><HomeTeam TriCode="XX" />
      <AwayTeam TriCode="TEN"><Name>Titans</Name></AwayTeam>
    </Drives>)");
  EXPECT_EQ(doc.Value("Drives/HomeTeam/@TriCode"), "KC");  // first in document order
  EXPECT_EQ(doc.Value("Drives/AwayTeam/@TriCode"), "TEN");
  EXPECT_EQ(doc.Value("Drives/AwayTeam/Name"), "Titans");
  EXPECT_EQ(doc.Value("Drives/@Id"), "7");
  EXPECT_TRUE(doc.SelectFirst("Drives/AwayTeam/@TriCode").IsAttribute());
  EXPECT_EQ(doc.SelectFirst("Drives/AwayTeam").Name(), "AwayTeam");
  // Names are case-sensitive and paths start at the document, not inside the root.
  EXPECT_FALSE(doc.SelectFirst("drives/HomeTeam"));
  // HomeTeam exists, but below Drives, so a path that leaves out the root finds nothing.
  EXPECT_FALSE(doc.SelectFirst("HomeTeam"));
}

TEST(XmlDocument, MissingRequiredNodeThrowsNamingThePath) {
  const Document doc = Parse("<Boxscore><Clock>12:00</Clock><HomeTeam /></Boxscore>");
  // The three paths miss in different ways: an absent element, an absent attribute on an element
  // that exists, and a wrong root.
  for (const std::string path : {"Boxscore/Venue", "Boxscore/HomeTeam/@TriCode", "Teams"}) {
    SCOPED_TRACE(path);
    try {
      doc.Value(path);
      ADD_FAILURE() << "no error";
    } catch (const XmlError& e) {
      // The message has to contain the whole path, so that a log line alone tells which node was
      // missing.
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  // An empty element or attribute is present, only empty.
  EXPECT_EQ(Parse("<a><b/></a>").Value("a/b"), "");
  EXPECT_EQ(Parse(R"(<a b=""/>)").Value("a/@b"), "");
}

TEST(XmlDocument, InnerTextIsAllDescendantTextUntrimmed) {
  const Document doc = Parse(
      "<Play><Description> (4:12) <b>P.Mahomes</b> pass <i>to <u>T.Kelce</u></i>"
      "<![CDATA[ for 7 & more]]></Description><Players/></Play>");
  // Text is joined in document order across nested tags, and the leading space stays. The CDATA
  // part is taken literally, so its bare ampersand needs no escape.
  EXPECT_EQ(doc.Value("Play/Description"), " (4:12) P.Mahomes pass to T.Kelce for 7 & more");
  // The empty Players element adds nothing, so the parent's text equals the description's.
  EXPECT_EQ(doc.Value("Play"), " (4:12) P.Mahomes pass to T.Kelce for 7 & more");
  EXPECT_EQ(Parse("<a>x &amp; y &lt;z&gt;</a>").Value("a"), "x & y <z>");
  // A default-made node stands for no match, and reading its text gives an empty string without
  // throwing.
  EXPECT_EQ(Node().InnerText(), "");
}

TEST(XmlDocument, FirstChildIsAnyKindOfNode) {
  const Document element_first = Parse("<Play><Text>run left</Text><Players/></Play>");
  const Node first = element_first.Require("Play").FirstChild();
  EXPECT_EQ(first.Name(), "Text");
  EXPECT_EQ(first.InnerText(), "run left");

  // Here the first child is a text node, which an element-only search would skip in favour of
  // Players.
  const Document text_first = Parse("<Play>kick off<Players/></Play>");
  EXPECT_EQ(text_first.Require("Play").FirstChild().InnerText(), "kick off");

  EXPECT_FALSE(Parse("<Play/>").Require("Play").FirstChild());
}

TEST(XmlDocument, RepeatedElementsInDocumentOrderAndAttributesByName) {
  const Document doc = Parse(R"(<Boxscore>
      <Stats><Stat Name="a" Max="9"/><Stat Name="b"/></Stats>
      <Other/>
      <Stats><Stat Name="c"/></Stats>
    </Boxscore>)");
  std::vector<std::string> names;
  // A path matches every element of that name, so both Stats groups are visited although Other
  // lies between them. The inner path is relative to the group, unlike paths given to the
  // document.
  for (const Node& group : doc.SelectAll("Boxscore/Stats")) {
    for (const Node& stat : group.SelectAll("Stat")) names.push_back(stat.Attribute("Name"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  const Node first = doc.Require("Boxscore/Stats/Stat");
  EXPECT_EQ(first.Attribute("Max"), "9");
  EXPECT_TRUE(first.HasAttribute("Max"));
  const Node second = doc.SelectAll("Boxscore/Stats/Stat")[1];
  // Attribute cannot tell an absent attribute from an empty one; HasAttribute can.
  EXPECT_EQ(second.Attribute("Max"), "");  // absent reads as empty
  EXPECT_FALSE(second.HasAttribute("Max"));
  EXPECT_TRUE(doc.SelectAll("Boxscore/Nothing").empty());
  EXPECT_TRUE(Node().SelectAll("a").empty());
}

TEST(XmlDocument, TextThatIsNotXmlIsRejectedAndLeavesTheDocumentEmpty) {
  Document doc = Parse("<ok/>");
  ASSERT_FALSE(doc.empty());
  // The samples are empty, blank, unclosed, wrongly closed, plain text and doubly rooted. Only the
  // first round starts from a filled document, so that round shows that a failed load clears the
  // old content.
  for (const std::string text : {"", "   ", "<a>", "<a></b>", "not xml at all", "<a/><b/>"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(doc.LoadXml(text), XmlError);
    EXPECT_TRUE(doc.empty());
    EXPECT_FALSE(doc.SelectFirst("ok"));
  }
}

// Parsing, collecting text and freeing the tree must all avoid one call frame per level, since
// 200,000 nested calls could overflow the stack. The path names the outermost element, so its text
// has to be gathered from the very bottom.
TEST(XmlDocument, DeepNestingDoesNotExhaustTheStack) {
  std::string text;
  constexpr int kDepth = 200000;
  for (int i = 0; i < kDepth; ++i) text += "<n>";
  text += "deep";
  for (int i = 0; i < kDepth; ++i) text += "</n>";
  Document doc;
  doc.LoadXml(text);
  EXPECT_EQ(doc.Value("n"), "deep");
}

// A malformed path is an error even in SelectFirst, which otherwise answers a miss with an empty
// node.
TEST(XmlDocument, InvalidPathIsAnXmlError) {
  const Document doc = Parse("<a/>");
  EXPECT_THROW(doc.SelectFirst("a[["), XmlError);
}

class XmlFetchTest : public ::testing::Test {
 protected:
  // Routes are registered before Start, so they are in place when the first request comes in.
  void SetUp() override {
    server_->Get("/box", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<Boxscore><Clock>05:01</Clock></Boxscore>", "application/xml");
    });
    server_->Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      // The status is a success here and the body breaks off inside a closing tag, so the failure
      // has to come from parsing.
      res.set_content("<Boxscore><Clock>05:01</Clo", "application/xml");
    });
    server_->Get("/gone", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("<Error>down</Error>", "application/xml");
    });
    server_.Start();
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }

  kiln::test::LoopbackServer server_;
};

TEST_F(XmlFetchTest, FetchesAndParsesInOneCall) {
  Document doc;
  doc.Load(Url("/box"));
  EXPECT_EQ(doc.Value("Boxscore/Clock"), "05:01");
}

TEST_F(XmlFetchTest, FetchOrParseFailureThrowsWithTheReason) {
  // The reason is a fragment looked for in the error message, not the full text.
  struct Case {
    std::string url;
    std::string reason;
  };
  const Case cases[] = {
      {Url("/broken"), "not well-formed"},
      {Url("/gone"), "500"},  // an error page is not the document, even when it is XML
      {"file:///etc/hosts", "only http and https"},
      {"http://127.0.0.1:1/box", "cannot fetch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A fresh, filled document in each round gives every failing load something to clear.
    Document doc = Parse("<old/>");
    try {
      doc.Load(c.url);
      ADD_FAILURE() << "no error";
    } catch (const XmlError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_TRUE(doc.empty());  // the old document is gone, not read again by mistake
  }
}

}  // namespace
