// What the four resource pools share: look-up by name, front-to-back order, the counts of the
// first Create, ownership of every object, behaviour without an instance, and the node dumps.

#include "manager_kinds.h"

#include "debug_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace managers_test;

// Runs one set of typed tests against the mesh, shader, texture and camera pools, reaching each
// through its Kind struct so that no test body names a concrete manager. The managers are used
// through static calls, so a test that needs a pool creates it, and the inherited TearDown
// destroys the pools with whatever objects they still hold. A counted object raises the fixture's
// deaths when it is deleted, which is how ownership is checked. What a pool holds is read back
// through Find or through the captured text of Dump.
template <typename Kind>
class ManagerTest : public DeviceTest
{
};

using Kinds = ::testing::Types<MeshKind, ShaderKind, TextureKind, CameraKind>;
// Each test below runs once per listed kind. The fixture is a dependent base there, which is why
// its members are reached through this->.
TYPED_TEST_SUITE(ManagerTest, Kinds);

TYPED_TEST(ManagerTest, FindGivesTheNodeAddedUnderTheNameAndNullForOtherNames)
{
    using K = TypeParam;
    // No reserve nodes at first and growth by one, so the first Add already has to make a node.
    K::Man::Create(0, 1);
    EXPECT_EQ(K::Man::Find(K::names[0]), nullptr);

    typename K::Object* first = K::Make(K::names[0], this->deaths);
    typename K::Object* second = K::Make(K::names[1], this->deaths);
    typename K::Node* firstNode = K::Add(K::names[0], first);
    typename K::Node* secondNode = K::Add(K::names[1], second);
    ASSERT_NE(firstNode, nullptr);
    ASSERT_NE(secondNode, nullptr);
    EXPECT_EQ(K::Held(firstNode), first);
    // Except for shaders, the objects were made under another name, so these checks show that Add
    // renames the object and not just its node.
    EXPECT_EQ(K::NameOf(first), K::names[0]);
    EXPECT_EQ(K::NameOf(second), K::names[1]);

    EXPECT_EQ(K::Man::Find(K::names[0]), firstNode);
    EXPECT_EQ(K::Man::Find(K::names[1]), secondNode);
    EXPECT_EQ(K::Man::Find(K::names[2]), nullptr);
    EXPECT_EQ(this->deaths, 0);
}

TYPED_TEST(ManagerTest, RemoveDeletesTheObjectAndFindIsNullAgain)
{
    using K = TypeParam;
    K::Man::Create(0, 1);
    typename K::Node* node = K::Add(K::names[0], K::Make(K::names[0], this->deaths));
    K::Add(K::names[1], K::Make(K::names[1], this->deaths));

    // The pool keeps the washed node, so its address can still be compared with the node handed
    // out by the next Add.
    K::Man::Remove(node);
    EXPECT_EQ(this->deaths, 1);
    EXPECT_EQ(K::Man::Find(K::names[0]), nullptr);
    EXPECT_NE(K::Man::Find(K::names[1]), nullptr);

    // The washed node comes back from the reserve for the next object.
    typename K::Object* again = K::Make(K::names[0], this->deaths);
    typename K::Node* reused = K::Add(K::names[0], again);
    EXPECT_EQ(reused, node);
    EXPECT_EQ(K::Man::Find(K::names[0]), reused);
    EXPECT_EQ(K::Held(reused), again);

    K::Man::Remove(nullptr); // nothing to remove
    EXPECT_EQ(this->deaths, 1);
}

TYPED_TEST(ManagerTest, ActiveListRunsFromTheLastAddedToTheFirst)
{
    using K = TypeParam;
    K::Man::Create(0, 1);
    for (auto name : K::names)
        K::Add(name, K::Make(name, this->deaths));

    // Started after the additions, so that the text holds the output of Dump alone.
    testsupport::DebugCapture capture;
    K::Man::Dump();
    // Added in the order 0, 1, 2 and expected as 2, 1, 0, because a new node goes to the front.
    const std::vector<std::string> expected = {K::Text(K::names[2]), K::Text(K::names[1]),
                                               K::Text(K::names[0])};
    EXPECT_EQ(ActiveNames(capture.text()), expected);
}

TYPED_TEST(ManagerTest, SecondCreateKeepsTheFirstManagerAndItsCounts)
{
    using K = TypeParam;
    K::Man::Create(3, 2);
    typename K::Node* node = K::Add(K::names[0], K::Make(K::names[0], this->deaths));
    // Has to be ignored: a replaced manager would fail the Find below, and changed counts would
    // show up in the growth figures.
    K::Man::Create(7, 5);
    EXPECT_EQ(K::Man::Find(K::names[0]), node);

    // Three reserve nodes, then growth by two: four additions make five nodes, not eight.
    for (int i = 0; i < 3; ++i)
        K::Add(K::names[1], K::Make(K::names[1], this->deaths));
    testsupport::DebugCapture capture;
    K::Man::Dump();
    // One node from before plus three from the loop are 4 active. The first three use up the
    // reserve, the fourth causes growth by 2, so the total is 3 + 2 = 5 with 1 left over.
    EXPECT_NE(capture.text().find("grow: 2  total: 5  active: 4  reserve: 1"), std::string::npos)
        << capture.text();
    EXPECT_EQ(this->deaths, 0);
}

