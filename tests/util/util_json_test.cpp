/*
 * Tests a JSON document class whose objects are handles onto nodes of a tree. A handle may own its
 * tree, or be a view of a node that belongs to another document; appending an owning handle passes
 * its tree to the parent and turns the handle into a view. The tests follow that ownership through
 * parsing, reading, building, copying and destruction, and check that handles left without a tree
 * read as empty. Formatted text serves as the common check on what a tree holds after each step.
 */
#include "util/util_json.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TypeCase {
    const char* text;
    int type;
};

} // namespace

TEST(util_json, TextThatIsNotJsonGivesTheEmptyDocument)
{
    // A good start does not rescue a text: "{} x" and "1 2" begin with a complete value, yet what
    // follows it makes the whole document empty.
    const char* cases[] = { "", "{", "[1,2", "{} x", "nope", "{\"a\":}", "\"open", "1 2", "{}]" };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        util_json doc(text);
        EXPECT_TRUE(doc.isEmpty());
        EXPECT_EQ(doc.nodeType(), util_json::EError);
        EXPECT_EQ(doc.getNodeCount(), 0);
        EXPECT_EQ(doc.getNodeAt(0), nullptr);
        EXPECT_EQ(doc.getFormatBuffer(), "");
        EXPECT_TRUE(doc.begin() == doc.end());
    }
    // The cast picks the constructor that takes text. A pointer to another document is accepted as
    // well, so a bare nullptr would not say which one is meant.
    util_json fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.isEmpty());
    EXPECT_EQ(fromNull.nodeType(), 6);
}

TEST(util_json, NodeTypesFollowTheValues)
{
    const TypeCase cases[] = {
        { "null", util_json::ENull },
        { "\"text\"", util_json::EString },
        { "-12.5e1", util_json::ENumber },
        { "true", util_json::EBool },
        { "false", util_json::EBool },
        { "[1, 2]", util_json::EArray },
        { "{\"a\": 1}", util_json::ENode },
        { " \n{}\t", util_json::ENode },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        util_json doc(c.text);
        EXPECT_FALSE(doc.isEmpty());
        EXPECT_EQ(doc.nodeType(), c.type);
    }
    EXPECT_EQ(util_json().nodeType(), util_json::EError);
}

TEST(util_json, InitReplacesTheDocument)
{
    util_json doc("{\"a\":1}");
    EXPECT_TRUE(doc.init("[true]"));
    EXPECT_EQ(doc.getFormatBuffer(), "[true]");
    // The result is true although the text is no JSON, so a caller has to ask isEmpty to learn
    // whether parsing worked. The old content is gone in either case.
    EXPECT_TRUE(doc.init("not json"));
    EXPECT_TRUE(doc.isEmpty());
    // The length 7 covers exactly {"b":2}. The word after it would make the text invalid, but it
    // lies outside the part that is parsed.
    EXPECT_TRUE(doc.init("{\"b\":2} trailing", 7));
    EXPECT_EQ(doc.getFormatBuffer(), "{\"b\":2}");
}

class util_jsonReading : public ::testing::Test {
protected:
    // The keys are chosen to collide: "name" stands at index 0 and again at index 6, and "Name"
    // differs from them by case alone.
    util_json m_doc { "{\"name\":\"court\",\"size\":28.5,\"open\":true,\"Name\":\"other\","
                      "\"players\":[{\"id\":7},{\"id\":8}],\"none\":null,\"name\":\"second\"}" };
};

