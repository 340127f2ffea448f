// Validation by type and by the valid-values list.
#include "core/options/qbxopt.h"
#include "tests/core/options/QbxoptTestSupport.h"

#include <gtest/gtest.h>

using namespace qbxopt_test;

namespace {

// One call of qbxopt_validate: the type and valid list go into a node, value is the candidate, and
// accepted and message are what must come back.
struct ValidationCase {
    int type;
    const char* valid;  // null: no valid-values list
    const char* value;
    bool accepted;
    const char* message;  // the error text after a refusal ("" when none is written)
};

// Without a list the whole text must fit the type, apart from outer blanks around numbers; an
// empty int passes. A dash makes the list a range with its ends included: 1-10 takes 10 but not
// 11, 72- has no upper end, and -5 is a lower limit of minus five, so -3 passes and -6 does not.
// Numbers are compared by value, so 0x10 matches 16 and 1.50 matches 1.5. A multi-choice value is
// split at its commas; each piece must match exactly, blanks included, and the message names the
// piece that failed.
const ValidationCase kValidationCases[] = {
    {qbxopt_boolean, nullptr, "true", true, ""},
    {qbxopt_boolean, nullptr, "FaLsE", true, ""},
    {qbxopt_boolean, nullptr, "1", true, ""},
    {qbxopt_boolean, nullptr, "0", true, ""},
    {qbxopt_boolean, nullptr, "yes", false, "tag 'k' is a boolean and must be 'true', 'false', '1', or '0'"},
    {qbxopt_boolean, nullptr, " 1", false, "tag 'k' is a boolean and must be 'true', 'false', '1', or '0'"},
    {qbxopt_int, nullptr, "0x1F", true, ""},
    {qbxopt_int, nullptr, " 12 ", true, ""},
    {qbxopt_int, nullptr, "", true, ""},
    {qbxopt_int, nullptr, "-7", true, ""},
    {qbxopt_int, nullptr, "12abc", false, "tag 'k' is an integer; '12abc' is not a valid value"},
    {qbxopt_int, nullptr, "1e3", false, "tag 'k' is an integer; '1e3' is not a valid value"},
    {qbxopt_float, nullptr, "1e3", true, ""},
    {qbxopt_float, nullptr, " 2.5 ", true, ""},
    {qbxopt_float, nullptr, "2.5mm", false, "tag 'k' is a double; '2.5mm' is not a valid value"},
    {qbxopt_int, "1-10", "5", true, ""},
    {qbxopt_int, "1-10", "10", true, ""},
    {qbxopt_int, "1-10", "11", false, "The value '11' for tag 'k' is not valid.\nThe set of valid values is '1-10'."},
    {qbxopt_float, "72-", "2400", true, ""},
    {qbxopt_float, "72-", "71.5", false,
     "The value '71.5' for tag 'k' is not valid.\nThe set of valid values is '72-'."},
    {qbxopt_int, "-5", "-3", true, ""},
    {qbxopt_int, "-5", "-6", false, "The value '-6' for tag 'k' is not valid.\nThe set of valid values is '-5'."},
    {qbxopt_string, "fine-grain", "fine-grain", false,
     "The value 'fine-grain' for tag 'k' is not valid.\nThe set of valid values is 'fine-grain'."},
    {qbxopt_int, "8,16,0x20", "32", true, ""},
    {qbxopt_int, "8,16,0x20", "0x10", true, ""},
    {qbxopt_int, "8,16,0x20", "9", false,
     "The value '9' for tag 'k' is not valid.\nThe set of valid values is '8,16,0x20'."},
    {qbxopt_float, "1.5,2", "1.50", true, ""},
    {qbxopt_string, "a,b", " a ", true, ""},
    {qbxopt_string, "a,b", "", true, ""},
    {qbxopt_string, "a,b", "A", false, "The value 'A' for tag 'k' is not valid.\nThe set of valid values is 'a,b'."},
    {qbxopt_quantity, "1-10", "5", true, ""},
    {qbxopt_quantity, "1-10", "5mm", false,
     "The value '5mm' for tag 'k' is not valid.\nThe set of valid values is '1-10'."},
    {qbxopt_multi_choice, "a,b,c", "a,b,", true, ""},
    {qbxopt_multi_choice, "a,b,c", "", true, ""},
    {qbxopt_multi_choice, "a,b,c", "a,d", false,
     "The value 'd' for tag 'k' is not valid.\nThe set of valid values is 'a,b,c'."},
    {qbxopt_multi_choice, "a,b,c", "a, b", false,
     "The value ' b' for tag 'k' is not valid.\nThe set of valid values is 'a,b,c'."},
    {qbxopt_single_choice, "a,b,c", "b", true, ""},
    {qbxopt_single_choice, "a,b,c", "", false,
     "The value '' for tag 'k' is not valid.\nThe set of valid values is 'a,b,c'."},
    {qbxopt_single_choice, "a,b,c", "a,b", false, "tag 'k' is a single-choice tag and cannot contain a comma"},
    {qbxopt_alias, nullptr, "true", true, ""},
    {qbxopt_alias, nullptr, "1", true, ""},
    {qbxopt_alias, nullptr, "", true, ""},
    {qbxopt_alias, nullptr, "false", false, "tag 'k' is an alias and must be 'true', '1', or ''"},
    {qbxopt_pointer, "a", "whatever", true, ""},
    {11, nullptr, "x", false, "Invalid type (11) for tag \"k\"."},
    {0, nullptr, "x", false, "Invalid type (0) for tag \"k\"."},
    // A null value is no number, no choice and no alias word, but an acceptable text.
    {qbxopt_int, nullptr, nullptr, false, ""},
    {qbxopt_single_choice, "a", nullptr, false, ""},
    {qbxopt_alias, nullptr, nullptr, false, ""},
    {qbxopt_string, "a,b", nullptr, true, ""},
    {qbxopt_list, nullptr, nullptr, true, ""},
};

TEST(QbxoptValidate, AcceptsAndRefusesByTypeAndValidValues) {
    for (const ValidationCase& c : kValidationCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " valid '" << (c.valid ? c.valid : "<none>")
                                        << "' value '" << (c.value ? c.value : "<null>") << "'");
        Db db = MakeDb();
        QBXopt_node node;
        // Sets the fields that the test does not fill in, before the three that matter are
        // assigned.
        qbxopt_initnode(&node);
        // The key and the valid list borrow constant text, so this node must not be freed through
        // the library and nothing may write through these pointers.
        node.key = const_cast<char*>("k");
        node.type = c.type;
        node.valid = const_cast<char*>(c.valid);
        EXPECT_EQ(qbxopt_validate(db.get(), &node, c.value), c.accepted ? 1 : 0);
        // The database is new for each case, so an empty errtext means that this call wrote no
        // message; the refused null values are such cases.
        EXPECT_STREQ(db->errtext, c.message);
    }
}

