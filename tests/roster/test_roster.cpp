// Roster: reserve pool, add, find, remove, growth, dump and the manager's clean-up loop.

#include <spryte/roster/DLinkMan.h>
#include <spryte/roster/ManBase.h>
#include "debug_capture.h"
#include <spryte/winapi/kernel32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace Veko;

struct Counters
{
    int created = 0;
    int destroyed = 0;
    int objectsDeleted = 0;
};

// A node owning one int, as the engine's nodes own one resource.
class IntNode : public DLink
{
public:
    explicit IntNode(Counters& c) : counters(c) { ++counters.created; }
    ~IntNode() override
    {
        Wash();
        ++counters.destroyed;
    }

    void Set(int v) { pValue = new int(v); }
    int* GetValue() const { return pValue; }

    void Wash() override
    {
        if (pValue)
            ++counters.objectsDeleted;
        delete pValue;
        pValue = nullptr;
    }
    char* GetName() override { return nullptr; }
    bool Compare(DLink* pTarget) override
    {
        return *pValue == *static_cast<IntNode*>(pTarget)->pValue;
    }
    void Dump() override
    {
        std::string line = "      IntNode " + (pValue ? std::to_string(*pValue) : "null") + "\n";
        OutputDebugStringA(line.c_str());
        DLink::Dump();
    }

private:
    Counters& counters;
    int* pValue = nullptr;
};

// A manager in the engine's shape: two containers handed to the base, the first fill done by
// the derived constructor, nodes deleted with the iterator loop before the base goes.
class IntMan : public ManBase
{
public:
    IntMan(Counters& c, int reserve, int grow)
        : ManBase(new DLinkMan(), new DLinkMan(), reserve, grow), counters(c), key(c)
    {
        proFillReservedPool(reserve);
        key.Set(0);
    }
    ~IntMan() override
    {
        DeleteAll(baseGetActiveIterator());
        DeleteAll(baseGetReserveIterator());
    }

    IntNode* Add(int v)
    {
        auto* node = static_cast<IntNode*>(baseAddToFront());
        node->Set(v);
        return node;
    }
    IntNode* Find(int v)
    {
        *key.GetValue() = v;
        return static_cast<IntNode*>(baseFind(&key));
    }
    void Remove(IntNode* node) { baseRemove(node); }
    void Dump() { baseDump(); }

    std::vector<DLink*> Active() { return Collect(baseGetActiveIterator()); }
    std::vector<DLink*> Reserve() { return Collect(baseGetReserveIterator()); }
    std::vector<int> ActiveValues()
    {
        std::vector<int> values;
        for (DLink* n : Active())
            values.push_back(*static_cast<IntNode*>(n)->GetValue());
        return values;
    }

    int ActiveCount() const { return baseGetActiveCount(); }
    int ReserveCount() const { return baseGetReserveCount(); }
    int TotalCount() const { return baseGetTotalCount(); }

protected:
    DLink* derivedCreateNode() override { return new IntNode(counters); }

private:
    static std::vector<DLink*> Collect(Iterator* it)
    {
        std::vector<DLink*> nodes;
        for (it->First(); !it->IsDone(); it->Next())
            nodes.push_back(it->Curr());
        return nodes;
    }
    static void DeleteAll(Iterator* it)
    {
        it->First();
        while (!it->IsDone())
        {
            DLink* node = it->Curr();
            it->Next();
            delete node;
        }
    }

    Counters& counters;
    IntNode key;
};

TEST(Roster, ConstructorFillsReserveThroughDerivedCreateNode)
{
    Counters c;
    {
        IntMan man(c, 3, 2);
        EXPECT_EQ(c.created, 4); // three reserve nodes and the key
        EXPECT_EQ(man.Reserve().size(), 3u);
        EXPECT_TRUE(man.Active().empty());
        EXPECT_EQ(man.TotalCount(), 3);
    }
    EXPECT_EQ(c.destroyed, c.created);
}

TEST(Roster, AddTakesReserveNodesAndPutsThemInFront)
{
    Counters c;
    IntMan man(c, 2, 1);
    const std::vector<DLink*> reserve = man.Reserve();
    IntNode* a = man.Add(1);
    IntNode* b = man.Add(2);
    EXPECT_EQ(c.created, 3); // no growth while the reserve lasted
    EXPECT_NE(std::find(reserve.begin(), reserve.end(), a), reserve.end());
    EXPECT_NE(std::find(reserve.begin(), reserve.end(), b), reserve.end());
    EXPECT_EQ(man.ActiveValues(), (std::vector<int>{2, 1}));
    EXPECT_TRUE(man.Reserve().empty());
}

