// The option database: put, putnode, lists, remove, reset, copy, merge and the key tree.
#include "core/options/qbxopt.h"
#include "tests/core/options/QbxoptTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace qbxopt_test;

namespace {

// Exercises the operations that change an option database and checks what is left after each
// success or refusal. Options come in through a table, qbxopt_put, qbxopt_additem, qbxopt_putnode
// or qbxopt_merge, and are read back by value, type, key order and count. Calls give 0 on success,
// 1 for a refusal and 3 for a value that does not fit the option. The last part compares the key
// tree with a sorted std::set while keys are removed, since the walk, the lookup and the count
// must agree after each removal.
TEST(QbxoptDb, PutOfTheCurrentValueDoesNothingEvenForAnAlias) {
    const QBXopt_entry table[] = {Entry("al", "", qbxopt_alias, nullptr, "-x 5"), Entry("x", "0", qbxopt_int), {}};
    Db db = MakeDb(table);
    EXPECT_EQ(qbxopt_put(db.get(), "al", "true"), 0);
    EXPECT_EQ(Value(db.get(), "x"), "5");
    EXPECT_EQ(Value(db.get(), "al"), "true");
    // Moving x away from 5 makes a second application of the alias visible.
    ASSERT_EQ(qbxopt_put(db.get(), "x", "1"), 0);
    EXPECT_EQ(qbxopt_put(db.get(), "al", "true"), 0);
    EXPECT_EQ(Value(db.get(), "x"), "1");  // not applied again
    EXPECT_EQ(qbxopt_put(db.get(), "al", "1"), 0);
    EXPECT_EQ(Value(db.get(), "x"), "5");  // "1" differs from the stored "true"
    EXPECT_EQ(Value(db.get(), "al"), "true");
}

// Putting an alias reads its text in the boolean style held in the database flags. With
// QBXOPT_SWITCHES, "-b" is complete and "-n 2" is the next pair; without the flag, -b would need a
// value of its own.
TEST(QbxoptDb, AliasSwitchesFollowTheDatabaseFlag) {
    const QBXopt_entry table[] = {Entry("al", "", qbxopt_alias, nullptr, "-b -n 2"),
                                  Entry("b", "false", qbxopt_boolean),
                                  Entry("n", "0", qbxopt_int),
                                  {}};
    Db db = MakeDb(table);
    db->flags |= QBXOPT_SWITCHES;
    EXPECT_EQ(qbxopt_put(db.get(), "al", "1"), 0);
    EXPECT_EQ(Value(db.get(), "b"), "true");
    EXPECT_EQ(Value(db.get(), "n"), "2");
}

// The position is counted within the alias text: "zz" fills 8 and 9 of "-x 5 -y zz", and a bad
// value is reported just behind itself, at 10. An alias that fails is not marked as applied, so
// its value stays empty, but the options it has already set are not rolled back.
TEST(QbxoptDb, AliasReportsWhereItsTextFailed) {
    const QBXopt_entry table[] = {Entry("al", "", qbxopt_alias, nullptr, "-x 5 -y zz"),
                                  Entry("x", "0", qbxopt_int),
                                  Entry("y", "0", qbxopt_int),
                                  {}};
    Db db = MakeDb(table);
    EXPECT_EQ(qbxopt_put(db.get(), "al", "1"), 1);
    EXPECT_STREQ(db->errtext, "error occured parsing alias for 'al' at position 10:\n\t-x 5 -y zz\n");
    EXPECT_EQ(Value(db.get(), "x"), "5");  // the part before the failure stays applied
    EXPECT_EQ(Value(db.get(), "al"), "");
}

// Applying an alias reads a text that may name further aliases, so a cycle would never end by
// itself. "self" names itself directly, while "a" and "b" reach themselves through each other, and
// both kinds must come back with an error.
TEST(QbxoptDb, AliasThatReachesItselfIsRefused) {
    const QBXopt_entry table[] = {Entry("self", "", qbxopt_alias, nullptr, "-n 1 -self"),
                                  Entry("a", "", qbxopt_alias, nullptr, "-b"),
                                  Entry("b", "", qbxopt_alias, nullptr, "-a"),
                                  Entry("n", "0", qbxopt_int),
                                  {}};
    Db db = MakeDb(table);
    for (const char* key : {"self", "a", "b"}) {
        SCOPED_TRACE(key);
        // Each refusal has to write its own message, so the one from the previous key is cleared
        // first.
        db->errtext[0] = '\0';
        EXPECT_EQ(qbxopt_put(db.get(), key, "1"), 1);
        EXPECT_NE(db->errtext[0], '\0');
        EXPECT_EQ(Value(db.get(), key), "");
    }
    // Once no application is under way the alias applies normally again.
    const QBXopt_entry once[] = {Entry("al", "", qbxopt_alias, nullptr, "-n 3"), Entry("n", "0", qbxopt_int), {}};
    Db plain = MakeDb(once);
    EXPECT_EQ(qbxopt_put(plain.get(), "al", "1"), 0);
    // The stored value is now "true", so "1" counts as a change and the alias runs a second time.
    // It would fail here if the first run had left a mark that it was still being applied.
    EXPECT_EQ(qbxopt_put(plain.get(), "al", "1"), 0);
    EXPECT_EQ(Value(plain.get(), "n"), "3");
}

TEST(QbxoptDb, NewKeysBecomeStringsUnlessClosed) {
    Db open = MakeDb();
    EXPECT_EQ(qbxopt_put(open.get(), "fresh", "v"), 0);
    EXPECT_EQ(qbxopt_gettype(open.get(), "fresh"), qbxopt_string);
    EXPECT_EQ(open->count, 1);

    const QBXopt_entry table[] = {Entry("k", "1", qbxopt_int), {}};
    // The closed flag guards the set of options and their kinds, not their values. The key from
    // the table is present all the same.
    Db closed = MakeDb(table, QBXOPT_CLOSED);
    EXPECT_EQ(qbxopt_put(closed.get(), "fresh", "v"), 1);
    EXPECT_EQ(qbxopt_additem(closed.get(), "fresh", "v"), 1);
    // The option k is an integer, and adding an item would turn it into a list.
    EXPECT_EQ(qbxopt_additem(closed.get(), "k", "v"), 1);  // would replace k as a whole
    EXPECT_EQ(Keys(closed.get()), std::vector<std::string>{"k"});
    EXPECT_EQ(closed->count, 1);
    EXPECT_EQ(qbxopt_put(closed.get(), "k", "2"), 0);  // values still change
    EXPECT_EQ(qbxopt_remove(closed.get(), "k"), 0);    // and keys can still go
}

// One record that qbxopt_putnode must turn down, with the code and the exact error text it must
// give. An empty message means that the refusal writes none.
struct PutnodeRefusal {
    const char* what;
    QBXopt_node record;
    int mayadd;
    int result;
    const char* message;
};

// qbxopt_initnode runs first so that the fields not set here have defined contents. The casts only
// fit the char* members: the strings still belong to the caller, so the node must not be released
// as if it owned them.
QBXopt_node Record(const char* key, const char* value, int type, const char* valid = nullptr,
                   const char* alias = nullptr) {
    QBXopt_node node;
    qbxopt_initnode(&node);
    node.key = const_cast<char*>(key);
    node.value = const_cast<char*>(value);
    node.type = type;
    node.valid = const_cast<char*>(valid);
    node.alias = const_cast<char*>(alias);
    return node;
}

TEST(QbxoptDb, PutnodeRefusalsLeaveTheDatabaseAsItWas) {
    const PutnodeRefusal refusals[] = {
        {"null key", Record(nullptr, "v", qbxopt_string), 1, 1, "node passed to qbxopt_putnode had NULL in key"},
        {"null value", Record("k", nullptr, qbxopt_int), 1, 1, "node passed to qbxopt_putnode had NULL in value"},
        {"alias without text", Record("k", "", qbxopt_alias), 1, 1, "tag 'k' is an alias but does not have an alias"},
        {"choice without valid", Record("k", "a", qbxopt_single_choice, ""), 1, 1,
         "tag 'k' is a single- or multi-choice and must have a set of valid values"},
        {"invalid value", Record("k", "x", qbxopt_int), 1, 3, "tag 'k' is an integer; 'x' is not a valid value"},
        {"may not add", Record("new", "v", qbxopt_string), 0, 1, ""},
    };
    for (const PutnodeRefusal& r : refusals) {
        SCOPED_TRACE(r.what);
        // Every case starts with a fresh database, so the error text is empty beforehand and k is
        // known to be the integer 7. Five of the records name a null key or k itself, which shows
        // that the old option is not dropped before the new one has been accepted.
        const QBXopt_entry table[] = {Entry("k", "7", qbxopt_int), {}};
        Db db = MakeDb(table);
        EXPECT_EQ(qbxopt_putnode(db.get(), &r.record, r.mayadd), r.result);
        EXPECT_STREQ(db->errtext, r.message);
        EXPECT_EQ(Keys(db.get()), std::vector<std::string>{"k"});
        EXPECT_EQ(Value(db.get(), "k"), "7");
    }
    Db db = MakeDb();
    EXPECT_EQ(qbxopt_putnode(db.get(), nullptr, 1), 1);
    EXPECT_STREQ(db->errtext, "node passed to qbxopt_putnode was NULL");
    // Without a database there is nowhere to put a message, so the return value is the only
    // report.
    EXPECT_EQ(qbxopt_putnode(nullptr, nullptr, 1), 1);

    const QBXopt_entry table[] = {Entry("k", "7", qbxopt_int), {}};
    Db closed = MakeDb(table, QBXOPT_CLOSED);
    // The record is valid and its key exists, so the closed flag is the reason for the refusal,
    // even with mayadd set to 1.
    QBXopt_node replacement = Record("k", "text", qbxopt_string);
    EXPECT_EQ(qbxopt_putnode(closed.get(), &replacement, 1), 1);
    EXPECT_EQ(qbxopt_gettype(closed.get(), "k"), qbxopt_int);
    EXPECT_EQ(Value(closed.get(), "k"), "7");
}

TEST(QbxoptDb, PutnodeReplacesTheWholeOption) {
    const QBXopt_entry table[] = {Entry("a", "1", qbxopt_int), Entry("k", "7", qbxopt_int), {}};
    Db db = MakeDb(table);
    QBXopt_node replacement = Record("k", "b", qbxopt_single_choice, "a,b");
    replacement.user = 42;
    // A mayadd of 0 forbids new keys only; k exists and may be replaced. The new value "b" also
    // becomes the initial value, so a later reset would go back to "b" and not to "7".
    ASSERT_EQ(qbxopt_putnode(db.get(), &replacement, 0), 0);
    const QBXopt_node* node = qbxopt_find(db.get(), "k");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->type, qbxopt_single_choice);
    EXPECT_STREQ(node->initial, "b");
    EXPECT_EQ(node->flags & QBXOPT_STORED, QBXOPT_STORED);
    EXPECT_EQ(node->insertion, 1);  // the count once the old option went
    EXPECT_EQ(node->user, 42);
    EXPECT_EQ(db->count, 2);
    // The index counts from 0 within the valid values, so "b" in "a,b" is 1. An option that is no
    // choice gives -1.
    EXPECT_EQ(qbxopt_choiceindex(db.get(), "k"), 1);
    EXPECT_EQ(qbxopt_choiceindex(db.get(), "a"), -1);
    EXPECT_STREQ(qbxopt_getvalid(db.get(), "k"), "a,b");
}

