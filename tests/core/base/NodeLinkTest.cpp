/*
 * Checks the doubly and the singly linked list bases with small nodes that carry a key. Tests
 * build a list through a head pointer, change it, and compare the keys from head to end written as
 * text, such as "1 2 3". The calls that can change the first node take the address of the head;
 * the others leave the head to the caller. Heap nodes are freed by DeleteAll, or by the test once
 * they are out of the list, while nodes on the stack are removed before they go out of scope.
 */
#include "core/base/NodeDoubleLink.h"
#include "core/base/NodeSingleLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A node with a key, which records its own deletion so tests see what DeleteAll reaches.
struct Item : NodeDoubleLink {
    // Without a vector the node records nothing, which suits the tests that do not look at
    // deletion.
    Item(int key, std::vector<int>* deleted = nullptr) : key(key), deleted(deleted) {}
    ~Item() override {
        if (deleted) deleted->push_back(key);
    }
    int key;
    // Not owned; the vector must outlive the node, because the destructor writes to it.
    std::vector<int>* deleted;
};

int CompareKeys(const NodeDoubleLink* a, const NodeDoubleLink* b) {
    // Negative, zero or positive, as for qsort. Subtraction is enough for the small keys used
    // here; keys far apart could overflow an int.
    return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
}

// The keys from head to the end, or "broken prev link" when a prev link does not mirror
// the next link before it.
std::string Walk(const NodeDoubleLink* head) {
    std::string keys;
    const NodeDoubleLink* prev = nullptr;
    for (const NodeDoubleLink* node = head; node; node = node->GetNext()) {
        // For the head this demands a null prev link, since prev starts as null.
        if (node->GetPrev() != prev) return "broken prev link";
        if (!keys.empty()) keys += ' ';
        keys += std::to_string(static_cast<const Item*>(node)->key);
        prev = node;
    }
    return keys;
}

TEST(NodeDoubleLink, ListOperations) {
    // Each case builds a list of three heap nodes 1 2 3 (held by head) and acts on it.
    struct Case {
        const char* name;
        // The head comes by reference so that a case can change it, and n gives direct access to
        // the nodes whatever their place in the list.
        std::function<void(NodeDoubleLink*& head, Item* n[3])> act;
        const char* expected;
    };
    // Remove only takes a node out and returns it, so those cases delete the result themselves.
    // Nodes that a case adds are left for the DeleteAll after the check.
    const Case cases[] = {
        {"remove the head", [](NodeDoubleLink*& head, Item* n[3]) { delete n[0]->Remove(&head); }, "2 3"},
        {"remove the middle", [](NodeDoubleLink*& head, Item* n[3]) { delete n[1]->Remove(&head); }, "1 3"},
        {"remove the last", [](NodeDoubleLink*& head, Item* n[3]) { delete n[2]->Remove(&head); }, "1 2"},
        {"destroy the middle", [](NodeDoubleLink*&, Item* n[3]) { delete n[1]; }, "1 3"},
        {"push front", [](NodeDoubleLink*& head, Item* [3]) { (new Item(0))->PushFront(&head); }, "0 1 2 3"},
        {"push back", [](NodeDoubleLink*& head, Item* [3]) { (new Item(4))->PushBack(&head); }, "1 2 3 4"},
        {"insert after the last", [](NodeDoubleLink*&, Item* n[3]) { (new Item(4))->InsertAfter(n[2]); }, "1 2 3 4"},
        {"insert before the middle", [](NodeDoubleLink*&, Item* n[3]) { (new Item(9))->InsertBefore(n[1]); },
         "1 9 2 3"},
        {"insert before the head, head fixed by the caller",
         [](NodeDoubleLink*& head, Item* n[3]) {
             auto* node = new Item(0);
             // InsertBefore is not given the head, so head would still point to node 1 and the
             // walk would start too late.
             node->InsertBefore(n[0]);
             head = node;
         },
         "0 1 2 3"},
        {"unlink the middle",
         [](NodeDoubleLink*&, Item* n[3]) {
             // Unlink returns the node that followed, here node 3, and clears the links of the
             // node taken out, so it can be deleted on its own.
             EXPECT_EQ(n[2], n[1]->Unlink());
             EXPECT_EQ(nullptr, n[1]->GetNext());
             delete n[1];
         },
         "1 3"},
    };
    for (const Case& c : cases) {
        NodeDoubleLink* head = nullptr;
        Item* n[3] = {new Item(1), new Item(2), new Item(3)};
        for (Item* node : n) node->PushBack(&head);
        c.act(head, n);
        EXPECT_EQ(c.expected, Walk(head)) << c.name;
        // DeleteAll is a member and needs a node to be called on; a list left empty has none.
        if (head) head->DeleteAll();
    }
}

TEST(NodeDoubleLink, RemovingTheOnlyNodeEmptiesTheList) {
    NodeDoubleLink* head = nullptr;
    // On the stack, so it must leave the list through Remove and never through DeleteAll.
    Item only(7);
    only.PushBack(&head);
    EXPECT_EQ(1, head->Count());
    EXPECT_EQ(&only, only.Remove(&head));
    EXPECT_EQ(nullptr, head);
    EXPECT_EQ(&only, only.Remove(&head)) << "removing an unlinked node changes nothing";
    EXPECT_EQ(nullptr, head);
}

