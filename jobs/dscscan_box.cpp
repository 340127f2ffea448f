/*
 * Works out a scanned document's box from the stored comment values, without reading the file
 * again. dscscan_bounding_box takes the header as lying between the first "%!" and the first
 * "%%EndComments" and tries four keywords in order. Each candidate goes through BoxFrom, which
 * settles "(atend)" first and then parses the numbers. The caller's outputs are written on success
 * alone, so a return of 0 leaves them as they were.
 */
#include <cstdio>
#include <limits>
#include <string>

#include "jobs/dscscan.h"
#include "jobs/dscscan_value.h"

namespace {

// The value that stands for the key: a value that says "(atend)" gives way to the last one.
bool Resolved(const std::vector<DscValue>& values, const DscValue& value, std::string* text) {
    if (value.text.find("(atend)") == std::string::npos) return *text = value.text, true;
    const DscValue& last = values.back();
    // The values must not be empty, as back() is taken above. When the last value says "(atend)"
    // too, there is no box.
    if (last.text.find("(atend)") != std::string::npos) return false;
    *text = last.text;
    return true;
}

bool FourNumbers(const std::string& text, double box[4]) {
    int used = 0;
    // The "C" locale's numbers: sscanf follows the locale, so read each field by hand.
    size_t p = 0;
    for (int i = 0; i < 4; ++i) {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        size_t end = text.find_first_of(" \t", p);
        if (end == std::string::npos) end = text.size();
        // A missing field arrives here as an empty string and fails, so "0 0 612" is refused; text
        // after the fourth number is ignored.
        if (!DscReadNumber(text.substr(p, end - p), &box[i])) return false;
        p = end;
        ++used;
    }
    return used == 4;
}

bool BoxFrom(const std::vector<DscValue>& values, const DscValue& value, double box[4]) {
    std::string text;
    return Resolved(values, value, &text) && FourNumbers(text, box);
}

}  // namespace

extern "C" int dscscan_bounding_box(const DscScanner* scanner, double* x1, double* y1, double* x2, double* y2) {
    if (!scanner || !scanner->store) return 0;
    std::vector<DscValue> header = DscValues(scanner->store, "%!");
    if (header.empty()) return 0;
    long header_start = header.front().offset;
    long header_end = std::numeric_limits<long>::max();
    std::vector<DscValue> end_comments = DscValues(scanner->store, "%%EndComments");
    if (!end_comments.empty()) header_end = end_comments.front().offset;

    // The most precise box the header gives, then any "%%BoundingBox:" of the file.
    static const char* const kHeaderKeys[] = {
        "%%HiresBoundingBox:", "%%PageBoundingBox:", "%%BoundingBox:", "%ADO_ImageableArea:"};
    double box[4];
    bool found = false;
    for (const char* key : kHeaderKeys) {
        std::vector<DscValue> values = DscValues(scanner->store, key);
        if (values.empty()) continue;
        const DscValue& first = values.front();
        // The first value's own place is tested, but an "(atend)" there may take its numbers from
        // beyond header_end. A value that does not parse lets the next keyword try.
        if (first.offset > header_start && first.offset < header_end && BoxFrom(values, first, box)) {
            found = true;
            break;
        }
    }
    if (!found) {
        std::vector<DscValue> values = DscValues(scanner->store, "%%BoundingBox:");
        found = !values.empty() && BoxFrom(values, values.front(), box);
    }
    if (!found) return 0;
    if (x1) *x1 = box[0];
    if (y1) *y1 = box[1];
    if (x2) *x2 = box[2];
    if (y2) *y2 = box[3];
    return 1;
}
