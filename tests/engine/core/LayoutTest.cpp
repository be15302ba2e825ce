// Loading layouts with every kind of field, the errors of bad layouts, and copies.

#include "CoreTestSupport.h"
#include "engine/core/Binding.h"
#include "engine/core/Layout.h"

namespace engine::test {
namespace {

using nlohmann::json;

// Layouts give these as whole numbers, so the order matters: the 2 in Doc() must come out as
// kFast.
enum class Mode { kOff, kSlow, kFast };

// Has one member for each kind of value a layout can fill: plain values, an enum, vectors, a
// colour, lists, references to objects and components, and a binding to an operation.
class Fields : public Component {
 public:
  bool flag = false;
  int count = 0;
  Mode mode = Mode::kOff;
  float speed = 0;
  std::string text;
  Vec2 size;
  Vec3 offset;
  Color tint;
  std::vector<int> numbers;
  Ref<GameObject> other;
  Ref<Probe> probe;
  std::vector<Ref<GameObject>> links;
  Binding click;

  void SetCount(int n) { count = n; }
  // Takes no argument, unlike SetCount, so that both shapes of operation are declared.
  void Bump() { ++count; }

  // The names given here are the keys of "fields" in a layout and the words that error messages
  // and dumps use, so renaming one breaks the documents below.
  static void Declare(Declaration<Fields>& d) {
    d.Field("flag", &Fields::flag)
        .Field("count", &Fields::count)
        .Field("mode", &Fields::mode)
        .Field("speed", &Fields::speed)
        .Field("text", &Fields::text)
        .Field("size", &Fields::size)
        .Field("offset", &Fields::offset)
        .Field("tint", &Fields::tint)
        .Field("numbers", &Fields::numbers)
        .Field("other", &Fields::other)
        .Field("probe", &Fields::probe)
        .Field("links", &Fields::links)
        .Field("click", &Fields::click);
    d.Operation("SetCount", &Fields::SetCount).Operation("Bump", &Fields::Bump);
  }
};

// Registers Fields before any load, since layouts name component types by text, and keeps one
// object outside the loaded trees. That object is the single root before a load, which is why
// failed loads are checked against a root count of 1.
class LayoutTest : public CoreTest {
 protected:
  LayoutTest() {
    TypeRegistry::Register<Fields>("Fields");
    outside = MakeProbe("Outside");
    // Making the outside object has already recorded its creation and enable hooks; they are
    // dropped so that tests see only the hooks of what they load.
    Trace().clear();
  }

  // Root with A (every kind of field; "other" and "probe" point forward to B) and a hidden B.
  static json Doc() {
    // Parsed afresh at each call, so a test may change its document without touching the next one.
    // A comes before B in the list, so references from A can only be resolved once B exists.
    return json::parse(R"({"objects": [{"name": "Root", "children": [
      {"name": "A", "tag": "Holder", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "scale": [2, 2, 2],
       "components": [{"type": "Fields", "fields": {
         "flag": true, "count": 3, "mode": 2, "speed": 1.5, "text": "hi",
         "size": [4, 5], "offset": [1, 2, 3], "tint": "#FF000080", "numbers": [1, 2, 3],
         "other": "Root/B", "probe": "Root/B", "links": ["Outside", "Root"],
         "click": {"target": "Root/A", "component": "Fields", "operation": "SetCount",
                   "argument": 7}}}]},
      {"name": "B", "active": false,
       "components": [{"type": "Probe", "fields": {"label": "b"}}]}]}]})");
  }

  GameObject* outside;
};

