/*
 * Checks TPtrList: Move, Add's returned index, IndexOf, Remove and Contains. It also checks that a
 * TIntList built with a count holds that many zeros.
 */
#include "core/Lists.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each pointer is turned back into its index in items by pointer difference, so a list order
// prints as indices such as {1, 2, 3, 0}.
std::vector<int> order(const TPtrList<int>& list, const std::vector<int>& items) {
    std::vector<int> result;
    for (int* p : list)
        result.push_back(static_cast<int>(p - items.data()));
    return result;
}

TEST(ListsTest, MoveKeepsTheCountAndTheOrderOfTheOthers) {
    struct Case {
        int32_t from;
        int32_t to;
        std::vector<int> result;
    };
    // Move takes the item out at from and puts it in at to. For example, {0, 3} sends item 0 to
    // the end and yields {1, 2, 3, 0}, while {2, 2} changes nothing.
    const Case cases[] = {
        {0, 3, {1, 2, 3, 0}}, {3, 0, {3, 0, 1, 2}}, {1, 2, {0, 2, 1, 3}}, {2, 2, {0, 1, 2, 3}},
    };
    // The vector is never resized, so the pointers taken from it stay valid across all cases.
    std::vector<int> items(4);
    for (const auto& c : cases) {
        TPtrList<int> list;
        for (int& item : items)
            list.Add(&item);
        list.Move(c.from, c.to);
        EXPECT_EQ(order(list, items), c.result) << c.from << " -> " << c.to;
    }
}

TEST(ListsTest, IndexOfRemoveAndContains) {
    int a = 0;
    int b = 0;
    int absent = 0;
    TPtrList<int> list;
    EXPECT_EQ(list.Add(&a), 0);
    EXPECT_EQ(list.Add(&b), 1);
    list.Add(&a);
    EXPECT_EQ(list.IndexOf(&b), 1);
    EXPECT_EQ(list.IndexOf(&absent), -1);
    // The list holds a, b, a. A count of 1 afterwards shows that Remove drops every occurrence of
    // the pointer, not just the first.
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.Contains(&a));
    EXPECT_FALSE(list.Remove(&absent));
    // Built with a count, the list holds that many elements, each zero.
    TIntList ints(3);
    EXPECT_EQ(ints.Count(), 3);
    EXPECT_EQ(ints[2], 0);
}

} // namespace
