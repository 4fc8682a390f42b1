// Tree nodes over a Qt tree widget: where Add and AddChild put a node, and the tree's order of all nodes.
#include "platform/ui/controls/tree_nodes.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

TEST(TreeNodesTest, NodesGoAfterTheirSiblingsAndUnderTheirParents)
{
    QTreeWidget widget;
    TTreeNodes nodes(widget);
    int data = 0;
    TTreeNode* a = nodes.Add(nullptr, "a");
    TTreeNode* a1 = nodes.AddChildObject(a, "a1", &data);
    TTreeNode* b = nodes.Add(a1, "b"); // a sibling of a1: under a, after it
    TTreeNode* c = nodes.Add(a, "c");  // a sibling of a: top-level, after it
    TTreeNode* b1 = nodes.AddChild(b, "b1");
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(b1->GetLevel(), 2);
    EXPECT_EQ(a1->GetData(), &data);

    // Each node before its children, the children before the next sibling.
    const std::vector<TTreeNode*> order = {a, a1, b, b1, c};
    ASSERT_EQ(nodes.GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(nodes.GetItem(i), order[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(nodes.GetItem(5), nullptr);
    EXPECT_EQ(nodes.GetItem(-1), nullptr);
    EXPECT_EQ(a->GetItem(2), nullptr);

    ASSERT_EQ(widget.topLevelItemCount(), 2);
    EXPECT_EQ(widget.topLevelItem(1)->text(0).toStdString(), "c");
    ASSERT_EQ(widget.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(widget.topLevelItem(0)->child(1)->child(0)->text(0).toStdString(), "b1");
    EXPECT_EQ(b1->WidgetItem(), widget.topLevelItem(0)->child(1)->child(0));
}

TEST(TreeNodesTest, DeleteTakesTheNodeWithItsChildren)
{
    QTreeWidget widget;
    TTreeNodes nodes(widget);
    TTreeNode* a = nodes.Add(nullptr, "a");
    TTreeNode* a1 = nodes.AddChild(a, "a1");
    nodes.AddChild(a1, "a11");
    TTreeNode* a2 = nodes.AddChild(a, "a2");
    TTreeNode* b = nodes.Add(nullptr, "b");
    nodes.Delete(a1);
    ASSERT_EQ(nodes.GetCount(), 3);
    EXPECT_EQ(nodes.GetItem(1), a2);
    EXPECT_EQ(a->GetItem(0), a2);
    ASSERT_EQ(widget.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(widget.topLevelItem(0)->child(0)->text(0).toStdString(), "a2");
    nodes.Delete(a);
    ASSERT_EQ(nodes.GetCount(), 1);
    EXPECT_EQ(nodes.GetFirstNode(), b);
    ASSERT_EQ(widget.topLevelItemCount(), 1);
    EXPECT_EQ(widget.topLevelItem(0)->text(0).toStdString(), "b");
}

TEST(TreeNodesTest, LifetimeEndsWithTheNodes)
{
    QTreeWidget widget;
    std::weak_ptr<const void> lifetime;
    {
        TTreeNodes nodes(widget);
        lifetime = nodes.Lifetime();
        EXPECT_FALSE(lifetime.expired());
    }
    EXPECT_TRUE(lifetime.expired());
}

} // namespace