TEST(NodeDoubleLink, DestroyingANodeLeavesTheHeadAlone) {
    NodeDoubleLink* head = nullptr;
    auto* first = new Item(1);
    auto* second = new Item(2);
    first->PushBack(&head);
    second->PushBack(&head);
    // The destructor takes the node out of its neighbours' links, so first becomes the last node
    // again. It has no access to the head, which stays right only because the head is another
    // node.
    delete second;
    EXPECT_EQ(first, head);
    EXPECT_EQ("1", Walk(head));
    EXPECT_EQ(first, first->Last());
    delete first;  // the head pointer now dangles; the owner must have removed it first
}

TEST(NodeDoubleLink, DeleteAllFromAnyNodeDeletesTheWholeList) {
    // Starts DeleteAll once from each of the four places, as it has to reach the nodes before the
    // starting one as well as those after it.
    for (int from = 0; from < 4; ++from) {
        std::vector<int> deleted;
        NodeDoubleLink* head = nullptr;
        Item* n[4];
        for (int i = 0; i < 4; ++i) {
            // Keys run from 1 to 4, one more than the index. Starting from index 2 must therefore
            // record key 3 last.
            n[i] = new Item(i + 1, &deleted);
            n[i]->PushBack(&head);
        }
        EXPECT_EQ(4, head->Count());
        // From here on head and all of n point to deleted nodes; only the recorded keys may be
        // read.
        n[from]->DeleteAll();
        EXPECT_EQ(4u, deleted.size()) << "from node " << from;
        EXPECT_EQ(from + 1, deleted.back()) << "the node called on goes last";
    }
}

// Shows where a node goes when its key is already in the list. After 3, 1, 2 a second 1 equals the
// head and goes right after it, giving 1#1 1#3. A second 2 meets an equal node further on and goes
// before it, giving 2#3 2#2.
TEST(NodeDoubleLink, InsertSortedWithACompareKeepsEqualKeysInOrder) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        const char* expected;  // keys with the creation index of each node
    };
    const Case cases[] = {
        {"ascending from any order", {3, 1, 2}, "1#1 2#2 3#0"},
        {"equal to the head goes right after it", {3, 1, 2, 1}, "1#1 1#3 2#2 3#0"},
        {"equal to a later node goes before it", {3, 1, 2, 2}, "1#1 2#3 2#2 3#0"},
        {"smaller than all becomes the head", {2, 3, 1}, "1#2 2#0 3#1"},
    };
    for (const Case& c : cases) {
        NodeDoubleLink* head = nullptr;
        // Keeps the nodes in creation order, so that nodes with equal keys can be told apart by
        // address.
        std::vector<Item*> nodes;
        for (int key : c.keys) {
            nodes.push_back(new Item(key));
            nodes.back()->InsertSorted(&head, CompareKeys);
        }
        std::string order;
        for (NodeDoubleLink* node = head; node; node = node->GetNext()) {
            const auto* item = static_cast<Item*>(node);
            // The search needs no end check, because each node in the list was also put in nodes.
            int index = 0;
            while (nodes[index] != item) ++index;
            if (!order.empty()) order += ' ';
            order += std::to_string(item->key) + "#" + std::to_string(index);
        }
        EXPECT_EQ(c.expected, order) << c.name;
        // The order above is read through the next links only; this walk checks that the prev
        // links match them.
        EXPECT_EQ(std::string::npos, Walk(head).find("broken")) << c.name;
        head->DeleteAll();
    }
}

// Orders by key through the two virtual predicates.
struct Ranked : Item {
    using Item::Item;
    // Strict comparison: for equal keys neither predicate holds.
    bool SortsBefore(const NodeDoubleLink* node) const override { return key < static_cast<const Item*>(node)->key; }
    bool SortsAfter(const NodeDoubleLink* node) const override { return key > static_cast<const Item*>(node)->key; }
};

// Without a compare function InsertSorted asks the node's own predicates. Item does not override
// them, and its nodes go right after the head: 3, then 1 gives "3 1", then 2 gives "3 2 1".
TEST(NodeDoubleLink, InsertSortedWithPredicates) {
    struct Case {
        const char* name;
        bool ranked;
        std::vector<int> keys;
        const char* expected;
    };
    const Case cases[] = {
        {"ranked nodes ascend", true, {3, 1, 2, 5, 4}, "1 2 3 4 5"},
        {"plain nodes go right after the head", false, {3, 1, 2}, "3 2 1"},
    };
    for (const Case& c : cases) {
        NodeDoubleLink* head = nullptr;
        for (int key : c.keys) {
            Item* node = c.ranked ? new Ranked(key) : new Item(key);
            node->InsertSorted(&head);
        }
        EXPECT_EQ(c.expected, Walk(head)) << c.name;
        head->DeleteAll();
    }
}