TEST_F(LayoutTest, LoadsEveryKindOfFieldAndResolvesReferences) {
  auto roots = Layout::Load(Doc(), "layout.json");
  ASSERT_EQ(roots.size(), 1u);
  GameObject* a = world.FindAnyByPath("Root/A");
  GameObject* b = world.FindAnyByPath("Root/B");
  // Looked up with the call that also sees hidden objects, because B is inactive and Find would
  // miss it.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->tag, "Holder");
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(a->transform().localPosition, (Vec3{1, 2, 3}));
  EXPECT_EQ(a->transform().localScale, (Vec3{2, 2, 2}));
  EXPECT_NEAR(a->transform().localEulerAngles().y, 90, 1e-3f);

  auto* f = a->GetComponent<Fields>();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->flag);
  EXPECT_EQ(f->count, 3);
  EXPECT_EQ(f->mode, Mode::kFast);
  EXPECT_FLOAT_EQ(f->speed, 1.5f);
  EXPECT_EQ(f->text, "hi");
  EXPECT_EQ(f->size, (Vec2{4, 5}));
  EXPECT_EQ(f->offset, (Vec3{1, 2, 3}));
  EXPECT_FLOAT_EQ(f->tint.r, 1);
  EXPECT_FLOAT_EQ(f->tint.g, 0);
  // The last two digits of "#FF000080" are the alpha: hex 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(f->tint.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(f->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(f->other.get(), b);
  // The layout names the object Root/B in both fields; for a component field the loader goes on to
  // that object's component of the field's type.
  EXPECT_EQ(f->probe.get(), b->GetComponent<Probe>());
  ASSERT_EQ(f->links.size(), 2u);
  // "Outside" is not in the document, so references may also reach objects that were in the world
  // before.
  EXPECT_EQ(f->links[0].get(), outside);
  EXPECT_EQ(f->links[1].get(), roots[0]);

  // Calls SetCount with the 7 stored in the layout, which turns the loaded 3 into 7.
  f->click.Invoke();
  EXPECT_EQ(f->count, 7);
  // The hidden object's component is created but not enabled.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"b.Awake"}));

  json dump = world.Dump();
  // Index 1 is the loaded Root, since the outside object was made first and holds index 0. The
  // count reads 7 because a dump shows the present state, and references are written back as
  // paths.
  const json& dumped_a = dump["objects"][1]["children"][0];
  EXPECT_EQ(dumped_a["name"], "A");
  EXPECT_EQ(dumped_a["components"]["Fields"]["count"], 7);
  EXPECT_EQ(dumped_a["components"]["Fields"]["other"], "Root/B");
  EXPECT_EQ(dump["objects"][1]["children"][1]["shown"], false);
}

TEST_F(LayoutTest, ColoursAndOperationArgumentsInEveryForm) {
  struct Case {
    json tint;
    Color expected;
  };
  // Three numbers leave the alpha at 1 and a fourth sets it. In text the "#" may be left out, and
  // six digits likewise mean full alpha.
  for (const Case& c : {Case{json::parse("[0.5, 0.25, 0]"), {0.5f, 0.25f, 0, 1}},
                        Case{json::parse("[0, 0, 1, 0.5]"), {0, 0, 1, 0.5f}},
                        Case{"#00FF00", {0, 1, 0, 1}}, Case{"0000FFFF", {0, 0, 1, 1}}}) {
    SCOPED_TRACE(c.tint.dump());
    json doc = {{"objects",
                 {{{"name", "C"},
                   {"components", {{{"type", "Fields"}, {"fields", {{"tint", c.tint}}}}}}}}}};
    GameObject* go = Layout::Load(doc, "colour.json").front();
    EXPECT_EQ(go->GetComponent<Fields>()->tint, c.expected);
    // Removed at once, so that each round starts with the same world.
    world.DestroyImmediate(go);
  }
}