TEST(QbxoptDb, ListItemsKeepTheirCommas) {
    Db db = MakeDb();
    // The item is stored with its comma escaped, because a plain comma separates items. The stored
    // text "x\,y" therefore counts as one item and is handed out as "x,y"; after "z" is added, the
    // only separator is the comma in front of it.
    ASSERT_EQ(qbxopt_additem(db.get(), "l", "x,y"), 0);
    EXPECT_EQ(qbxopt_gettype(db.get(), "l"), qbxopt_list);
    EXPECT_EQ(Value(db.get(), "l"), "x\\,y");
    EXPECT_EQ(qbxopt_listcount(db.get(), "l"), 1);
    EXPECT_EQ(Take(qbxopt_getlistitem(db.get(), "l", 0)), "x,y");
    ASSERT_EQ(qbxopt_additem(db.get(), "l", "z"), 0);
    EXPECT_EQ(Value(db.get(), "l"), "x\\,y,z");
    EXPECT_EQ(qbxopt_listcount(db.get(), "l"), 2);
    EXPECT_EQ(Take(qbxopt_getlistitem(db.get(), "l", 1)), "z");
    EXPECT_EQ(Take(qbxopt_getlistlast(db.get(), "l")), "z");

    // An option of another type is replaced by a list.
    ASSERT_EQ(qbxopt_put(db.get(), "n", "3"), 0);
    // The old value is not kept as a first item: "3" is gone and the list holds "first" alone.
    ASSERT_EQ(qbxopt_additem(db.get(), "n", "first"), 0);
    EXPECT_EQ(qbxopt_gettype(db.get(), "n"), qbxopt_list);
    EXPECT_EQ(Value(db.get(), "n"), "first");
}

