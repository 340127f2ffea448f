// The key tree and the option records it holds.
#include "core/options/qbxopt.h"
#include "core/options/qbxopt_internal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The one order behind searching, inserting and qbxopt_cmpnode. It compares bytes, so case counts
// and "Z" comes before "a". A tree built under one order cannot be searched under another.
int CompareKeys(const char* a, const char* b) { return std::strcmp(a, b); }

// The link that holds the cell of key, or the empty link where it would hang.
QBXopt_tree** FindLink(const char* key, QBXopt_tree** root) {
    // Working on links instead of cells lets qbxopt_tsearch hang a cell and qbxopt_tdelete replace
    // one by a single assignment, with no special case for the root.
    QBXopt_tree** link = root;
    while (*link) {
        int order = CompareKeys(key, (*link)->node->key);
        if (order == 0) break;
        link = order < 0 ? &(*link)->left : &(*link)->right;
    }
    return link;
}

// An explicit stack instead of recursion: a tree filled in key order (a copy,
// a file written by this library) is one long chain as deep as it has cells.
void Walk(QBXopt_tree* root, qbxopt_visitor visit, void* context) {
    struct Frame {
        QBXopt_tree* cell;
        int depth;
        int stage;  // 0 before the left subtree, 1 before the right one, 2 done
    };
    // The root is dereferenced at once, so it must not be null; qbxopt_twalk sees to that. For b
    // with children a and c the visits are: b preorder, a leaf, b postorder, c leaf, b endorder.
    std::vector<Frame> stack{{root, 0, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // Cell and depth are copied and the stage is advanced before any push, because push_back
        // may move the stack and leave frame dangling.
        QBXopt_tree* cell = frame.cell;
        int depth = frame.depth;
        if (!cell->left && !cell->right) {
            // Leaf and endorder are the last visits of a cell. It is popped first and not looked
            // into afterwards.
            stack.pop_back();
            visit(cell, qbxopt_leaf, depth, context);
        } else if (frame.stage == 0) {
            frame.stage = 1;
            visit(cell, qbxopt_preorder, depth, context);
            if (cell->left) stack.push_back({cell->left, depth + 1, 0});
        } else if (frame.stage == 1) {
            frame.stage = 2;
            visit(cell, qbxopt_postorder, depth, context);
            if (cell->right) stack.push_back({cell->right, depth + 1, 0});
        } else {
            stack.pop_back();
            visit(cell, qbxopt_endorder, depth, context);
        }
    }
}

}  // namespace

extern "C" {

void qbxopt_initnode(QBXopt_node* node) {
    // Overwrites all pointers without freeing them, so it is meant for fresh records, not for ones
    // that own texts.
    std::memset(node, 0, sizeof *node);
    node->type = qbxopt_string;
}

QBXopt_node* qbxopt_newnode(void) {
    auto* node = static_cast<QBXopt_node*>(std::malloc(sizeof(QBXopt_node)));
    if (node) qbxopt_initnode(node);
    return node;
}

void qbxopt_freenode(QBXopt_node* node) {
    if (!node) return;
    // The value fields of a pointer option are not texts owned by the record and are left alone.
    // The type must therefore still match the contents when a node is freed.
    if (!qbxopt_detail::IsPointer(node)) {
        std::free(node->value);
        std::free(node->initial);
        std::free(node->reserved1);
        std::free(node->reserved2);
    }
    std::free(node->key);
    std::free(node->alias);
    std::free(node->shorthelp);
    std::free(node->longhelp);
    std::free(node->valid);
    std::free(node->spare);
    std::free(node);
}

int qbxopt_cmpnode(const QBXopt_node* a, const QBXopt_node* b) { return CompareKeys(a->key, b->key); }

// If the key is already present, the node found is returned and the given one is not linked;
// comparing the result with node tells the two apart. The tree keeps the pointer itself, so a
// linked node must stay alive and its key unchanged.
QBXopt_node* qbxopt_tsearch(QBXopt_node* node, QBXopt_tree** root) {
    if (!node || !node->key || !root) return nullptr;
    QBXopt_tree** link = FindLink(node->key, root);
    if (*link) return (*link)->node;
    auto* cell = static_cast<QBXopt_tree*>(std::malloc(sizeof(QBXopt_tree)));
    if (!cell) return nullptr;
    cell->node = node;
    cell->left = nullptr;
    cell->right = nullptr;
    *link = cell;
    return node;
}

QBXopt_node* qbxopt_tfind(const char* key, QBXopt_tree* const* root) {
    if (!key || !root) return nullptr;
    QBXopt_tree** link = FindLink(key, const_cast<QBXopt_tree**>(root));
    return *link ? (*link)->node : nullptr;
}

// Frees the cell only; the record goes back to the caller, who now has to dispose of it.
QBXopt_node* qbxopt_tdelete(const char* key, QBXopt_tree** root) {
    if (!key || !root) return nullptr;
    QBXopt_tree** link = FindLink(key, root);
    QBXopt_tree* cell = *link;
    if (!cell) return nullptr;
    QBXopt_tree* replacement;
    if (!cell->left) {
        replacement = cell->right;
    } else if (!cell->right) {
        replacement = cell->left;
    } else if (!cell->right->left) {
        // The right child has no smaller key below it, so it moves up and takes over the left
        // subtree.
        replacement = cell->right;
        replacement->left = cell->left;
    } else {
        // The leftmost cell of the right subtree takes the removed cell's place.
        QBXopt_tree* parent = cell->right;
        replacement = parent->left;
        while (replacement->left) {
            parent = replacement;
            replacement = replacement->left;
        }
        // The order matters: the replacement's right subtree goes to its old parent before that
        // link is overwritten. Removing 4 with children 2 and 8, where 8 has 6 and 6 has 5 on the
        // left, moves 5 up and gives 6 whatever hung right of 5.
        parent->left = replacement->right;
        replacement->left = cell->left;
        replacement->right = cell->right;
    }
    *link = replacement;
    QBXopt_node* node = cell->node;
    std::free(cell);
    return node;
}

void qbxopt_twalk(QBXopt_tree* root, qbxopt_visitor visit, void* context) {
    if (root && visit) Walk(root, visit, context);
}

// Frees the cell and the record but none of the texts the record points to, unlike
// qbxopt_freenode.
void qbxopt_freecell(int /*kind*/, QBXopt_tree* cell) {
    if (!cell) return;
    std::free(cell->node);
    std::free(cell);
}

}  // extern "C"
