/*
 * Turns stored option strings back into offset, page and text, and reads numbers from such text.
 * DscValues ties this together: it strips the keyword to its key, fetches the list items and
 * parses each one.
 */
#include "jobs/dscscan_value.h"

#include <charconv>
#include <cstdio>

DscValue DscParseValue(const std::string& stored) {
    DscValue value;
    long offset = 0;
    int page = 0;
    int used = 0;
    // The count of 2 is reached even without the ">", so used, set only after it matched, proves
    // the tag complete. "<120:3> 0 0" gives 120, 3 and " 0 0", with used at 7.
    if (std::sscanf(stored.c_str(), "<%ld:%d>%n", &offset, &page, &used) == 2 && used > 0) {
        value.offset = offset;
        value.page = page;
        value.text = stored.substr(static_cast<size_t>(used));
    } else {
        value.text = stored;
    }
    return value;
}

std::string DscStoreKey(const std::string& keyword) {
    if (keyword.size() > 1 && (keyword.back() == ':' || keyword.back() == ' '))
        return keyword.substr(0, keyword.size() - 1);
    return keyword;
}

std::vector<DscValue> DscValues(const QBXopt_db* store, const char* keyword) {
    std::vector<DscValue> values;
    std::string key = DscStoreKey(keyword);
    int count = qbxopt_listcount(store, key.c_str());
    for (int i = 0; i < count; ++i) {
        char* item = qbxopt_getlistitem(store, key.c_str(), i);
        if (!item) break;
        values.push_back(DscParseValue(item));
        // The parsed value holds its own copy of the text, so the item can be released here.
        qbxopt_xfree(item);
    }
    return values;
}

bool DscReadNumber(const std::string& text, double* value) {
    // from_chars reads the "C" form whatever the user's locale.
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    // from_chars takes no leading plus sign, so it is stepped over.
    if (p < end && *p == '+') ++p;
    const char* digit = p < end && *p == '-' ? p + 1 : p;
    if (digit >= end || !((*digit >= '0' && *digit <= '9') || *digit == '.')) return false;  // no "inf" or "nan"
    double number = 0;
    auto [stop, error] = std::from_chars(p, end, number);
    if (error != std::errc()) return false;
    while (stop < end && (*stop == ' ' || *stop == '\t')) ++stop;
    // Trailing text makes the whole field fail: "612pt" is no number, and value stays untouched.
    if (stop != end) return false;
    *value = number;
    return true;
}