TEST_F(LayoutTest, BadLayoutNamesFileObjectAndFieldAndLeavesNothing) {
  // Each case spoils one thing in a good document and lists pieces the message must contain. An
  // empty list still demands the file name, which is checked for all cases.
  struct Case {
    const char* what;
    std::function<void(json&)> spoil;
    std::vector<std::string> expected;
  };
  // These helpers return references into the document; returned by value, the spoilers would edit
  // a copy and the layout would load without error.
  auto a = [](json& d) -> json& { return d["objects"][0]["children"][0]; };
  auto a_fields = [a](json& d) -> json& { return a(d)["components"][0]["fields"]; };
  const Case cases[] = {
      {"unknown component",
       [a](json& d) { a(d)["components"][0]["type"] = "Nope"; },
       {"Root/A", "Nope"}},
      {"unknown field",
       [a_fields](json& d) { a_fields(d)["colour"] = 1; },
       {"Root/A", "field 'colour'"}},
      {"text for a number",
       [a_fields](json& d) { a_fields(d)["count"] = "three"; },
       {"Root/A", "field 'count'"}},
      {"fraction for a whole number",
       [a_fields](json& d) { a_fields(d)["count"] = 1.5; },
       {"field 'count'"}},
      {"short vector", [a_fields](json& d) { a_fields(d)["size"] = {1}; }, {"field 'size'"}},
      {"bad colour", [a_fields](json& d) { a_fields(d)["tint"] = "#GG0000"; }, {"field 'tint'"}},
      {"dangling reference",
       [a_fields](json& d) { a_fields(d)["other"] = "Root/Missing"; },
       {"Root/A", "field 'other'", "Root/Missing"}},
      {"reference without the component",
       [a_fields](json& d) { a_fields(d)["probe"] = "Root"; },
       {"field 'probe'"}},
      {"unknown operation",
       [a_fields](json& d) { a_fields(d)["click"]["operation"] = "Fly"; },
       {"field 'click'", "Fly"}},
      {"wrong argument",
       [a_fields](json& d) { a_fields(d)["click"]["argument"] = "x"; },
       {"field 'click'"}},
      {"target without the component",
       [a_fields](json& d) { a_fields(d)["click"]["target"] = "Outside"; },
       {"field 'click'", "Outside"}},
      {"unknown object key",
       [](json& d) { d["objects"][0]["children"][1]["colour"] = 1; },
       {"Root/B", "colour"}},
      {"not an object list", [](json& d) { d["objects"] = 3; }, {}},
      {"name not a text",
       [](json& d) { d["objects"][0]["children"][1]["name"] = 5; },
       {"Root", "field 'name'"}},
      {"malformed id reference",
       [a_fields](json& d) { a_fields(d)["other"] = json::parse(R"({"id": ["x", 1]})"); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json doc = Doc();
    c.spoil(doc);
    try {
      Layout::Load(doc, "broken.json");
      // Reached only if the bad layout was accepted. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const LayoutError& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find("broken.json"), std::string::npos) << msg;
      for (const auto& part : c.expected) EXPECT_NE(msg.find(part), std::string::npos) << msg;
    }
    // Only the outside object may remain, although Root and parts of its tree come before many of
    // the faults in the document.
    EXPECT_EQ(world.roots().size(), 1u);
    EXPECT_EQ(world.FindAnyByPath("Root"), nullptr);
    EXPECT_TRUE(Trace().empty());  // no hook ran on anything of the failed layout
  }
  Run(1);  // nothing half-made is left for the frame to trip over
  // Exactly one update shows that the outside object still gets its frames after all the failed
  // loads.
  EXPECT_EQ(outside->GetComponent<Probe>()->updates, 1);
}

TEST_F(LayoutTest, UnreadableFilesFailWithTheirName) {
  TempAssets assets;
  auto missing = assets.root() / "missing.json";
  EXPECT_THROW(Layout::LoadFile(missing), LayoutError);
  // The temporary stream closes at the end of this statement, so the cut-off text is on disk
  // before the load reads it.
  std::ofstream(assets.root() / "garbled.json") << "{\"objects\": [";
  try {
    Layout::LoadFile(assets.root() / "garbled.json");
    ADD_FAILURE() << "loaded";
  } catch (const LayoutError& e) {
    EXPECT_NE(std::string(e.what()).find("garbled.json"), std::string::npos);
  }
  EXPECT_EQ(world.roots().size(), 1u);
}

// A chain of `depth` objects "L", each the only child of the one before, as layout text.
std::string Chain(int depth) {
  // Written as text in two loops instead of by recursion, so that a depth of 100,000 needs no deep
  // call stack here. A depth of 2 gives {"objects": [{"name": "L", "children": [{"name": "L",
  // "children": []}]}]}.
  std::string text = "{\"objects\": [";
  for (int i = 0; i < depth; ++i) text += "{\"name\": \"L\", \"children\": [";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

// Counts the levels along the first children, the given object included, so a leaf gives 1. It
// loops for the sake of deep chains. The object is const, so "children" has to be present at each
// level, even when empty.
int DumpDepth(const json& object) {
  int depth = 0;
  for (const json* o = &object; o; ++depth) {
    o = (*o)["children"].empty() ? nullptr : &(*o)["children"][0];
  }
  return depth;
}

TEST_F(LayoutTest, NestingDeeperThanALayoutMayBeIsRefusedByName) {
  const std::size_t before = world.roots().size();
  // Starts one level past the limit and goes far beyond it. The message says 257 for each depth,
  // so the loader stops at the first level too many instead of measuring the whole chain or
  // running out of stack.
  for (int depth : {Layout::kMaxDepth + 1, 3'000, 10'000, 100'000}) {
    SCOPED_TRACE(depth);
    try {
      Layout::Load(json::parse(Chain(depth)), "deep.json");
      ADD_FAILURE() << "loaded";
    } catch (const LayoutError& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find("deep.json"), std::string::npos) << msg;
      EXPECT_NE(msg.find("nested 257 levels deep"), std::string::npos) << msg;
    }
    EXPECT_EQ(world.roots().size(), before);
  }
  // The deepest a layout may be loads, dumps and copies whole.
  auto roots = Layout::Load(json::parse(Chain(Layout::kMaxDepth)), "deepest.json");
  ASSERT_EQ(roots.size(), 1u);
  // The limit itself is allowed: all 256 levels must survive the load, the dump and the copy, with
  // no level lost at the edge.
  EXPECT_EQ(DumpDepth(Layout::Dump(*roots[0])), Layout::kMaxDepth);
  GameObject* copy = world.Instantiate(roots[0]);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(DumpDepth(Layout::Dump(*copy)), Layout::kMaxDepth);
}

TEST_F(LayoutTest, DeeperTreesMadeByCodeDumpCutAndAreNotCopied) {
  GameObject* top = world.CreateGameObject("L");
  Transform* last = &top->transform();
  // Counts from 1 because top is already the first level, which makes 10,000 in all. Objects made
  // by code are not held to the layout limit.
  for (int i = 1; i < 10'000; ++i) last = &world.CreateGameObject("L", last)->transform();
  json dump = world.Dump();
  // The chain was made after the outside object, so it is the last root.
  const json& object = dump["objects"].back();
  EXPECT_EQ(DumpDepth(object), Layout::kMaxDepth);
  const json* deepest = &object;
  while (!(*deepest)["children"].empty()) deepest = &(*deepest)["children"][0];
  // The object at level 256 reports its one direct child as left out, not the 9,744 levels below
  // it.
  EXPECT_EQ((*deepest)["childrenLeftOut"], 1);
  EXPECT_TRUE(log.Contains("The dump leaves out what lies below 'L': 256 levels deep"));
  // A cut copy would silently lose objects, so copying refuses the tree where dumping shortens it.
  EXPECT_THROW(world.Instantiate(top), LayoutError);
  world.DestroyImmediate(top);
}

// "User" refers to "Board", which comes from the included file and later in the list, so
// references are resolved only after the included objects have joined the scene.
TEST_F(LayoutTest, IncludedLayoutsJoinTheSceneAndItsReferences) {
  TempAssets assets;
  assets.Write("scenes/part.json",
               {{"objects", {{{"name", "Board"}, {"components", {{{"type", "Probe"}}}}}}}});
  assets.Write("scenes/main.json",
               {{"objects",
                 {{{"name", "User"},
                   {"components", {{{"type", "Fields"}, {"fields", {{"other", "Board"}}}}}}},
                  {{"include", "part.json"}}}}});
  auto roots = Layout::LoadFile(assets.root() / "scenes/main.json");
  ASSERT_EQ(roots.size(), 2u);
  // The objects of the included file take the place of the include entry, here index 1.
  EXPECT_EQ(roots[1]->name, "Board");
  EXPECT_EQ(roots[0]->GetComponent<Fields>()->other.get(), roots[1]);
  EXPECT_NE(std::find(Trace().begin(), Trace().end(), "Board.Awake"), Trace().end());

  // Only a file beside the including one, named on its own; a bad part fails the whole.
  const std::size_t before = world.roots().size();
  for (const nlohmann::json& bad :
       {nlohmann::json{{"include", "../scenes/part.json"}},
        nlohmann::json{{"include", "/etc/passwd"}}, nlohmann::json{{"include", "missing.json"}},
        nlohmann::json{{"include", "part.json"}, {"name", "X"}}}) {
    SCOPED_TRACE(bad.dump());
    // A good object stands before the bad entry, so the unchanged root count shows that the load
    // leaves nothing behind from before the failure.
    assets.Write("scenes/bad.json", {{"objects", {{{"name", "Before"}}, bad}}});
    EXPECT_THROW(Layout::LoadFile(assets.root() / "scenes/bad.json"), LayoutError);
    EXPECT_EQ(world.roots().size(), before);
  }
  // A file that includes itself must end in an error and not in endless loading.
  assets.Write("scenes/loop.json", {{"objects", {{{"include", "loop.json"}}}}});
  EXPECT_THROW(Layout::LoadFile(assets.root() / "scenes/loop.json"), LayoutError);
}

TEST_F(LayoutTest, CopyPointsInsideReferencesIntoTheCopy) {
  json doc = Doc();
  json& fields = doc["objects"][0]["children"][0]["components"][0]["fields"];
  // One reference out of the tree and several into it let the test tell the two rules apart:
  // outside targets are kept, inside ones move to their counterparts in the copy.
  fields["probe"] = "Outside";           // outside the copied tree
  fields["click"]["target"] = "Root/A";  // inside
  GameObject* original = Layout::Load(doc, "template.json").front();
  Trace().clear();

  GameObject* holder = world.CreateGameObject("Holder");
  holder->transform().localPosition = {100, 0, 0};
  GameObject* copy = world.Instantiate(original, &holder->transform());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, original);
  EXPECT_EQ(copy->transform().parent(), &holder->transform());
  EXPECT_EQ(copy->Path(), "Holder/Root");
  GameObject* a = copy->transform().Find("A")->gameObject();
  GameObject* b = copy->transform().Find("B")->gameObject();
  EXPECT_NE(a, original->transform().Find("A")->gameObject());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_EQ(a->transform().localScale, (Vec3{2, 2, 2}));
  // The holder stands at x = 100 and A keeps its local x of 1 below a Root at 0, which gives 101.
  EXPECT_NEAR(a->transform().position().x, 101, 1e-4f);

  auto* f = a->GetComponent<Fields>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->count, 3);
  EXPECT_EQ(f->text, "hi");
  EXPECT_EQ(f->mode, Mode::kFast);
  EXPECT_EQ(f->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_NEAR(f->tint.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(f->other.get(), b);                               // into the copy
  EXPECT_EQ(f->probe.get(), outside->GetComponent<Probe>());  // kept
  EXPECT_EQ(f->links[0].get(), outside);
  // The list points to the root of the tree itself, which counts as inside and so becomes the
  // copy's root.
  EXPECT_EQ(f->links[1].get(), copy);
  // A binding's target follows the same rule as a reference. Otherwise the click of a copy would
  // change the original, whose count must still be 3 after the call.
  EXPECT_EQ(f->click.target.get(), a);
  f->click.Invoke();
  EXPECT_EQ(f->count, 7);
  EXPECT_EQ(original->transform().Find("A")->gameObject()->GetComponent<Fields>()->count, 3);

  // The copy's components are created like any other: creation hook, and enable if shown.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"b.Awake"}));
  Trace().clear();
  b->SetActive(true);
  GameObject* second = world.Instantiate(b);
  EXPECT_TRUE(world.IsRoot(&second->transform()));
  // The first entry comes from showing b and the other two from its copy, which takes over the
  // active state and the label "b". Without a parent argument the copy becomes a root.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"b.OnEnable", "b.Awake", "b.OnEnable"}));
}

TEST_F(LayoutTest, TemplatesLoadByNameFromTheAssets) {
  TempAssets assets;
  assets.Write("resources/templates/Line.json",
               {{"objects", {{{"name", "Line"}, {"components", {{{"type", "Probe"}}}}}}}});
  // Both names lead to the same file, so the "Templates/" prefix may be given or left out.
  GameObject* first = world.InstantiateTemplate("Templates/Line");
  GameObject* second = world.InstantiateTemplate("Line", &outside->transform());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->Path(), "Outside/Line");
  // Templates report failure by a null result and a log line, where Layout::Load throws, so
  // callers must check what they get.
  EXPECT_EQ(world.InstantiateTemplate("Missing"), nullptr);
  EXPECT_EQ(world.InstantiateTemplate("../scenes/x"), nullptr);
  EXPECT_EQ(world.InstantiateTemplate("/etc/passwd"), nullptr);
  assets.Write("resources/templates/Odd.json", {{"objects", {{{"name", 5}}}}});
  EXPECT_EQ(world.InstantiateTemplate("Odd"), nullptr);
  EXPECT_TRUE(log.Contains("Odd.json"));
  EXPECT_TRUE(log.Contains("Missing"));
  EXPECT_TRUE(log.Contains("../scenes/x"));
}

TEST_F(LayoutTest, ATemplateRewrittenOnDiskIsReadAgain) {
  TempAssets assets;
  // Takes JSON and not a string, so that the number 7 can be written further down as a broken
  // name.
  const auto write = [&](const nlohmann::json& name) {
    assets.Write("resources/templates/Row.json", {{"objects", {{{"name", name}}}}});
  };
  // The repeated "Row" covers an unchanged file. "Longer row" and "Other rows" both have 10
  // characters, so the file size alone could not reveal the last change.
  for (const std::string name : {"Row", "Row", "Longer row", "Other rows"}) {  // last: same size
    write(name);
    GameObject* row = world.InstantiateTemplate("Row");
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->name, name);
  }
  write(7);  // broken: refused, and the good copy before it is not used instead
  EXPECT_EQ(world.InstantiateTemplate("Row"), nullptr);
  std::filesystem::remove(assets.root() / "resources/templates/Row.json");
  EXPECT_EQ(world.InstantiateTemplate("Row"), nullptr);
  // Neither the broken file nor the removed one may be remembered as a failure: once a good file
  // is back, the template works again.
  write("Back");
  ASSERT_NE(world.InstantiateTemplate("Row"), nullptr);
  EXPECT_EQ(world.Find("Back")->name, "Back");
}

TEST_F(LayoutTest, BindingToAGoneTargetIsLoggedAndSkipped) {
  GameObject* a = Layout::Load(Doc(), "layout.json").front()->transform().Find("A")->gameObject();
  // Copied out, because the component holding the original goes away with its object; calling
  // through it afterwards would touch freed memory.
  Binding click = a->GetComponent<Fields>()->click;
  world.Destroy(a);
  // The destroy takes effect at the end of this frame, so the binding's target is gone by the time
  // it is invoked.
  Run(1);
  click.Invoke();
  EXPECT_TRUE(log.Contains("SetCount not called"));
}

}  // namespace
}  // namespace engine::test
