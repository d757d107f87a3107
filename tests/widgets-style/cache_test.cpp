// The element cache: least-recently-used eviction, creation on a miss and
// the refusal of elements made for another option.

#include "probeElement.hpp"
#include "qtTestSupport.hpp"

#include "elementCache.hpp"
#include "ostraStyle.hpp"

#include <QApplication>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <new>

namespace {

TEST(LruCacheTest, EvictsTheLeastRecentlyUsedEntry)
{
    // With room for three, the order from newest to oldest is 3, 2, 1 after the inserts and 1, 3,
    // 2 after the lookup, so key 4 pushes out 2.
    LruCache<int, int, 3> cache;
    cache.insert(1, 10);
    cache.insert(2, 20);
    cache.insert(3, 30);
    EXPECT_EQ(cache.find(1), 10); // 1 is now the most recently used
    cache.insert(4, 40);
    EXPECT_EQ(cache.size(), 3);
    EXPECT_TRUE(cache.contains(1));
    EXPECT_FALSE(cache.contains(2));
    EXPECT_TRUE(cache.contains(3));
    EXPECT_TRUE(cache.contains(4));
    EXPECT_FALSE(cache.find(2).has_value());
}

TEST(LruCacheTest, ReplacingAKeyKeepsTheCountAndRefreshesIt)
{
    LruCache<int, int, 2> cache;
    cache.insert(1, 10);
    cache.insert(2, 20);
    // The cache is already full here, so an insert that treated the existing key as new would
    // evict an entry or raise the count to 3.
    cache.insert(1, 11);
    EXPECT_EQ(cache.size(), 2);
    cache.insert(3, 30); // evicts 2, not the refreshed 1
    EXPECT_EQ(cache.find(1), 11);
    EXPECT_FALSE(cache.contains(2));
}

// Key 1 stays the oldest after contains(), so inserting 3 evicts it; had find() been used instead,
// 2 would have gone.
TEST(LruCacheTest, ContainsDoesNotTouchTheOrder)
{
    LruCache<int, int, 2> cache;
    cache.insert(1, 10);
    cache.insert(2, 20);
    EXPECT_TRUE(cache.contains(1));
    cache.insert(3, 30);
    EXPECT_FALSE(cache.contains(1));
}

// Gives each test its own style and an empty element cache, which is needed because elementCache()
// is shared by all tests in the process.
class ElementCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the application comes before the style, and the test rules are loaded
        // after it because constructing a style loads the default one.
        ostratest::application();
        style = std::make_unique<OstraStyle>();
        ostratest::useStyle("Button { layout.width: 10; }");
        elementCache().clear();
    }
    void TearDown() override { style.reset(); }

    std::unique_ptr<OstraStyle> style;
};

TEST_F(ElementCacheTest, HoldsFiveHundredElements)
{
    QStyleOption option;
    // A weak pointer watches the first element without keeping it alive, so it expires once the
    // cache lets go.
    std::weak_ptr<AbstractElement> first;
    // Keys run from 1 to 501, one more than the cache holds. The last insert evicts key 1, and as
    // the local pointer ends with each pass, the cache was its only owner.
    for (int i = 0; i < 501; ++i) {
        auto element = cachedElement(kAnyProbe, quint64(i) + 1, style.get(), &option, nullptr);
        if (i == 0)
            first = element;
    }
    EXPECT_EQ(elementCache().size(), 500);
    EXPECT_TRUE(first.expired());
}

// A wrong option class, a null option and an outdated option version are each refused under the
// same key, and the final size shows that no null entry is stored for them either.
TEST_F(ElementCacheTest, RefusedOptionCachesNothing)
{
    QStyleOptionFrame frame;
    EXPECT_EQ(cachedElement(kButtonProbe, 7, style.get(), &frame, nullptr), nullptr);
    EXPECT_EQ(cachedElement(kButtonProbe, 7, style.get(), nullptr, nullptr), nullptr);
    QStyleOptionButton old;
    old.version = 0;
    EXPECT_EQ(cachedElement(kButtonProbe, 7, style.get(), &old, nullptr), nullptr);
    EXPECT_EQ(elementCache().size(), 0);
}

TEST_F(ElementCacheTest, CreatesUpdatesAndReusesTheElement)
{
    QStyleOptionButton button;
    auto element = cachedElement(kButtonProbe, 7, style.get(), &button, nullptr);
    ASSERT_NE(element, nullptr);
    auto *probe = static_cast<ProbeElement *>(element.get());
    EXPECT_EQ(probe->updates, 1);
    EXPECT_EQ(probe->flags, quint32(AbstractElement::TextMnemonics));
    EXPECT_TRUE(probe->valid);
    // A hit returns the same object without another update, so the counter stays at 1.
    EXPECT_EQ(cachedElement(kButtonProbe, 7, style.get(), &button, nullptr), element);
    EXPECT_EQ(probe->updates, 1);
}