// What the three list readers must give for one stored value. The number of items listed may
// differ from count, since some entries ask for an index behind the last item.
struct ListReadCase {
    const char* value;
    int count;
    std::vector<const char*> items;  // null where no item begins
    const char* last;
};

TEST(QbxoptDb, ListReadersSplitAtUnescapedCommas) {
    // The count is the number of unescaped commas plus one, except that an empty value has no
    // items. "a,b," thus counts 3, although index 2 gives null because the text ends there, and
    // its last item is empty. In ",x" the first item is empty but does exist, so it is not null.
    const ListReadCase cases[] = {
        {"", 0, {}, ""},
        {"a,b,", 3, {"a", "b", nullptr}, ""},
        {"a\\,b,c", 2, {"a,b", "c", nullptr}, "c"},
        {"one", 1, {"one", nullptr}, "one"},
        {",x", 2, {"", "x"}, "x"},
    };
    for (const ListReadCase& c : cases) {
        SCOPED_TRACE(c.value);
        const QBXopt_entry table[] = {Entry("l", c.value, qbxopt_list), {}};
        Db db = MakeDb(table);
        EXPECT_EQ(qbxopt_listcount(db.get(), "l"), c.count);
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(Take(qbxopt_getlistitem(db.get(), "l", int(i))), c.items[i] ? c.items[i] : "<null>") << i;
        EXPECT_EQ(Take(qbxopt_getlistlast(db.get(), "l")), c.last);
    }
    const QBXopt_entry table[] = {Entry("n", "1", qbxopt_int), {}};
    Db db = MakeDb(table);
    // A count of -1 means that the key is missing or no list, which keeps it apart from 0 for an
    // empty list.
    EXPECT_EQ(qbxopt_listcount(db.get(), "n"), -1);
    EXPECT_EQ(qbxopt_listcount(db.get(), "missing"), -1);
    EXPECT_EQ(qbxopt_getlistitem(db.get(), "n", 0), nullptr);
}

