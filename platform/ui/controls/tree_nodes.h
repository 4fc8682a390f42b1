// The nodes of a tree view, as the class library hands them to code that fills a tree: nodes with a text and a
// data pointer, added after their siblings or under a parent, shown by a Qt tree widget.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TTreeNodes;

class TTreeNode
{
public:
    const std::string& GetText() const { return FText; }
    void* GetData() const { return FData; }
    TTreeNode* GetParent() const { return FParent; }
    int32_t GetCount() const { return static_cast<int32_t>(FChildren.size()); }
    // Child Index, or nullptr outside 0 to GetCount() - 1.
    TTreeNode* GetItem(int32_t Index) const;
    // 0 for a top-level node.
    int32_t GetLevel() const;
    QTreeWidgetItem* WidgetItem() const { return FWidgetItem; }

private:
    friend class TTreeNodes;
    TTreeNode(TTreeNode* Parent, std::string Text, void* Data, QTreeWidgetItem* WidgetItem);

    TTreeNode* FParent;
    std::string FText;
    void* FData;
    QTreeWidgetItem* FWidgetItem;
    std::vector<TTreeNode*> FChildren;
};

// Owns the nodes; the widget owns the items that show them. The widget must outlive the nodes' use, and its items
// are changed through the nodes only.
class TTreeNodes
{
public:
    explicit TTreeNodes(QTreeWidget& Widget);
    ~TTreeNodes();
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    // A node after the last sibling of Sibling (a top-level node after the last one when Sibling is nullptr).
    TTreeNode* Add(TTreeNode* Sibling, const std::string& Text) { return AddObject(Sibling, Text, nullptr); }
    TTreeNode* AddObject(TTreeNode* Sibling, const std::string& Text, void* Data);
    // A node after the last child of Parent (a top-level node when Parent is nullptr).
    TTreeNode* AddChild(TTreeNode* Parent, const std::string& Text) { return AddChildObject(Parent, Text, nullptr); }
    TTreeNode* AddChildObject(TTreeNode* Parent, const std::string& Text, void* Data);
    // Removes Node with all its children, from the nodes and from the widget.
    void Delete(TTreeNode* Node);

    // Every node, top-level or not.
    int32_t GetCount() const { return static_cast<int32_t>(FNodes.size()); }
    // Node Index in the tree's order (each node before its children, children before the next sibling); nullptr
    // outside 0 to GetCount() - 1.
    TTreeNode* GetItem(int32_t Index) const;
    TTreeNode* GetFirstNode() const { return FTopLevel.empty() ? nullptr : FTopLevel.front(); }
    void Clear();
    // Tells whoever keeps the nodes' address whether they still exist: expired once they are destroyed.
    std::weak_ptr<const void> Lifetime() const { return FLifetime; }

private:
    void Forget(TTreeNode* Node);

    // The Index-th node of the subtrees below Nodes in tree order; Index counts down as nodes are passed.
    static TTreeNode* NodeInOrder(const std::vector<TTreeNode*>& Nodes, int32_t& Index);

    QTreeWidget& FWidget;
    std::vector<std::unique_ptr<TTreeNode>> FNodes;
    std::vector<TTreeNode*> FTopLevel;
    std::shared_ptr<const void> FLifetime = std::make_shared<char>();
};