TEST(QbxoptValidate, LongTextsAreComparedWhole) {
    std::string longEntry(3000, 'x');
    // Both the list entry and the value are 3000 characters long, so cutting either one to a
    // shorter buffer would spoil the match.
    std::string valid = "short," + longEntry;
    Db db = MakeDb();
    QBXopt_node node;
    qbxopt_initnode(&node);
    node.key = const_cast<char*>("k");
    node.type = qbxopt_multi_choice;
    // The node points into the string's own buffer, so valid must stay alive and unchanged while
    // the node is used.
    node.valid = valid.data();
    EXPECT_EQ(qbxopt_validate(db.get(), &node, longEntry.c_str()), 1);
    // The value differs only in its 3001st character. A comparison that stopped earlier would
    // accept it.
    EXPECT_EQ(qbxopt_validate(db.get(), &node, (longEntry + "y").c_str()), 0);
}

// One qbxopt_put on the option k: result is its return value, 3 for a value that fails validation,
// and stored is what qbxopt_get finds afterwards. Booleans are stored as lower-case words, so TRUE
// and 1 both become true, while the int " 12 " keeps its blanks.
struct StoredCase {
    int type;
    const char* put;
    int result;
    const char* stored;
};

// What put stores once a value has passed validation.
const StoredCase kStoredCases[] = {
    {qbxopt_boolean, "TRUE", 0, "true"}, {qbxopt_boolean, "1", 0, "true"},
    {qbxopt_boolean, "0", 0, "false"},   {qbxopt_boolean, "FALSE", 0, "false"},
    {qbxopt_boolean, "yes", 3, "false"}, {qbxopt_int, " 12 ", 0, " 12 "},
    {qbxopt_int, "12abc", 3, "0"},       {qbxopt_string, "any text", 0, "any text"},
};

TEST(QbxoptValidate, PutStoresNormalisedValuesAndKeepsOldOnRefusal) {
    for (const StoredCase& c : kStoredCases) {
        SCOPED_TRACE(c.put);
        // The default must itself suit the type, and it doubles as the old value: after the
        // refused yes the boolean still reads false, and after 12abc the int still reads 0.
        const QBXopt_entry table[] = {
            {"k", c.type == qbxopt_boolean ? "false" : "0", nullptr, 0, c.type, 0, nullptr, nullptr, nullptr, nullptr},
            {}};
        Db db = MakeDb(table);
        EXPECT_EQ(qbxopt_put(db.get(), "k", c.put), c.result);
        EXPECT_EQ(Value(db.get(), "k"), c.stored);
    }
}

TEST(QbxoptValidate, NumbersReadLikeValidation) {
    // The getters work from the stored text, whatever the declared type, so string options serve
    // here too. The names yes and Yes differ in case alone and are two separate options.
    const QBXopt_entry table[] = {{"hex", "0x1F", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr},
                                  {"neg", "-1", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr},
                                  {"real", " 2.5 ", nullptr, 0, qbxopt_float, 0, nullptr, nullptr, nullptr, nullptr},
                                  {"text", "12abc", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
                                  {"yes", "true", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
                                  {"Yes", "TRUE", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
                                  {}};
    Db db = MakeDb(table);
    // The prefix selects base 16: 1 * 16 + 15 = 31.
    EXPECT_EQ(qbxopt_getint(db.get(), "hex"), 31);
    // Minus one wraps to the largest 32-bit unsigned value.
    EXPECT_EQ(qbxopt_getuint(db.get(), "neg"), 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(qbxopt_getdouble(db.get(), "real"), 2.5);
    // Text after the digits spoils the whole number, so the answer is 0 and not 12. A missing key
    // gives 0 as well, so the caller cannot tell the two apart by the result.
    EXPECT_EQ(qbxopt_getint(db.get(), "text"), 0);
    EXPECT_EQ(qbxopt_getint(db.get(), "missing"), 0);
    // The value is looked at here, not the name. A string option keeps TRUE as it was given,
    // whereas a boolean option would have stored it as true.
    EXPECT_EQ(qbxopt_getbool(db.get(), "yes"), 1);
    EXPECT_EQ(qbxopt_getbool(db.get(), "Yes"), 0);  // letter case counts here
}

}  // namespace
