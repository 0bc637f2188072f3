/*
 * Checks that the reference-counted containers retain what they are given and release it on
 * removal, and that watchers are told of deaths. Objects come either from create(), which leaves
 * them to the autorelease pool, or from new, whose one reference the test gives up itself with
 * release(). Destruction is observed through an int owned by the test, which can still be read
 * once the object's memory is gone. The fixture clears the current pool after each test, so
 * autoreleased leftovers don't reach the next one.
 */
#include "engine/base/Array.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Integer.h"
#include "engine/base/SortedArray.h"
#include "engine/base/StringObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::Array;
using engine::Dictionary;
using engine::Integer;

// Adds one to the caller's counter when destroyed. The counter is a local of the test body while
// TearDown clears the pool later, so a Counted must be dead before the body returns.
struct Counted : engine::Ref {
    explicit Counted(int* deaths)
        : m_deaths(deaths)
    {
    }
    ~Counted() override { ++*m_deaths; }
    int* m_deaths;
};

class Containers : public ::testing::Test {
protected:
    void TearDown() override { engine::PoolManager::instance().currentPool().clear(); }
};

TEST_F(Containers, ArrayRetainsWhatItHoldsAndReleasesOnRemoval)
{
    int deaths = 0;
    auto* array = Array::createWithCapacity(2);
    array->retain();
    // The pool gives up the reference from create(), leaving the retain above as the sole one; the
    // final release then destroys the array inside the test.
    engine::PoolManager::instance().currentPool().clear();
    auto* a = new Counted(&deaths);
    auto* b = new Counted(&deaths);
    array->addObject(a);
    array->addObject(b);
    a->release();
    b->release();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(array->count(), 2u);
    array->removeObject(a);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(array->containsObject(a));
    array->release(); // the last reference: drops b as well
    EXPECT_EQ(deaths, 2);
}

TEST_F(Containers, ArrayOrderInsertRemoveAndIterate)
{
    Array* array = Array::create();
    std::vector<Integer*> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(Integer::create(i));
        array->addObject(items.back());
    }
    // 0,1,2,3,4 becomes 0,10,1,2,3,4 and then gains 11 at the end, so index 3 holds the value 2.
    array->insertObject(Integer::create(10), 1);
    array->insertObject(Integer::create(11), 99); // past the end appends
    array->removeObjectAtIndex(3); // removes value 2
    std::vector<int> values;
    for (engine::Ref* object : *array)
        values.push_back(static_cast<Integer*>(object)->getValue());
    EXPECT_EQ(values, (std::vector<int> { 0, 10, 1, 3, 4, 11 }));
    // The value 3 moved from index 3 to 4 with the insertion and back to 3 with the removal.
    EXPECT_EQ(array->indexOfObject(items[3]), 3u);
    EXPECT_EQ(array->indexOfObject(nullptr), Array::kNotFound);
    EXPECT_EQ(static_cast<Integer*>(array->lastObject())->getValue(), 11);
    EXPECT_EQ(array->objectAtIndex(6), nullptr);
    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0u);
    EXPECT_EQ(array->lastObject(), nullptr);
}

TEST_F(Containers, DictionaryReplacesAndReleasesTheEarlierObject)
{
    int deaths = 0;
    Dictionary* dictionary = Dictionary::create();
    auto* first = new Counted(&deaths);
    auto* second = new Counted(&deaths);
    dictionary->setObject(first, "key");
    first->release();
    // The dictionary held the last reference to first, so replacing the entry destroys it while
    // the count stays 1.
    dictionary->setObject(second, "key");
    second->release();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(dictionary->objectForKey("key"), second);
    EXPECT_EQ(dictionary->count(), 1u);
    dictionary->setObject(engine::StringObject::create("v"), "b");
    // Keys come back in ascending order, although "key" was added before "b".
    EXPECT_EQ(dictionary->allKeys(), (std::vector<std::string> { "b", "key" }));
    dictionary->removeObjectForKey("key");
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(dictionary->objectForKey("key"), nullptr);
    EXPECT_EQ(static_cast<engine::StringObject*>(dictionary->objectForKey("b"))->getString(), "v");
}

// Services keep unretained pointers; a destroyed object must reach every live watcher,
// however it dies.
struct Recorder : engine::RefWatcher {
    // Keeps the address for comparison only; the object is being destroyed and must not be used
    // through it later.
    void refDestroyed(engine::Ref* object) override { destroyed.push_back(object); }
    std::vector<engine::Ref*> destroyed;
};

TEST_F(Containers, WatchersHearOfWatchedObjectsOnly)
{
    // Constructing the recorder is enough to make it listen; only the objects are named to
    // watch().
    Recorder recorder;
    int deaths = 0;
    auto* watched = new Counted(&deaths);
    auto* plain = new Counted(&deaths);
    engine::RefWatcher::watch(watched);
    engine::Ref* watchedAddress = watched;
    delete watched; // direct deletion, as scripts do
    plain->release();
    ASSERT_EQ(recorder.destroyed.size(), 1u);
    EXPECT_EQ(recorder.destroyed[0], watchedAddress);
}

} // namespace

namespace {

struct Cell : engine::Ref, engine::SortableObject {
    explicit Cell(unsigned id)
        : m_id(id)
    {
    }
    void setObjectID(unsigned id) override { m_id = id; }
    unsigned getObjectID() const override { return m_id; }
    unsigned m_id;
};

TEST_F(Containers, SortedArrayKeepsAscendingObjectIds)
{
    engine::SortedArray* array = engine::SortedArray::create();
    std::vector<Cell*> cells;
    // Added out of order on purpose: cells[0] has id 5, cells[1] 1, cells[2] 9 and cells[3] 3.
    for (unsigned id : { 5u, 1u, 9u, 3u }) {
        cells.push_back(new Cell(id));
        array->insertSortedObject(cells.back());
        cells.back()->release();
    }
    std::vector<unsigned> ids;
    for (engine::SortableObject* object : *array)
        ids.push_back(object->getObjectID());
    EXPECT_EQ(ids, (std::vector<unsigned> { 1, 3, 5, 9 }));
    EXPECT_EQ(array->objectWithObjectID(9), cells[2]);
    EXPECT_EQ(array->objectWithObjectID(4), nullptr);
    EXPECT_EQ(array->indexOfSortedObject(cells[0]), 2u);
    EXPECT_EQ(array->firstObject()->getObjectID(), 1u);
    EXPECT_EQ(array->lastObject()->getObjectID(), 9u);
    // The extra reference keeps the cell alive through its removal, so its count can be read: 2
    // before, 1 after.
    cells[0]->retain();
    array->removeSortedObject(cells[0]);
    EXPECT_EQ(array->count(), 3u);
    EXPECT_EQ(cells[0]->getReferenceCount(), 1u);
    cells[0]->release();
}

} // namespace
