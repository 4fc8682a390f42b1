/*
 * Builds a tree twice in step: nodes that callers hold, and Qt items that show them. Adding
 * creates the item first, then the node that points to it, and links both under the same parent.
 * FNodes owns every node in order of creation, while FTopLevel and each FChildren hold plain
 * pointers in display order, so lookup by index walks those lists.
 */
#include "platform/ui/controls/tree_nodes.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

TTreeNode::TTreeNode(TTreeNode* Parent, std::string Text, void* Data, QTreeWidgetItem* WidgetItem)
    : FParent(Parent), FText(std::move(Text)), FData(Data), FWidgetItem(WidgetItem)
{
}

TTreeNode* TTreeNode::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= GetCount())
        return nullptr;
    return FChildren[static_cast<size_t>(Index)];
}

int32_t TTreeNode::GetLevel() const
{
    int32_t level = 0;
    for (const TTreeNode* p = FParent; p != nullptr; p = p->FParent)
        ++level;
    return level;
}

TTreeNodes::TTreeNodes(QTreeWidget& Widget) : FWidget(Widget) {}

TTreeNodes::~TTreeNodes() = default;

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& Text, void* Data)
{
    return AddChildObject(Sibling != nullptr ? Sibling->GetParent() : nullptr, Text, Data);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& Text, void* Data)
{
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(Text)});
    if (Parent != nullptr)
        Parent->FWidgetItem->addChild(item);
    else
        FWidget.addTopLevelItem(item);
    // The node's constructor is private to this friend class, which std::make_unique could not
    // call.
    FNodes.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(Parent, Text, Data, item)));
    TTreeNode* node = FNodes.back().get();
    (Parent != nullptr ? Parent->FChildren : FTopLevel).push_back(node);
    return node;
}

TTreeNode* TTreeNodes::NodeInOrder(const std::vector<TTreeNode*>& Nodes, int32_t& Index)
{
    for (TTreeNode* node : Nodes) {
        if (Index == 0)
            return node;
        // Passing a node uses up one index. With A holding B, then C, index 2 drops to 1 at A and
        // 0 at B, so C is returned.
        --Index;
        if (TTreeNode* found = NodeInOrder(node->FChildren, Index))
            return found;
    }
    return nullptr;
}

TTreeNode* TTreeNodes::GetItem(int32_t Index) const
{
    if (Index < 0 || Index >= GetCount())
        return nullptr;
    return NodeInOrder(FTopLevel, Index);
}

void TTreeNodes::Delete(TTreeNode* Node)
{
    if (Node == nullptr)
        return;
    std::vector<TTreeNode*>& siblings = Node->FParent != nullptr ? Node->FParent->FChildren : FTopLevel;
    // Unlinked while Node is still alive, since finding the list reads its parent.
    std::erase(siblings, Node);
    // Deleting the widget's item deletes the items of the children with it.
    delete Node->FWidgetItem;
    Forget(Node);
}

void TTreeNodes::Forget(TTreeNode* Node)
{
    // Children go first, because erasing Node's owner destroys the FChildren list being walked.
    for (TTreeNode* child : Node->FChildren)
        Forget(child);
    std::erase_if(FNodes, [Node](const std::unique_ptr<TTreeNode>& Owned) { return Owned.get() == Node; });
}

void TTreeNodes::Clear()
{
    FWidget.clear();
    FTopLevel.clear();
    FNodes.clear();
}