TEST_F(util_jsonReading, ChildViewsAreFoundByIndexAndKey)
{
    ASSERT_EQ(m_doc.getNodeCount(), 7);
    util_json* name = m_doc.getNodeWithKey("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->toStr(), "court"); // the first of two equal keys
    EXPECT_EQ(name->getKey(), "name");
    EXPECT_EQ(m_doc.getNodeWithKey("Name")->toStr(), "other"); // keys are case-sensitive
    EXPECT_EQ(m_doc.getNodeWithKey("missing"), nullptr);
    EXPECT_EQ(m_doc.getNodeWithKey(nullptr), nullptr);

    // Equal pointers show that the view is kept and handed out again. Code may hold on to it, but
    // shares it with others who ask for the same child.
    EXPECT_EQ(m_doc.getNodeAt(0), name); // one view per child
    EXPECT_EQ(m_doc.getNodeAt(6)->toStr(), "second");
    EXPECT_EQ(m_doc.getNodeAt(7), nullptr);
    EXPECT_EQ(m_doc.getNodeAt(-1), nullptr);
    // Going back after going forward finds the right child again.
    EXPECT_EQ(m_doc.getNodeAt(2)->getKey(), "open");
    EXPECT_EQ(m_doc.getNodeAt(1)->getKey(), "size");

    util_json* players = m_doc.getNodeWithKey("players");
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(players->nodeType(), util_json::EArray);
    EXPECT_EQ(players->getNodeAt(1)->getNodeWithKey("id")->toInt(), 8);
    EXPECT_EQ(players->getNodeAt(1)->getKey(), ""); // array elements have no name
    EXPECT_EQ(m_doc.getKey(), ""); // nor has the root
}

TEST_F(util_jsonReading, ChildViewsNeverOwnTheirNode)
{
    EXPECT_TRUE(m_doc.ownsNode());
    util_json* players = m_doc.getNodeWithKey("players");
    util_json* first = players->getNodeAt(0);
    EXPECT_FALSE(players->ownsNode());
    EXPECT_FALSE(first->ownsNode());
    // A view re-initialised gets a document of its own; the parent's child stays.
    first->init("[1,2,3]");
    // The view now owns [1,2,3] and no longer stands for the array's element. The next
    // getNodeAt(0) therefore makes another view, while the old handle stays usable with its own
    // document.
    EXPECT_TRUE(first->ownsNode());
    EXPECT_EQ(players->getFormatBuffer(), "[{\"id\":7},{\"id\":8}]");
    util_json* again = players->getNodeAt(0);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->getFormatBuffer(), "{\"id\":7}");
    EXPECT_EQ(first->getFormatBuffer(), "[1,2,3]");
}

TEST_F(util_jsonReading, BeginAndEndSpanTheChildren)
{
    EXPECT_EQ(std::distance(m_doc.begin(), m_doc.end()), m_doc.getNodeCount());
    std::string keys;
    for (util_json* child : m_doc)
        keys += child->getKey() + ",";
    EXPECT_EQ(keys, "name,size,open,Name,players,none,name,");
    // A number has no children, so its range is empty and a loop over it is harmless.
    util_json* size = m_doc.getNodeWithKey("size");
    EXPECT_TRUE(size->begin() == size->end());
    EXPECT_EQ(size->getNodeCount(), 0);
}

