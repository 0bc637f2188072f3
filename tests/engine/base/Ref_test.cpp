/*
 * Checks that clearing the autorelease pool gives up one reference per autoreleased object, and
 * that a new object's id differs from that of one already destroyed.
 */
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

namespace {

struct Probe : engine::Ref {
    explicit Probe(int* deaths)
        : m_deaths(deaths)
    {
    }
    ~Probe() override { ++*m_deaths; }
    int* m_deaths;
};

TEST(Ref, AutoreleasedObjectDiesAtDrainUnlessRetained)
{
    int deaths = 0;
    auto* kept = new Probe(&deaths);
    auto* dropped = new Probe(&deaths);
    kept->autorelease();
    dropped->autorelease();
    // The count is now 2; the pool takes one, so kept survives with 1 while dropped goes from 1 to
    // 0.
    kept->retain();
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST(Ref, ObjectIdsAreNeverReused)
{
    int deaths = 0;
    auto* first = new Probe(&deaths);
    auto firstId = first->getObjectId();
    first->release();
    auto* second = new Probe(&deaths);
    EXPECT_NE(second->getObjectId(), firstId);
    second->release();
}

} // namespace