TEST(Roster, EmptyReserveGrowsByTheGrowCount)
{
    struct Case
    {
        int reserve, grow, adds;
        int expectTotal, expectReserve;
    };
    const Case cases[] = {
        {0, 1, 1, 1, 0},                  // the engine's counts: one node per addition
        {0, 1, 4, 4, 0}, {1, 3, 2, 4, 2}, // first refill adds three, one of them used
        {2, 3, 6, 8, 2}, {0, 0, 2, 2, 0}, // a grow count of 0 still grows (by one)
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "reserve " << k.reserve << " grow " << k.grow << " adds " << k.adds);
        Counters c;
        IntMan man(c, k.reserve, k.grow);
        for (int i = 0; i < k.adds; ++i)
            ASSERT_NE(man.Add(i), nullptr);
        EXPECT_EQ(man.TotalCount(), k.expectTotal);
        EXPECT_EQ(c.created - 1, k.expectTotal);
        EXPECT_EQ(static_cast<int>(man.Reserve().size()), k.expectReserve);
        EXPECT_EQ(man.ReserveCount(), k.expectReserve);
        EXPECT_EQ(man.ActiveCount(), k.adds);
    }
}

TEST(Roster, FindVisitsActiveListFrontToBack)
{
    Counters c;
    IntMan man(c, 0, 1);
    IntNode* older = man.Add(7);
    man.Add(8);
    IntNode* newer = man.Add(7); // same value, now in front of the first 7
    EXPECT_EQ(man.Find(7), newer);
    EXPECT_NE(man.Find(7), older);
    EXPECT_EQ(*man.Find(8)->GetValue(), 8);
    EXPECT_EQ(man.Find(9), nullptr);
}

TEST(Roster, FindInEmptyManagerIsNull)
{
    Counters c;
    IntMan man(c, 2, 1);
    EXPECT_EQ(man.Find(0), nullptr); // the key holds 0, but the key is never in the list
}

TEST(Roster, RemoveWashesAndReturnsTheNodeToTheReserve)
{
    Counters c;
    IntMan man(c, 0, 1);
    man.Add(1);
    IntNode* middle = man.Add(2);
    man.Add(3);
    man.Remove(middle);
    EXPECT_EQ(middle->GetValue(), nullptr);
    EXPECT_EQ(c.objectsDeleted, 1);
    EXPECT_EQ(man.ActiveValues(), (std::vector<int>{3, 1}));
    EXPECT_EQ(man.Find(2), nullptr);
    ASSERT_EQ(man.Reserve().size(), 1u);
    EXPECT_EQ(man.Reserve().front(), middle);

    // The washed node is reused before any new node is made.
    const int created = c.created;
    EXPECT_EQ(man.Add(4), middle);
    EXPECT_EQ(c.created, created);
    EXPECT_EQ(man.ActiveValues(), (std::vector<int>{4, 3, 1}));
}

TEST(Roster, RemoveFrontAndBackKeepListLinked)
{
    Counters c;
    IntMan man(c, 0, 1);
    IntNode* first = man.Add(1);
    man.Add(2);
    IntNode* last = man.Add(3);
    man.Remove(last);  // the head
    man.Remove(first); // the tail
    EXPECT_EQ(man.ActiveValues(), (std::vector<int>{2}));
    IntNode* only = man.Find(2);
    man.Remove(only);
    EXPECT_TRUE(man.Active().empty());
    EXPECT_EQ(man.Reserve().size(), 3u);
    EXPECT_EQ(man.Find(2), nullptr);
}

TEST(Roster, DestructionDeletesEveryNodeAndObject)
{
    Counters c;
    {
        IntMan man(c, 2, 2);
        for (int i = 0; i < 5; ++i)
            man.Add(i);
        man.Remove(man.Find(3));
    }
    EXPECT_EQ(c.destroyed, c.created);
    EXPECT_EQ(c.objectsDeleted, 6); // five added and the key's
}

TEST(Roster, DumpPrintsBothListsThroughEachNode)
{
    Counters c;
    IntMan man(c, 0, 1);
    man.Add(10);
    IntNode* removed = man.Add(20);
    man.Add(30);
    man.Remove(removed);

    testsupport::DebugCapture capture;
    man.Dump();
    const std::string out = capture.text();

    const auto active = out.find("Active List");
    const auto reserve = out.find("Reserve List");
    ASSERT_NE(active, std::string::npos);
    ASSERT_NE(reserve, std::string::npos);
    ASSERT_LT(active, reserve);
    // Active nodes front to back, the washed one in the reserve.
    const auto n30 = out.find("IntNode 30\n");
    const auto n10 = out.find("IntNode 10\n");
    const auto nNull = out.find("IntNode null\n");
    EXPECT_LT(active, n30);
    EXPECT_LT(n30, n10);
    EXPECT_LT(n10, reserve);
    EXPECT_LT(reserve, nNull);
    EXPECT_EQ(out.find("IntNode 20"), std::string::npos);
    // Every node's own lines are followed by the base node's line.
    char self[64];
    std::snprintf(self, sizeof self, "DLink(%p)", static_cast<void*>(removed));
    EXPECT_GT(out.find(self), nNull);
    EXPECT_NE(out.find("active: 2  reserve: 1"), std::string::npos);
}

} // namespace