TEST(util_json, GettersConvertTheValue)
{
    struct Case {
        const char* text;
        std::string str;
        int integer;
        float real;
        bool boolean;
    };
    // Text is converted by its content: "12.75" gives 12, 12.75 and true, while "true" is 0 as a
    // number but true as a boolean. Fractions are cut toward zero, so -3.9 gives -3. A number too
    // large for the target ends at its limit: 1e300 gives 2147483647 as int and infinity as float.
    // Null and containers give the neutral values.
    const Case cases[] = {
        { "\"court\"", "court", 0, 0.0f, false },
        { "\"12.75\"", "12.75", 12, 12.75f, true },
        { "\"true\"", "true", 0, 0.0f, true },
        { "-3.9", "-3.9", -3, -3.9f, true },
        { "42", "42", 42, 42.0f, true },
        { "0", "0", 0, 0.0f, false },
        { "1e300", "1e+300", 2147483647, std::numeric_limits<float>::infinity(), true },
        { "true", "true", 1, 1.0f, true },
        { "false", "false", 0, 0.0f, false },
        { "null", "", 0, 0.0f, false },
        { "[1]", "", 0, 0.0f, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        util_json doc(c.text);
        EXPECT_EQ(doc.toStr(), c.str);
        EXPECT_EQ(doc.toInt(), c.integer);
        EXPECT_FLOAT_EQ(doc.toFloat(), c.real);
        EXPECT_EQ(doc.toBool(), c.boolean);
    }
    util_json empty;
    EXPECT_EQ(empty.toStr(), "");
    EXPECT_EQ(empty.toInt(), 0);
    EXPECT_FALSE(empty.toBool());
}

TEST(util_json, BuildingAFreshDocumentMakesAnObject)
{
    util_json doc;
    // The first add turns the empty document into an object, so createNode isn't needed before it.
    doc.addJson("a", 1);
    EXPECT_EQ(doc.nodeType(), util_json::ENode);
    EXPECT_EQ(doc.getFormatBuffer(), "{\"a\":1}");

    doc.addJson("s", "x \"quoted\"\n");
    doc.addJson("f", 1.9f);
    doc.addJson("b", false);
    // The float is written as 1.9, the short form, and not as the longer digits that 1.9f has when
    // widened to double. The quotes and the line break in the text come out escaped.
    EXPECT_EQ(doc.getFormatBuffer(), "{\"a\":1,\"s\":\"x \\\"quoted\\\"\\n\",\"f\":1.9,\"b\":false}");
    EXPECT_EQ(doc.getNodeWithKey("a")->nodeType(), util_json::ENumber);
    EXPECT_FLOAT_EQ(doc.getNodeWithKey("f")->toFloat(), 1.9f);
}

TEST(util_json, IntegerAndFloatFormsStoreDifferently)
{
    util_json doc;
    // The argument's type picks the overload: int(2.75) is 2 before the call is made, while 2.75f
    // goes in as a float and keeps its fraction.
    doc.addJson("i", int(2.75));
    doc.addJson("f", 2.75f);
    doc.addJson("n", -7);
    EXPECT_EQ(doc.getFormatBuffer(), "{\"i\":2,\"f\":2.75,\"n\":-7}");
}

TEST(util_json, ArraysNameNoChildExceptBooleans)
{
    util_json list;
    // This has to come before the first add, which would otherwise make an object, and an existing
    // container is not changed afterwards.
    list.createArrayNode();
    list.addJson("ignored", 5);
    list.addJson("ignored", "text");
    list.addJson("ignored", 0.5f);
    list.addJson("flag", true);
    EXPECT_EQ(list.nodeType(), util_json::EArray);
    EXPECT_EQ(list.getFormatBuffer(), "[5,\"text\",0.5,true]");
    EXPECT_EQ(list.getNodeAt(0)->getKey(), "");
    EXPECT_EQ(list.getNodeAt(1)->getKey(), "");
    // The boolean keeps its name inside the node even though the written array does not show it,
    // so getKey on an array element is not always empty.
    EXPECT_EQ(list.getNodeAt(3)->getKey(), "flag");
}

TEST(util_json, CreateNodeLeavesAnExistingDocumentAlone)
{
    util_json doc("[1]");
    doc.createNode();
    doc.createArrayNode();
    EXPECT_EQ(doc.getFormatBuffer(), "[1]");
    util_json fresh;
    fresh.createNode();
    EXPECT_EQ(fresh.getFormatBuffer(), "{}");
}

TEST(util_json, SetJsonNodeNameRenamesAChild)
{
    util_json doc("{\"old\":3}");
    doc.getNodeAt(0)->setJsonNodeName("new");
    EXPECT_EQ(doc.getFormatBuffer(), "{\"new\":3}");
    EXPECT_EQ(doc.getNodeWithKey("old"), nullptr);
}

TEST(util_json, ValuesOnlyHoldChildrenInContainers)
{
    util_json doc("{\"s\":\"text\"}");
    util_json* s = doc.getNodeWithKey("s");
    // The add is dropped without a sign to the caller: a string is not turned into a container,
    // and its text stays.
    s->addJson("a", 1);
    EXPECT_EQ(s->getNodeCount(), 0);
    EXPECT_EQ(doc.getFormatBuffer(), "{\"s\":\"text\"}");
}

TEST(util_json, AppendedChildBelongsToTheParentOnce)
{
    // Either destruction order must free the child's tree exactly once.
    for (bool parentFirst : { true, false }) {
        SCOPED_TRACE(parentFirst);
        // Both handles live on the heap so that the loop can pick which one goes first. With plain
        // locals the order would be fixed by their declarations.
        auto parent = std::make_unique<util_json>();
        auto child = std::make_unique<util_json>();
        child->addJson("id", 7);
        parent->addJson("item", child.get());
        // The tree has passed to the parent, so destroying the child handle must leave it in
        // place. The handle goes on as a view, and changes made through it show up in the parent.
        EXPECT_FALSE(child->ownsNode());
        EXPECT_EQ(parent->getFormatBuffer(), "{\"item\":{\"id\":7}}");

        // The child handle still looks at the tree that now sits in the parent.
        child->addJson("level", 2);
        EXPECT_EQ(parent->getFormatBuffer(), "{\"item\":{\"id\":7,\"level\":2}}");
        EXPECT_EQ(child->getKey(), "item");
        if (parentFirst) {
            parent.reset();
            child.reset();
        } else {
            child.reset();
            EXPECT_EQ(parent->getNodeWithKey("item")->getFormatBuffer(), "{\"id\":7,\"level\":2}");
            parent.reset();
        }
    }
}

TEST(util_json, AppendedChildInAnArrayKeepsItsName)
{
    util_json list;
    list.createArrayNode();
    util_json child("{\"x\":1}");
    // The name is set on the child beforehand. An array ignores the name given to addJson, so the
    // child's own survives and "dropped" is found nowhere.
    child.setJsonNodeName("kept");
    list.addJson("dropped", &child);
    EXPECT_EQ(list.getFormatBuffer(), "[{\"x\":1}]");
    EXPECT_EQ(list.getNodeAt(0)->getKey(), "kept");
}

TEST(util_json, AppendingAViewOrItselfAppendsACopy)
{
    auto source = std::make_unique<util_json>("{\"team\":{\"players\":[1,2]}}");
    util_json target;
    util_json* team = source->getNodeWithKey("team");
    // The view does not own its node, so passing it over would tear the child out of the source. A
    // copy goes in instead, and the source keeps its tree.
    target.addJson("copy", team);
    EXPECT_EQ(source->getFormatBuffer(), "{\"team\":{\"players\":[1,2]}}");
    source.reset(); // the copy does not depend on the source
    EXPECT_EQ(target.getFormatBuffer(), "{\"copy\":{\"players\":[1,2]}}");

    // The copy shows the document as it was before the add: the inner part holds "copy" but no
    // "self". Linking the tree to itself would never end when written or freed.
    target.addJson("self", &target);
    EXPECT_EQ(
        target.getFormatBuffer(), "{\"copy\":{\"players\":[1,2]},\"self\":{\"copy\":{\"players\":[1,2]}}}");

    // A document appended into its own child is copied too: moving would make a cycle.
    util_json root("{\"inner\":{}}");
    root.getNodeWithKey("inner")->addJson("outer", &root);
    EXPECT_TRUE(root.ownsNode());
    EXPECT_EQ(root.getFormatBuffer(), "{\"inner\":{\"outer\":{\"inner\":{}}}}");
}

TEST(util_json, AppendingNothingAddsNothing)
{
    util_json doc;
    util_json empty;
    // An empty handle or a null pointer has no node to append. The call still makes the target an
    // object, which is why the result is "{}" and not an empty string.
    doc.addJson("a", &empty);
    doc.addJson("b", static_cast<util_json*>(nullptr));
    EXPECT_EQ(doc.getFormatBuffer(), "{}");
}

TEST(util_json, ViewsStayValidWhenSiblingsAreAdded)
{
    util_json doc("{\"first\":1}");
    util_json* first = doc.getNodeWithKey("first");
    // Adding many siblings would expose a view tied to storage that moves as the parent grows. The
    // count is 1 + 100 = 101, and index 100 is k99 with the value 99.
    for (int i = 0; i < 100; ++i)
        doc.addJson(("k" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(first->toInt(), 1);
    EXPECT_EQ(doc.getNodeCount(), 101);
    EXPECT_EQ(doc.getNodeAt(100)->toInt(), 99);
}

TEST(util_json, CopyIsDeepAndIndependent)
{
    util_json original("{\"a\":[1,2]}");
    util_json copy(&original);
    copy.getNodeWithKey("a")->addJson("", 3);
    EXPECT_EQ(original.getFormatBuffer(), "{\"a\":[1,2]}");
    EXPECT_EQ(copy.getFormatBuffer(), "{\"a\":[1,2,3]}");
    util_json emptyCopy(static_cast<const util_json*>(nullptr));
    EXPECT_TRUE(emptyCopy.isEmpty());
}

TEST(util_json, FormatBufferIsCompactAndReadsBack)
{
    const char* pretty = "{\n  \"name\" : \"\\u00e9t\\u00e9\",\n  \"list\" : [ 1 , 2.5 , null ],\n"
                         "  \"nested\" : { \"ok\" : true }\n}\n";
    util_json doc(pretty);
    const std::string compact = doc.getFormatBuffer();
    EXPECT_EQ(compact, "{\"name\":\"\xc3\xa9t\xc3\xa9\",\"list\":[1,2.5,null],\"nested\":{\"ok\":true}}");
    util_json again(compact.c_str());
    EXPECT_EQ(again.getFormatBuffer(), compact);
}

TEST(util_json, HandlesOutlivingTheirTreeReadAsEmpty)
{
    // A child appended to a document that is destroyed afterwards.
    auto parent = std::make_unique<util_json>();
    util_json child("{\"x\":1}");
    parent->addJson("c", &child);
    // This view was taken through the child, one level below the node that was appended.
    // Destroying the parent has to reach it too, and it then reads as 0.
    util_json* inner = child.getNodeWithKey("x");
    parent.reset();
    EXPECT_TRUE(child.isEmpty());
    EXPECT_EQ(child.nodeType(), util_json::EError);
    EXPECT_EQ(child.getFormatBuffer(), "");
    EXPECT_EQ(inner->toInt(), 0);
    EXPECT_EQ(child.getNodeCount(), 0);
    // It can start over as a document of its own.
    child.addJson("y", 2);
    EXPECT_EQ(child.getFormatBuffer(), "{\"y\":2}");

    // The same when the parent is re-initialised instead.
    util_json again;
    util_json other("[1,2]");
    again.addJson("list", &other);
    again.init("{}");
    EXPECT_TRUE(other.isEmpty());

    // A document re-initialised while appended elsewhere keeps the appended tree alive.
    util_json root;
    util_json middle;
    util_json leaf("{\"deep\":true}");
    middle.addJson("leaf", &leaf);
    root.addJson("middle", &middle);
    // The tree under middle belongs to root by now, so init gives middle a new document and frees
    // nothing of the old one. The leaf handle goes on looking at its node inside root.
    middle.init("[]");
    EXPECT_EQ(root.getFormatBuffer(), "{\"middle\":{\"leaf\":{\"deep\":true}}}");
    EXPECT_EQ(leaf.getFormatBuffer(), "{\"deep\":true}");
}

TEST(util_json, DeletingAViewLeavesTheNodeAndTheParent)
{
    util_json doc("{\"a\":1,\"b\":2}");
    util_json* a = doc.getNodeAt(0);
    // A caller may delete a view. The document must forget the pointer, since it would otherwise
    // hand out or free a dead handle; the next getNodeAt makes a new one.
    delete a;
    EXPECT_EQ(doc.getFormatBuffer(), "{\"a\":1,\"b\":2}");
    util_json* fresh = doc.getNodeAt(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->toInt(), 1);

    // A view re-initialised into its own document, then deleted.
    util_json* b = doc.getNodeWithKey("b");
    b->init("[3]");
    doc.getNodeWithKey("b"); // retires b in favour of a new view
    delete b;
    EXPECT_EQ(doc.getNodeWithKey("b")->toInt(), 2);
}

namespace {

// A chain of objects, each appended into the one before: {"k":{"k":...}}, depth levels
// in all. Returns the handles, the first owning the whole document.
std::vector<std::unique_ptr<util_json>> buildChain(int depth)
{
    std::vector<std::unique_ptr<util_json>> handles;
    handles.push_back(std::make_unique<util_json>());
    handles.back()->createNode();
    for (int i = 1; i < depth; ++i) {
        auto child = std::make_unique<util_json>();
        // A child without a node would not be appended at all, so each level is made an object
        // first. A depth of 3 gives {"k":{"k":{}}}.
        child->createNode();
        handles.back()->addJson("k", child.get());
        // Moving the unique_ptr leaves the handle at its address, so the link made on the line
        // before stays good. The vector owns the handles, while the nodes belong to the first
        // one's document.
        handles.push_back(std::move(child));
    }
    return handles;
}

} // namespace

// Scripts build documents level by level; writing one deeper than the parser reads (1,000
// levels) is refused with a log line instead of overflowing the writer's stack, and such
// a document is freed without recursion.
TEST(util_json, DeepDocumentsAreBuiltAndFreedButNotWrittenPastTheParserDepth)
{
    {
        auto chain = buildChain(1000);
        std::string text = chain.front()->getFormatBuffer();
        ASSERT_FALSE(text.empty());
        util_json back(text.c_str());
        EXPECT_EQ(back.getFormatBuffer(), text); // the deepest the parser reads, both ways
        EXPECT_EQ(util_json(chain.front().get()).getFormatBuffer(), text); // and copies
    }
    {
        // The parser's own limit, counted the same way: 1000 arrays around a number.
        const std::string nested = std::string(1000, '[') + "1" + std::string(1000, ']');
        util_json parsed(nested.c_str());
        EXPECT_EQ(parsed.getFormatBuffer(), nested);
        const std::string deeper = "[" + nested + "]";
        EXPECT_TRUE(util_json(deeper.c_str()).isEmpty());
    }
    auto chain = buildChain(100000);
    // Every level is still a live handle into the one document.
    EXPECT_EQ(chain.back()->getFormatBuffer(), "{}");
    // The third handle from the end has two levels below it, so this part is shallow and is
    // written. The depth is counted from the handle that is asked, not from the root of the
    // document.
    EXPECT_EQ(chain[chain.size() - 3]->getFormatBuffer(), "{\"k\":{\"k\":{}}}");
    testsupport::LogCapture logs;
    EXPECT_EQ(chain.front()->getFormatBuffer(), "");
    EXPECT_TRUE(logs.contains("util_json: not writing a document nested deeper than 1000 levels"));
    // A copy that is refused comes out empty and logs a line; no part of the tree is taken over,
    // and the source keeps its nodes.
    util_json copy(chain.front().get());
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_TRUE(logs.contains("util_json: not copying a document nested deeper than 1000 levels"));

    // Appended once more, then freed with its new parent: every level reads as empty.
    util_json outer;
    outer.addJson("deep", chain.front().get());
    // A handle halfway down still sees its one child after the whole chain has changed owners. The
    // init below then frees all the nodes, and the handles in the vector outlive them, reading as
    // empty.
    EXPECT_EQ(chain[50000]->getNodeCount(), 1);
    outer.init("{}");
    EXPECT_TRUE(chain[50000]->isEmpty());
    EXPECT_TRUE(chain.back()->isEmpty());
}
