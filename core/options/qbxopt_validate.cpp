// Validation of option values by type and by the valid-values list.
#include "core/options/qbxopt.h"
#include "core/options/qbxopt_internal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace qbxopt_detail;

namespace {

bool OnlyWhiteSpace(const char* text) {
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    return *text == '\0';
}

// Reads an integer and tells where reading stopped; trailing text is the caller's business.
long long LeadingInteger(const char* text, const char** end) {
    char* stop;
    long long number = std::strtoll(text, &stop, 10);
    // "0x1F" first reads as 0 and stops at the 'x', then is read again in base 16 as 31. Base 10
    // comes first so that "010" means 10 and not octal 8.
    if (*stop == 'x' || *stop == 'X') number = std::strtoll(text, &stop, 16);
    *end = stop;
    return number;
}

// Only text is folded, so word must be given in lower case.
bool EqualsIgnoringCase(const char* text, const char* word) {
    for (; *text && *word; ++text, ++word) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *word) return false;
    }
    // Equal only if both ended together, so "tru" does not pass for "true".
    return *text == *word;
}

std::string Trimmed(const char* text) {
    std::string_view view(text);
    auto first = view.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string_view::npos) return {};
    auto last = view.find_last_not_of(" \t\n\r\f\v");
    return std::string(view.substr(first, last - first + 1));
}

// Takes an entry such as "1-10", both ends included, or "5-" with no upper end. strtod consumes a
// leading sign, so in "-5-5" the first '-' belongs to the low end and the second separates.
bool MatchesRange(const std::string& entry, const std::string& value) {
    const char* start = entry.c_str();
    char* end;
    double low = std::strtod(start, &end);
    if (end == start) return false;
    double high = 0;
    bool bounded = false;
    if (*end == '-') {
        const char* second = end + 1;
        high = std::strtod(second, &end);
        bounded = end != second;
    }
    // An empty value counts as 0, in line with ReadInteger and ReadDouble: "0-9" accepts it, "1-9"
    // does not.
    double number = 0;
    if (!value.empty()) {
        number = std::strtod(value.c_str(), &end);
        // The whole value has to be a number, so "5mm" is in no range.
        if (end == value.c_str() || *end != '\0') return false;
    }
    return number >= low && (!bounded || number <= high);
}

// Numbers compare by value: for an integer option the entry "16" matches "0x10", and for a float
// "1.0" matches "1". Other types need the same text, including case and any blanks around the
// entry.
bool MatchesEntry(const std::string& entry, const std::string& value, int type) {
    if (entry.find('-') != std::string::npos) return MatchesRange(entry, value);
    const char* end;
    switch (type) {
    case qbxopt_int: return LeadingInteger(entry.c_str(), &end) == LeadingInteger(value.c_str(), &end);
    case qbxopt_float: return std::strtod(entry.c_str(), nullptr) == std::strtod(value.c_str(), nullptr);
    default: return entry == value;
    }
}