TYPED_TEST(ManagerTest, DestroyDeletesEveryObjectOnceAndLeavesNoManager)
{
    using K = TypeParam;
    K::Man::Create(2, 1);
    typename K::Node* removed = K::Add(K::names[0], K::Make(K::names[0], this->deaths));
    K::Add(K::names[1], K::Make(K::names[1], this->deaths));
    K::Add(K::names[2], K::Make(K::names[2], this->deaths));
    K::Man::Remove(removed);
    ASSERT_EQ(this->deaths, 1);

    K::Man::Destroy();
    // The count goes from 1 to 3 for the two objects left; 4 would mean that the removed one was
    // deleted again.
    EXPECT_EQ(this->deaths, 3);
    EXPECT_EQ(K::Man::Find(K::names[1]), nullptr);

    // A new manager starts empty.
    K::Man::Create(0, 1);
    EXPECT_EQ(K::Man::Find(K::names[1]), nullptr);
}

TYPED_TEST(ManagerTest, WithoutManagerNothingHappensAndAddLeavesTheObjectToItsCaller)
{
    using K = TypeParam;
    // Destroy must accept a missing manager, since TearDown destroys all four pools whichever one
    // a test has created.
    K::Man::Destroy();
    K::Man::Destroy();

    typename K::Object* object = K::Make(K::names[0], this->deaths);
    testsupport::DebugCapture capture;
    EXPECT_EQ(K::Add(K::names[0], object), nullptr);
    EXPECT_EQ(K::Man::Find(K::names[0]), nullptr);
    K::Man::Remove(nullptr);
    K::Man::Dump();
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(this->deaths, 0);
    // Add returned null, so the object still belongs to the test. The count moving from 0 to 1
    // only here shows that no earlier call deleted it.
    delete object;
    EXPECT_EQ(this->deaths, 1);
}

TYPED_TEST(ManagerTest, AddOfNoObjectAddsNothing)
{
    using K = TypeParam;
    K::Man::Create(0, 1);
    EXPECT_EQ(K::Add(K::names[0], nullptr), nullptr);
    testsupport::DebugCapture capture;
    K::Man::Dump();
    EXPECT_EQ(ActiveNames(capture.text()), std::vector<std::string>{});
    // ActiveNames also gives an empty list when the headings are missing from the dump, so the
    // printed count is checked as well.
    EXPECT_NE(capture.text().find("active: 0"), std::string::npos) << capture.text();
}

TYPED_TEST(ManagerTest, NodeWithoutObjectHasNoNameAndDumpsNull)
{
    using K = TypeParam;
    typename K::Node node;
    EXPECT_EQ(node.GetName(), nullptr);

    testsupport::DebugCapture capture;
    node.Dump();
    const std::vector<std::string>& lines = capture.messages();
    // Node line, name line and link line; the object line is left out when there is no object.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Format(K::nodeLine, &node));
    EXPECT_EQ(lines[1], "      Name: null \n");
    // A search from the back limited to position 0 matches a prefix only, so the link addresses
    // that follow are not compared.
    EXPECT_EQ(lines[2].rfind(Format("      DLink(%p)", &node), 0), 0u) << lines[2];
}

TYPED_TEST(ManagerTest, NodeWithObjectDumpsItsAddressAndNameThenItsLinks)
{
    using K = TypeParam;
    K::Man::Create(0, 1);
    typename K::Object* object = K::Make(K::names[1], this->deaths);
    typename K::Node* node = K::Add(K::names[1], object);

    testsupport::DebugCapture capture;
    node->Dump();
    const std::vector<std::string>& lines = capture.messages();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Format(K::nodeLine, node));
    EXPECT_EQ(lines[1], Format(K::objectLine, object));
    EXPECT_EQ(lines[2], std::string("      Name: ") + K::Text(K::names[1]) + " \n");
    EXPECT_EQ(lines[3].rfind(Format("      DLink(%p)", node), 0), 0u) << lines[3];
}

TYPED_TEST(ManagerTest, NodeNameIsTheObjectTextInTheBufferOfItsKind)
{
    using K = TypeParam;
    K::Man::Create(0, 1);
    typename K::Object* object = K::Make(K::names[0], this->deaths);
    typename K::Node* node = K::Add(K::names[0], object);

    char* text = node->GetName();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, K::Text(K::names[0]));
    // Compares addresses, not characters: equal for mesh, shader and camera nodes, different for
    // texture nodes, whose text lies apart from the object's.
    EXPECT_EQ(text == K::ObjectName(object), K::nodeNameIsObjectBuffer);
}

} // namespace
