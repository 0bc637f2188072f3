#include "host/EncryptValue.h"

#include "engine/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {

// True when the object's bytes contain the 4-byte pattern of value anywhere.
template <class Object> bool objectHoldsWord(const Object& object, int value)
{
    unsigned char bytes[sizeof(Object)];
    std::memcpy(bytes, static_cast<const void*>(&object), sizeof(Object));
    for (std::size_t i = 0; i + sizeof(int) <= sizeof(Object); ++i) {
        if (std::memcmp(bytes + i, &value, sizeof(int)) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST(EncryptValue, IntReadsBackEveryValue)
{
    DynamicValueInt value;
    EXPECT_EQ(value.getValue(), 0);
    for (int v : { 42, -7, 0, 1, INT_MAX, INT_MIN, 0x13572468 }) {
        SCOPED_TRACE(v);
        value.setValue(v);
        EXPECT_EQ(value.getValue(), v);
    }
}

TEST(EncryptValue, BoolReadsBackExactly)
{
    DynamicValueBool value;
    EXPECT_FALSE(value.getValue());
    for (bool v : { true, false, true, true, false }) {
        value.setValue(v);
        EXPECT_EQ(value.getValue(), v);
    }
}

TEST(EncryptValue, PlainNumberNeverSitsInTheObject)
{
    // From the generator's initial state (what an unseeded process has) the first draw
    // is 0; a zero mask would store the plain number.
    unsigned short initialState[3] = { 0, 0, 0 };
    seed48(initialState);
    ASSERT_EQ(lrand48(), 0);
    seed48(initialState);
    // Distinctive values that no reference count or object id will match by accident.
    for (int v : { 0x13572468, -123456789, 0x7eadbeef }) {
        SCOPED_TRACE(v);
        for (int store = 0; store < 50; ++store) {
            DynamicValueInt value;
            value.setValue(v);
            ASSERT_EQ(value.getValue(), v);
            EXPECT_FALSE(objectHoldsWord(value, v));
        }
    }
}

TEST(EncryptValue, EachStoreDrawsAFreshMask)
{
    DynamicValueInt a;
    DynamicValueInt b;
    a.setValue(5000);
    b.setValue(5000);
    const int first = a.maskedValue();
    a.setValue(5000);
    // Equal by chance with probability 2^-31 each.
    EXPECT_NE(a.maskedValue(), b.maskedValue());
    EXPECT_NE(a.maskedValue(), first);

    DynamicValueBool flag;
    int sameAsPlain = 0;
    for (int i = 0; i < 20; ++i) {
        flag.setValue(true);
        sameAsPlain += flag.maskedValue() == 1;
    }
    EXPECT_LT(sameAsPlain, 20);
}

TEST(EncryptValue, CreateGivesAnAutoreleasedObject)
{
    engine::AutoreleasePool pool;
    engine::PoolManager::instance().push(&pool);
    DynamicValueInt* number = DynamicValueInt::create(42);
    DynamicValueBool* flag = DynamicValueBool::create(true);
    EXPECT_TRUE(pool.contains(number));
    EXPECT_TRUE(pool.contains(flag));
    EXPECT_EQ(number->getValue(), 42);
    EXPECT_TRUE(flag->getValue());
    number->setValue(-7);
    EXPECT_EQ(number->getValue(), -7);
    number->retain();
    pool.clear();
    EXPECT_EQ(number->getReferenceCount(), 1u);
    number->release();
    engine::PoolManager::instance().pop();
}