TEST_F(ElementCacheTest, ElementOfAnotherOptionTypeIsNeverServed)
{
    // Two options of different classes live at the same address one after
    // the other, as stack objects of two paint calls do.
    alignas(QStyleOptionViewItem) unsigned char storage[sizeof(QStyleOptionViewItem)];
    auto *button = new (storage) QStyleOptionButton;
    const quint64 key = cacheKey(RequestKind::Control, 0, button, nullptr);
    auto forButton = cachedElement(kButtonProbe, key, style.get(), button, nullptr);
    ASSERT_NE(forButton, nullptr);
    // Placement new leaves destruction to the caller, and the storage must be vacated before the
    // next option is built in it.
    button->~QStyleOptionButton();

    auto *frame = new (storage) QStyleOptionFrame;
    ASSERT_EQ(static_cast<const void *>(frame), static_cast<const void *>(button));
    EXPECT_EQ(cachedElement(kButtonProbe, key, style.get(), frame, nullptr), nullptr);
    // The refused request also leaves no entry behind, so the button's element can't be found
    // under this key later.
    EXPECT_FALSE(elementCache().contains(key));
    frame->~QStyleOptionFrame();

    // A class that takes any option gets a fresh element for the new type.
    auto *item = new (storage) QStyleOptionViewItem;
    // This pointer is held until the comparison below, so a new element can't land at the same
    // address and look equal by chance.
    auto forItem = cachedElement(kAnyProbe, key, style.get(), item, nullptr);
    item->~QStyleOptionViewItem();
    button = new (storage) QStyleOptionButton;
    auto again = cachedElement(kAnyProbe, key, style.get(), button, nullptr);
    EXPECT_NE(again, forItem);
    EXPECT_EQ(again->elementType(again->option), QStringLiteral("Button"));
    button->~QStyleOptionButton();
}

TEST_F(ElementCacheTest, ElementOfAnotherClassOrStyleIsNotServed)
{
    QStyleOptionButton button;
    auto probe = cachedElement(kButtonProbe, 9, style.get(), &button, nullptr);
    auto other = cachedElement(kAnyProbe, 9, style.get(), &button, nullptr);
    EXPECT_NE(probe, other);
    // Key, element class and option match the previous request, so only the style's address can
    // tell the two apart.
    OstraStyle second;
    EXPECT_NE(cachedElement(kAnyProbe, 9, &second, &button, nullptr), other);
}

TEST_F(ElementCacheTest, ClearReleasesElementsNotInUse)
{
    QStyleOptionButton button;
    // The returned pointer is a temporary, which leaves the cache as sole owner; the next element
    // is also held by the test and so outlives clear().
    std::weak_ptr<AbstractElement> dropped = cachedElement(kButtonProbe, 1, style.get(), &button, nullptr);
    auto held = cachedElement(kButtonProbe, 2, style.get(), &button, nullptr);
    elementCache().clear();
    EXPECT_TRUE(dropped.expired());
    EXPECT_NE(held, nullptr);
    EXPECT_TRUE(held->valid);
    auto fresh = cachedElement(kButtonProbe, 2, style.get(), &button, nullptr);
    EXPECT_NE(fresh, held);
}

TEST_F(ElementCacheTest, DestroyingTheStyleEmptiesTheCache)
{
    QStyleOptionButton button;
    cachedElement(kButtonProbe, 1, style.get(), &button, nullptr);
    EXPECT_EQ(elementCache().size(), 1);
    // The style's destruction must empty the cache, since elements are created with a pointer to
    // their style. TearDown() then resets an already empty pointer.
    style.reset();
    EXPECT_EQ(elementCache().size(), 0);
}

TEST_F(ElementCacheTest, KeysSeparateRequestsOptionsAndWidgets)
{
    QStyleOptionButton a;
    QStyleOptionButton b;
    const quint64 base = cacheKey(RequestKind::Control, 1, &a, nullptr);
    EXPECT_EQ(base, cacheKey(RequestKind::Control, 1, &a, nullptr));
    EXPECT_NE(base, cacheKey(RequestKind::Primitive, 1, &a, nullptr));
    EXPECT_NE(base, cacheKey(RequestKind::Control, 2, &a, nullptr));
    EXPECT_NE(base, cacheKey(RequestKind::Control, 1, &b, nullptr));
    // The cast address is no real widget, so cacheKey() may use the pointer's value but must not
    // dereference it.
    EXPECT_NE(base, cacheKey(RequestKind::Control, 1, &a, reinterpret_cast<const QWidget *>(&b)));
    // Sizes 1x2 and 2x1 have the same sum and product, so the key has to depend on which number is
    // the width.
    EXPECT_NE(contentsCacheKey(0, QSize(1, 2), &a, nullptr), contentsCacheKey(0, QSize(2, 1), &a, nullptr));
}

} // namespace