// One matching entry is enough. With "1,3-5" the value "4" fails on "1" and passes on the range.
bool MatchesValidList(const char* valid, const std::string& value, int type) {
    std::string_view list(valid);
    for (size_t start = 0;;) {
        size_t comma = list.find(',', start);
        std::string entry(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (MatchesEntry(entry, value, type)) return true;
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
}

void ReportInvalid(QBXopt_db* db, const char* value, const QBXopt_node* node) {
    SetError(db, "The value '%s' for tag '%s' is not valid.\nThe set of valid values is '%s'.", value, node->key,
             node->valid ? node->valid : "");
}

// Every comma-separated item of a choice value must be one of the valid values.
bool ItemsAreValid(QBXopt_db* db, const QBXopt_node* node, const char* value) {
    if (*value == '\0') return true;
    // Without a list the only entry is the empty text, so a choice option that has no valid values
    // refuses every non-empty item.
    const char* valid = node->valid ? node->valid : "";
    // Items are compared untrimmed, so "a, b" looks for " b". The loop stops at the terminator, so
    // a comma at the very end adds no item to check.
    for (const char* item = value; *item;) {
        const char* comma = std::strchr(item, ',');
        std::string text(item, comma ? size_t(comma - item) : std::strlen(item));
        if (!MatchesValidList(valid, text, node->type)) {
            ReportInvalid(db, text.c_str(), node);
            return false;
        }
        if (!comma) break;
        item = comma + 1;
    }
    return true;
}

// Checks the form that the type demands and leaves the error text behind on refusal. Choice types
// are compared with their list here already; string, list, quantity and pointer values pass
// unchecked.
bool PassesTypeCheck(QBXopt_db* db, const QBXopt_node* node, const char* value) {
    switch (node->type) {
    case qbxopt_boolean:
        if (std::strcmp(value, "0") == 0 || std::strcmp(value, "1") == 0 || EqualsIgnoringCase(value, "true") ||
            EqualsIgnoringCase(value, "false"))
            return true;
        SetError(db, "tag '%s' is a boolean and must be 'true', 'false', '1', or '0'", node->key);
        return false;
    case qbxopt_int: {
        long long number;
        // Only the form matters; the number is dropped. An empty text passes, as it reads as 0.
        if (ReadInteger(value, &number)) return true;
        SetError(db, "tag '%s' is an integer; '%s' is not a valid value", node->key, value);
        return false;
    }
    case qbxopt_float: {
        double number;
        if (ReadDouble(value, &number)) return true;
        SetError(db, "tag '%s' is a double; '%s' is not a valid value", node->key, value);
        return false;
    }
    case qbxopt_single_choice:
        // Has to come before ItemsAreValid, which would accept "a,b" as two valid items.
        if (std::strchr(value, ',')) {
            SetError(db, "tag '%s' is a single-choice tag and cannot contain a comma", node->key);
            return false;
        }
        return ItemsAreValid(db, node, value);
    case qbxopt_multi_choice: return ItemsAreValid(db, node, value);
    case qbxopt_alias:
        if (*value == '\0' || std::strcmp(value, "1") == 0 || EqualsIgnoringCase(value, "true")) return true;
        SetError(db, "tag '%s' is an alias and must be 'true', '1', or ''", node->key);
        return false;
    default: return true;
    }
}

bool NullValueIsValid(int type) {
    return type == qbxopt_string || type == qbxopt_list || type == qbxopt_quantity || type == qbxopt_pointer;
}

}  // namespace

namespace qbxopt_detail {

bool ReadInteger(const char* text, long long* number) {
    const char* end;
    *number = LeadingInteger(text, &end);
    return OnlyWhiteSpace(end);
}

// Accepts whatever strtod does, so "1e3" and "inf" pass as well.
bool ReadDouble(const char* text, double* number) {
    char* end;
    *number = std::strtod(text, &end);
    return OnlyWhiteSpace(end);
}

}  // namespace qbxopt_detail

// Gives 1 for a valid value and 0 otherwise. The type's own check comes first, then the comparison
// with the valid values.
extern "C" int qbxopt_validate(QBXopt_db* db, const QBXopt_node* node, const char* value) {
    if (!node) return 0;
    // Relies on qbxopt_boolean being the lowest type and qbxopt_pointer the highest; a type
    // numbered outside them would be refused here.
    if (node->type < qbxopt_boolean || node->type > qbxopt_pointer) {
        SetError(db, "Invalid type (%d) for tag \"%s\".", node->type, node->key ? node->key : "");
        return 0;
    }
    if (!value) return NullValueIsValid(node->type);
    if (!PassesTypeCheck(db, node, value)) return 0;
    // A multiple choice was already checked item by item; compared as a whole, "a,b" would match
    // no single entry. Without a list of valid values the type check alone decides.
    if (node->type == qbxopt_multi_choice || node->type == qbxopt_pointer || !node->valid || !*node->valid) return 1;
    // A string option can always be emptied, even if its list has no empty entry.
    if (node->type == qbxopt_string && *value == '\0') return 1;
    // Trimmed because a range wants the number to end the text: "5 " passes the integer check but
    // would otherwise fail "1-10".
    if (MatchesValidList(node->valid, Trimmed(value), node->type)) return 1;
    ReportInvalid(db, value, node);
    return 0;
}