// The valid values apply to each item, not to the list as one text. A refused item gives 3, like
// any other invalid value, and leaves the list unchanged.
TEST(QbxoptDb, AddItemValidatesAgainstTheList) {
    const QBXopt_entry table[] = {Entry("l", "a", qbxopt_list, "a,b"), {}};
    Db db = MakeDb(table);
    EXPECT_EQ(qbxopt_additem(db.get(), "l", "b"), 0);
    EXPECT_EQ(qbxopt_additem(db.get(), "l", "c"), 3);
    EXPECT_EQ(Value(db.get(), "l"), "a,b");
}

// The pointer option is part of this because its value is an address and not text. It is set to
// null and must come back as the same address, so it is compared as a pointer; the int behind it
// is no string.
TEST(QbxoptDb, ResetGivesEveryOptionItsInitialValue) {
    int target = 0;
    const QBXopt_entry table[] = {Entry("n", "1", qbxopt_int),
                                  Entry("s", "text", qbxopt_string),
                                  Entry("p", reinterpret_cast<const char*>(&target), qbxopt_pointer),
                                  {}};
    Db db = MakeDb(table);
    ASSERT_EQ(qbxopt_put(db.get(), "n", "2"), 0);
    ASSERT_EQ(qbxopt_put(db.get(), "s", "other"), 0);
    ASSERT_EQ(qbxopt_put(db.get(), "p", nullptr), 0);
    EXPECT_EQ(qbxopt_reset(db.get()), 0);
    EXPECT_EQ(Value(db.get(), "n"), "1");
    EXPECT_EQ(Value(db.get(), "s"), "text");
    EXPECT_EQ(qbxopt_get(db.get(), "p"), reinterpret_cast<const char*>(&target));
}

