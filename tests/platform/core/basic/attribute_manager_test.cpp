/*
 * Exercises AttributeManager, which keeps named, typed per-element attributes at one shared
 * element count and hands them out as shared pointers. The tests cover lookup and creation by name
 * and type, deletion, resizing, masked deletion and permutation of elements, deep copy, concurrent
 * creation, and one attribute passed between two managers.
 */
#include "platform/core/basic/attribute_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "platform/core/basic/open_ostra_exception.h"

namespace ostra {
namespace {

TEST(AttributeManagerTest, FindOrCreateReturnsTheExistingAttribute) {
    AttributeManager manager;
    manager.resize(3);
    auto created = manager.find_or_create_attribute<VariableAttribute, double>("weight", 1.5);
    created->set_value(2, 4.);
    // The existing attribute is found, so this default of 9 is ignored and the first default of
    // 1.5 stays.
    auto found = manager.find_or_create_attribute<VariableAttribute, double>("weight", 9.);
    EXPECT_EQ(found, created);
    EXPECT_EQ(found->default_value(), 1.5);
    EXPECT_EQ(found->value(0), 1.5);
    EXPECT_EQ(found->value(2), 4.);
    EXPECT_EQ((manager.find_attribute<VariableAttribute, double>("weight")), created);
}

TEST(AttributeManagerTest, NameTakenByAnotherTypeThrows) {
    AttributeManager manager;
    manager.find_or_create_attribute<VariableAttribute, double>("weight", 0.);
    try {
        manager.find_or_create_attribute<VariableAttribute, int>("weight", 0);
        FAIL() << "type clash accepted";
    } catch (const OpenOstraException& error) {
        EXPECT_NE(std::string{error.what()}.find("\"weight\" already exists with another type"),
                  std::string::npos)
            << error.what();
    }
    // find_attribute never creates: a wrong type or an unknown name throws, whereas
    // find_attribute_base returns nullptr for a missing name.
    EXPECT_THROW((manager.find_attribute<VariableAttribute, float>("weight")), OpenOstraException);
    EXPECT_THROW((manager.find_attribute<VariableAttribute, double>("missing")), OpenOstraException);
}

TEST(AttributeManagerTest, NamesExistenceAndDeletion) {
    AttributeManager manager;
    auto kept = manager.find_or_create_attribute<VariableAttribute, int>("b", 0);
    manager.find_or_create_attribute<VariableAttribute, int>("a", 0);
    // Names come back sorted, not in creation order, since "b" was created first.
    EXPECT_EQ(manager.attribute_names(), (std::vector<std::string>{"a", "b"}));
    manager.delete_attribute("b");
    // Deleting a name that is not present does nothing.
    manager.delete_attribute("absent");
    EXPECT_FALSE(manager.attribute_exists("b"));
    EXPECT_TRUE(manager.attribute_exists("a"));
    // The resize reaches only registered attributes, so the deleted "b" keeps its earlier size of
    // zero.
    manager.resize(4);
    // A caller's handle outlives the deletion but no longer follows the elements.
    EXPECT_EQ(kept->nb_elements(), 0u);
}

TEST(AttributeManagerTest, ElementsFollowResizeDeletionAndPermutation) {
    AttributeManager manager;
    auto values = manager.find_or_create_attribute<VariableAttribute, int>("id", -1);
    auto flags = manager.find_or_create_attribute<VariableAttribute, bool>("flag", false);
    manager.resize(5);
    for (index_t i = 0; i < 5; ++i) {
        values->set_value(i, static_cast<int>(i));
        flags->set_value(i, i % 2 == 1);
    }
    // A true mask entry deletes that element: of values 0 to 4, elements 1 and 3 go and 0, 2, 4
    // close up in order.
    manager.delete_elements({false, true, false, true, false});
    ASSERT_EQ(manager.nb_elements(), 3u);
    EXPECT_EQ(values->value(0), 0);
    EXPECT_EQ(values->value(1), 2);
    EXPECT_EQ(values->value(2), 4);
    EXPECT_FALSE(flags->value(1));

    // Old element i moves to position permutation[i]: old 0 (value 0) goes to 2, old 1 (value 2)
    // to 0, old 2 (value 4) to 1.
    manager.permute({2, 0, 1});
    EXPECT_EQ(values->value(0), 2);
    EXPECT_EQ(values->value(1), 4);
    EXPECT_EQ(values->value(2), 0);

    manager.resize(4);
    EXPECT_EQ(values->value(3), -1);
    // A mask shorter than the element count and a permutation repeating an index are both refused.
    EXPECT_THROW(manager.delete_elements({true}), OpenOstraException);
    EXPECT_THROW(manager.permute({0, 0, 1, 2}), OpenOstraException);
}

TEST(AttributeManagerTest, CopyIsDeep) {
    AttributeManager from;
    from.resize(2);
    auto source = from.find_or_create_attribute<VariableAttribute, std::array<double, 2>>(
        "pair", std::array<double, 2>{1., 2.});
    AttributeManager to;
    to.copy(from);
    auto copied = to.find_attribute<VariableAttribute, std::array<double, 2>>("pair");
    // Changing the source after the copy leaves the copied value at 1.
    source->modify_value(0, [](std::array<double, 2>& value) { value[0] = 7.; });
    EXPECT_EQ(copied->value(0)[0], 1.);
    EXPECT_EQ(to.nb_elements(), 2u);
}

TEST(AttributeManagerTest, ConcurrentCreationYieldsOneAttribute) {
    AttributeManager manager;
    manager.resize(1000);
    std::vector<std::shared_ptr<VariableAttribute<bool>>> seen(8);
    std::vector<std::thread> threads;
    for (index_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&manager, &seen, t] {
            // Eight threads race to create "mark" and must all get the same pointer; thread t
            // writes elements t, t + 8, and so on, so no element is written twice.
            seen[t] = manager.find_or_create_attribute<VariableAttribute, bool>("mark", false);
            // Distinct elements written from several threads.
            for (index_t i = t; i < 1000; i += 8) seen[t]->set_value(i, true);
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& attribute : seen) EXPECT_EQ(attribute, seen[0]);
    for (index_t i = 0; i < 1000; ++i) EXPECT_TRUE(seen[0]->value(i));
}

TEST(AttributeManagerTest, RegisteredAttributeMovesToAnotherManagerAndFollowsIt) {
    AttributeManager from;
    from.resize(3);
    from.find_or_create_attribute<VariableAttribute, int>("label", 0)->set_value(2, 7);
    AttributeManager to;
    to.resize(3);
    // Both managers share one attribute object, so it outlives its deletion from the first and
    // follows the second's element deletion: the 7 at index 2 moves to index 1.
    to.register_attribute("label", from.find_attribute_base("label"));
    from.delete_attribute("label");
    to.delete_elements({true, false, false});
    const auto label = to.find_attribute<VariableAttribute, int>("label");
    EXPECT_EQ(label->nb_elements(), 2u);
    EXPECT_EQ(label->value(1), 7);
    EXPECT_THROW(to.register_attribute("label", label), OpenOstraException);
    EXPECT_EQ(from.find_attribute_base("label"), nullptr);
}

}  // namespace
}  // namespace ostra
