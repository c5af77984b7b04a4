/*
 * Checks a list of untyped pointers: adding, inserting, extracting, removing, resizing and the
 * errors for bad indexes. A derived list logs each notification, so one string compared at the end
 * proves the whole sequence. Null entries take up slots and can be found, but cause no
 * notification.
 */
#include "VelaMemo/toolkit/rtl/Lists.h"

#include <gtest/gtest.h>

#include <string>

using namespace tk;

namespace {

// Records what the list reports about its pointers.
struct LoggingList : TList {
    std::string log;
    void Notify(void* p, TListNotification action) override {
        // Indexed by the action's numeric value, so the signs must follow the order of the enum.
        static const char* names[] = {"+", "x", "-"};
        log += names[int(action)] + std::to_string(*static_cast<int*>(p)) + " ";
    }
};

} // namespace

TEST(List, KeepsNullSlotsAndNotifiesOnlyRealPointers) {
    int a = 1, b = 2, c = 3;
    LoggingList l;
    EXPECT_EQ(l.Add(&a), 0);
    EXPECT_EQ(l.Add(nullptr), 1);
    l.Insert(0, &b);
    l.Insert(3, &c); // inserting at Count appends
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l[2], nullptr);
    EXPECT_EQ(l.IndexOf(nullptr), 2);
    EXPECT_EQ(l.IndexOf(&c), 3);
    // The list is now b, a, null, c. Extracting reports x where removing reports a minus.
    EXPECT_EQ(l.Extract(&a), &a);
    EXPECT_EQ(l.Extract(&a), nullptr);
    EXPECT_EQ(l.Remove(&c), 2);
    EXPECT_EQ(l.Remove(&c), -1);
    l.SetCount(4); // new slots are null
    EXPECT_EQ(l.Items(3), nullptr);
    l.Pack();
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(l.First(), &b);
    l.Clear();
    EXPECT_EQ(l.log, "+1 +2 +3 x1 -3 -2 ");
}

TEST(List, BadIndexesRaiseRangeError) {
    TList l;
    l.Add(nullptr);
    for (int i : {-1, 1}) {
        EXPECT_THROW(l.Items(i), ERangeError);
        EXPECT_THROW(l.SetItems(i, nullptr), ERangeError);
        EXPECT_THROW(l.Delete(i), ERangeError);
    }
    // With one entry, 1 would still append; 2 would leave a gap.
    EXPECT_THROW(l.Insert(2, nullptr), ERangeError);
    EXPECT_THROW(l.SetCapacity(0), ERangeError);
    try {
        l.Delete(5);
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds");
    }
    l.SetCapacity(10);
    EXPECT_GE(l.Capacity(), 10);
}