TEST(QbxoptDb, RemoveOfAMissingKeyGivesOne) {
    Db db = MakeDb();
    EXPECT_EQ(qbxopt_remove(db.get(), "missing"), 1);
    EXPECT_EQ(qbxopt_remove(nullptr, "missing"), 1);
}

// The copy is filled in key order, so its insertion numbers follow the keys: "z" was entered first
// in the source but has number 2 in the copy. Flags, hidden options and kept comments go along,
// and the closed flag does not keep the copy from being filled.
TEST(QbxoptDb, CopyHoldsEveryOptionInKeyOrder) {
    const QBXopt_entry table[] = {Entry("z", "1", qbxopt_int),
                                  Entry("h", "x", qbxopt_string, nullptr, nullptr, QBXOPT_HIDDEN),
                                  Entry("a", "true", qbxopt_boolean),
                                  {}};
    Db db = MakeDb(table, QBXOPT_CLOSED | QBXOPT_KEEP_COMMENTS);
    ASSERT_EQ(qbxopt_parse("# a comment", db.get()), 0);
    // The text is planted here to show that an old error message is not carried over.
    snprintf(db->errtext, sizeof db->errtext, "stale");
    Db copy(qbxopt_copy(db.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(Keys(copy.get()), (std::vector<std::string>{"a", "h", "z"}));
    EXPECT_EQ(copy->flags, db->flags);
    EXPECT_STREQ(copy->errtext, "");
    ASSERT_EQ(copy->ncomments, 1);
    EXPECT_STREQ(copy->comments[0], "# a comment");
    EXPECT_EQ(qbxopt_find(copy.get(), "a")->insertion, 0);
    EXPECT_EQ(qbxopt_find(copy.get(), "h")->insertion, 1);
    EXPECT_EQ(qbxopt_find(copy.get(), "h")->flags & QBXOPT_HIDDEN, QBXOPT_HIDDEN);
    EXPECT_EQ(qbxopt_find(copy.get(), "z")->insertion, 2);
}

// Merging goes through the source in key order and does not undo what it has done. With "bad" for
// b it gives 3 after a was changed and before c is reached, so a caller that needs all or nothing
// has to work on a copy.
TEST(QbxoptDb, MergeStopsAtTheFirstInvalidValue) {
    const QBXopt_entry target[] = {
        Entry("a", "1", qbxopt_int), Entry("b", "1", qbxopt_int), Entry("c", "1", qbxopt_int), {}};
    const QBXopt_entry source[] = {
        Entry("a", "2", qbxopt_string), Entry("b", "bad", qbxopt_string), Entry("c", "2", qbxopt_string), {}};
    Db db = MakeDb(target);
    Db other = MakeDb(source);
    EXPECT_EQ(qbxopt_merge(db.get(), other.get()), 3);
    EXPECT_EQ(Value(db.get(), "a"), "2");
    EXPECT_EQ(qbxopt_gettype(db.get(), "a"), qbxopt_int);  // the existing option keeps its type
    EXPECT_EQ(Value(db.get(), "b"), "1");
    EXPECT_EQ(Value(db.get(), "c"), "1");  // after the failure in key order: not merged
    EXPECT_EQ(qbxopt_merge(db.get(), nullptr), 1);
}

// Between two text kinds the existing option keeps its type and takes the value. Text and pointer
// cannot be exchanged that way, so p is replaced as a whole and becomes a pointer option.
TEST(QbxoptDb, MergeAddsNewKeysAndReplacesAcrossPointerKinds) {
    int target = 0;
    const QBXopt_entry mine[] = {Entry("p", "text", qbxopt_string), {}};
    const QBXopt_entry theirs[] = {
        Entry("new", "v", qbxopt_quantity), Entry("p", reinterpret_cast<const char*>(&target), qbxopt_pointer), {}};
    Db db = MakeDb(mine);
    Db other = MakeDb(theirs);
    EXPECT_EQ(qbxopt_merge(db.get(), other.get()), 0);
    EXPECT_EQ(qbxopt_gettype(db.get(), "new"), qbxopt_quantity);
    EXPECT_EQ(qbxopt_gettype(db.get(), "p"), qbxopt_pointer);
    EXPECT_EQ(qbxopt_get(db.get(), "p"), reinterpret_cast<const char*>(&target));

    Db closed = MakeDb(mine, QBXOPT_CLOSED);
    // Neither the new key nor the change of kind gets into a closed database.
    EXPECT_EQ(qbxopt_merge(closed.get(), other.get()), 1);
    EXPECT_EQ(Keys(closed.get()), std::vector<std::string>{"p"});
    EXPECT_EQ(qbxopt_gettype(closed.get(), "p"), qbxopt_string);
}

// An empty database still gives an array, so callers can loop up to the null without testing the
// result first. The array has to be released with qbxopt_xfree.
TEST(QbxoptDb, TagsOfAnEmptyDatabaseHoldOnlyTheTerminator) {
    Db db = MakeDb();
    char** tags = qbxopt_tags(db.get());
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags[0], nullptr);
    qbxopt_xfree(tags);
}

// The walk calls back several times for a cell with children and once, as a leaf, for a cell
// without. The postorder visit falls between the left and the right subtree, so taking that one
// and the leaves yields the keys in sorted order.
void CollectListed(QBXopt_tree* cell, int kind, int /*depth*/, void* context) {
    if (kind == qbxopt_postorder || kind == qbxopt_leaf)
        static_cast<std::vector<std::string>*>(context)->emplace_back(cell->node->key);
}

// The endorder visit comes after both subtrees. Together with the leaf visit it happens once per
// cell, so the total must equal the number of options.
void CountFinal(QBXopt_tree* /*cell*/, int kind, int /*depth*/, void* context) {
    if (kind == qbxopt_endorder || kind == qbxopt_leaf) ++*static_cast<int*>(context);
}

// Compares the tree with a reference set in several independent ways. A lost subtree shows in the
// walk and the totals, a wrongly hung one in the order or in the lookup of its keys, and a missed
// update in db->count.
void ExpectTreeHolds(QBXopt_db* db, const std::set<std::string>& reference) {
    std::vector<std::string> sorted(reference.begin(), reference.end());
    std::vector<std::string> walked;
    qbxopt_twalk(db->root, CollectListed, &walked);
    EXPECT_EQ(walked, sorted);
    EXPECT_EQ(Keys(db), sorted);
    int finals = 0;
    qbxopt_twalk(db->root, CountFinal, &finals);
    EXPECT_EQ(finals, int(reference.size()));
    EXPECT_EQ(db->count, int(reference.size()));
    for (const std::string& key : reference) EXPECT_TRUE(qbxopt_exists(db, key.c_str())) << key;
}

TEST(QbxoptDb, RemovingRootsWithTwoChildrenKeepsTheOrder) {
    Db db = MakeDb();
    std::set<std::string> reference;
    // This order fixes the shape: "m" is the root, with "f" over "a" and "h" on the left and "t"
    // over "p" and "z" on the right. "o" and "q" then hang below "p", and "g" below "h". Another
    // order could miss the cases that the removals are meant to reach.
    for (const char* key : {"m", "f", "t", "a", "h", "p", "z", "o", "q", "g"}) {
        ASSERT_EQ(qbxopt_put(db.get(), key, "v"), 0);
        reference.insert(key);
    }
    // "m": the leftmost cell of the right subtree ("o") moves up; then "o": its
    // right child "t" still has a left subtree; at last a root whose right child has none.
    for (const char* key : {"m", "o", "p", "q", "t"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(qbxopt_remove(db.get(), key), 0);
        reference.erase(key);
        ExpectTreeHolds(db.get(), reference);
    }
}

// The fixed seed gives the same keys on each run. Among 400 draws from 1000 numbers some repeat;
// the set keeps such a key once, and putting it again must not raise the count of the database
// either.
TEST(QbxoptDb, WalkAfterRandomRemovesEqualsSortedReference) {
    std::mt19937 random(20261215);
    Db db = MakeDb();
    std::set<std::string> reference;
    for (int i = 0; i < 400; ++i) {
        std::string key = "k" + std::to_string(random() % 1000);
        ASSERT_EQ(qbxopt_put(db.get(), key.c_str(), "v"), 0);
        reference.insert(key);
    }
    std::vector<std::string> keys(reference.begin(), reference.end());
    // Removing in shuffled order takes out leaves, inner cells and roots alike, not just one edge
    // of the tree.
    std::shuffle(keys.begin(), keys.end(), random);
    // Every second key goes, so about half of the tree is left for the final comparison.
    for (size_t i = 0; i < keys.size(); i += 2) {
        ASSERT_EQ(qbxopt_remove(db.get(), keys[i].c_str()), 0);
        reference.erase(keys[i]);
        // A full comparison walks the whole tree, so it is made after every 20th removal only: i
        // moves in steps of 2.
        if (i % 40 == 0) ExpectTreeHolds(db.get(), reference);
    }
    ExpectTreeHolds(db.get(), reference);
}

}  // namespace

// A key that an option file would not give back (a line end, '=' or ':', a leading '#', blanks
// at its ends) is refused wherever a new key comes in; keys already held and inner blanks stay.
TEST(QbxoptDb, KeysThatWouldNotReadBackAreRefused) {
    const char* const refused[] = {"", "job\nprefsLenUnits", "a\rb", "a=b", "a:b", "#note", " lead", "trail\t"};
    for (const char* key : refused) {
        SCOPED_TRACE(key);
        Db db = MakeDb();
        EXPECT_EQ(qbxopt_put(db.get(), key, "v"), 1);
        EXPECT_NE(std::string(db->errtext).find("invalid key"), std::string::npos) << db->errtext;
        EXPECT_EQ(qbxopt_additem(db.get(), key, "v"), 1);
        // The value is a valid integer, which leaves the key as the only reason for the refusal.
        QBXopt_node record = Record(key, "1", qbxopt_int);
        EXPECT_EQ(qbxopt_putnode(db.get(), &record, 1), 1);
        EXPECT_EQ(db->count, 0);
    }
    Db db = MakeDb();
    EXPECT_EQ(qbxopt_put(db.get(), "PANTONE 185 C", "7"), 0);  // spot colour names are keys
    // A "#" is refused at the start of a key only; inside one it is ordinary.
    EXPECT_EQ(qbxopt_put(db.get(), "a-b_c.d#e", "v"), 0);
    EXPECT_STREQ(qbxopt_get(db.get(), "PANTONE 185 C"), "7");
}