TEST(NodeDoubleLink, ACopyStartsUnlinked) {
    NodeDoubleLink* head = nullptr;
    Item a(1), b(2);
    a.PushBack(&head);
    b.PushBack(&head);
    // Copies the key but not the links. A copied link would make the copy point into a list whose
    // nodes do not point back.
    Item copy(a);
    EXPECT_EQ(nullptr, copy.GetNext());
    EXPECT_EQ(nullptr, copy.GetPrev());
    // The key 1 is taken over while b stays linked behind a, so the walk then reads "1 1".
    b = copy;
    EXPECT_EQ(&a, b.GetPrev()) << "assignment keeps the target's place";
    EXPECT_EQ("1 1", Walk(head));
    // Both nodes are on the stack, so they are taken out here instead of being deleted.
    b.Remove(&head);
    a.Remove(&head);
}

// The singly linked variant.
struct Single : NodeSingleLink {
    Single(int key, std::vector<int>* deleted = nullptr) : key(key), deleted(deleted) {}
    ~Single() override {
        if (deleted) deleted->push_back(key);
    }
    bool SortsBefore(const NodeSingleLink* node) const override { return key < Key(node); }
    bool SortsAfter(const NodeSingleLink* node) const override { return key > Key(node); }
    // The list hands out base pointers; the cast holds because the lists here contain only Single
    // nodes.
    static int Key(const NodeSingleLink* node) { return static_cast<const Single*>(node)->key; }
    int key;
    std::vector<int>* deleted;
};

// There is no prev link to check here, so the walk only collects the keys.
std::string WalkSingle(const NodeSingleLink* head) {
    std::string keys;
    for (const NodeSingleLink* node = head; node; node = node->GetNext()) {
        if (!keys.empty()) keys += ' ';
        keys += std::to_string(Single::Key(node));
    }
    return keys;
}

TEST(NodeSingleLink, ListOperations) {
    struct Case {
        const char* name;
        std::function<void(NodeSingleLink*& head, Single* n[3])> act;
        const char* expected;
    };
    const Case cases[] = {
        {"remove the head", [](NodeSingleLink*& head, Single* n[3]) { delete n[0]->Remove(&head); }, "2 3"},
        {"remove the middle", [](NodeSingleLink*& head, Single* n[3]) { delete n[1]->Remove(&head); }, "1 3"},
        {"remove a node not in the list",
         [](NodeSingleLink*& head, Single* [3]) {
             // On the stack and never linked: Remove has to search the list, find nothing and
             // leave it alone.
             Single stranger(9);
             stranger.Remove(&head);
         },
         "1 2 3"},
        {"push front", [](NodeSingleLink*& head, Single* [3]) { (new Single(0))->PushFront(&head); }, "0 1 2 3"},
        {"append to a middle node",
         [](NodeSingleLink*&, Single* n[3]) {
             auto* added = new Single(4);
             // Append goes to the end of the list even when called on a middle node. It returns
             // the address of the link that now holds the added node, hence the dereference;
             // appending null returns null.
             EXPECT_EQ(added, *n[1]->Append(added));
         },
         "1 2 3 4"},
        {"append nothing", [](NodeSingleLink*&, Single* n[3]) { EXPECT_EQ(nullptr, n[0]->Append(nullptr)); }, "1 2 3"},
        {"insert sorted in the middle",
         [](NodeSingleLink*& head, Single* [3]) { (new Single(2))->InsertSorted(&head); }, "1 2 2 3"},
        {"insert sorted at the front", [](NodeSingleLink*& head, Single* [3]) { (new Single(0))->InsertSorted(&head); },
         "0 1 2 3"},
        {"insert sorted at the end", [](NodeSingleLink*& head, Single* [3]) { (new Single(7))->InsertSorted(&head); },
         "1 2 3 7"},
    };
    for (const Case& c : cases) {
        NodeSingleLink* head = nullptr;
        Single* n[3] = {new Single(1), new Single(2), new Single(3)};
        for (Single* node : n) node->PushBack(&head);
        c.act(head, n);
        EXPECT_EQ(c.expected, WalkSingle(head)) << c.name;
        if (head) head->DeleteAll();
    }
}

TEST(NodeSingleLink, EmptyListsAndDeleteAll) {
    NodeSingleLink* head = nullptr;
    Single lone(5);
    // The head is null here, so Remove must cope with having no node to search.
    lone.Remove(&head);
    EXPECT_EQ(nullptr, head) << "removing from an empty list does nothing";

    std::vector<int> deleted;
    // The first insert meets a null head and must make the node the head.
    for (int key : {1, 2, 3}) (new Single(key, &deleted))->InsertSorted(&head);
    EXPECT_EQ("1 2 3", WalkSingle(head));
    EXPECT_EQ(3, Single::Key(head->Last()));
    // Called on the head, which must stay alive until the nodes behind it are gone, so key 1 is
    // recorded last.
    head->DeleteAll();
    EXPECT_EQ((std::vector<int>{2, 3, 1}), deleted) << "the nodes after it front to back, then the node itself";
}

}  // namespace
