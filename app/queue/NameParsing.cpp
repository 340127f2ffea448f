/*
 * Takes file names apart by moving text from the base name into the number, inner number,
 * separation and extension, and compares these parts to sort and group names. Each cut works on
 * what earlier cuts left in the base, so the order of calls decides the result; a cut that finds
 * nothing leaves the base as it is. PrepareNames starts afresh from the paths instead.
 */
#include "app/queue/NameParsing.h"

#include "core/base/PathSeparator.h"
#include "jobs/NGroup.h"

#include <strings.h>

namespace name_parsing {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The position of a last "." part of at most 5 characters, or npos.
size_t ShortDottedPart(const std::string& text) {
    const size_t dot = text.rfind('.');
    // The dot counts towards the length: "scan.tiff" has 9 - 4 = 5 and qualifies, "scan.backup"
    // has 11 - 4 = 7 and does not.
    return dot != std::string::npos && text.size() - dot <= 5 ? dot : std::string::npos;
}

}  // namespace

void CutExtension(NameGrouperName& name) {
    const size_t dot = ShortDottedPart(name.m_base);
    if (dot == std::string::npos) return;
    name.m_extension = name.m_base.substr(dot);
    name.m_base.erase(dot);
}

void CutTrailingNumber(NameGrouperName& name) {
    std::string& b = name.m_base;
    size_t start = b.size();
    while (start > 0 && IsDigit(b[start - 1])) --start;
    if (start == b.size()) return;
    name.m_number = b.substr(start);
    b.erase(start);
}

void CutLeadingNumber(NameGrouperName& name) {
    std::string& b = name.m_base;
    size_t end = 0;
    while (end < b.size() && IsDigit(b[end])) ++end;
    if (end == 0) return;
    name.m_number = b.substr(0, end);
    b.erase(0, end);
}

void CutInnerNumber(NameGrouperName& name) {
    std::string& b = name.m_base;
    if (b.empty()) return;
    size_t at = b.size() - 1;
    while (at > 0 && IsDigit(b[at])) --at;
    // "ab12" stops at 'b' and gives inner number "12" and base "ab"; "a12" and "12" both run down
    // to position 0 and stay whole.
    if (at == 0 || IsDigit(b[at]) || at + 1 == b.size()) return;
    name.m_inner = b.substr(at + 1);
    b.erase(at + 1);
}

void ParseSeparation(NameGrouperName& name) {
    std::string& b = name.m_base;
    if (b.empty()) return;
    if (b.back() == ')') {
        const size_t open = b.rfind('(');
        if (open == std::string::npos) return;
        // For "pic (Cyan)" open is 4 and the length 10 - 4 - 2 = 4, which takes "Cyan" without its
        // brackets; the space before them goes too, leaving "pic".
        name.m_separation = b.substr(open + 1, b.size() - open - 2);
        b.erase(open > 0 && b[open - 1] == ' ' ? open - 1 : open);
    } else if (std::string_view("cCmMyYkK").find(b.back()) != std::string_view::npos) {
        name.m_separation = std::string(1, b.back());
        b.pop_back();
    }
    // This parse yields R, G or B only from brackets, as in "(R)"; a lower-case "c" stays "c".
    static const char* const kSpelt[][2] = {{"C", "Cyan"}, {"M", "Magenta"}, {"Y", "Yellow"}, {"K", "Black"},
                                            {"R", "Red"},  {"G", "Green"},   {"B", "Blue"}};
    for (const auto& spelt : kSpelt)
        if (name.m_separation == spelt[0]) name.m_separation = spelt[1];
}

void StripTrailingPunctuation(NameGrouperName& name) {
    std::string& b = name.m_base;
    while (!b.empty() && !IsAlnum(b.back())) b.pop_back();
    // "pic.ab_" loses its "_" first, and only then is ".ab" the last part that can be cut.
    if (const size_t dot = ShortDottedPart(b); dot != std::string::npos) b.erase(dot);
}

int CompareNames(const NameGrouperName& a, const NameGrouperName& b) {
    if (const int c = a.m_number.compare(b.m_number)) return c;
    if (const int c = a.m_inner.compare(b.m_inner)) return c;
    if (const int c = a.m_base.compare(b.m_base)) return c;
    return a.m_extension.compare(b.m_extension);
}

bool SameGroup(const NameGrouperName& first, const NameGrouperName& candidate) {
    if (first.m_number != candidate.m_number || first.m_inner != candidate.m_inner) return false;
    if (candidate.m_separation.empty())
        return !first.m_base.empty() && !candidate.m_base.empty() && first.m_base[0] == candidate.m_base[0];
    // The test runs one way: a first base "pic" accepts the candidate "pic2", but a first base
    // "pic2" does not accept "pic".
    return candidate.m_base.compare(0, first.m_base.size(), first.m_base) == 0;
}

void PrepareNames(NGroup& group) {
    for (int i = 0; i < group.GetCount(); ++i) {
        NameGrouperName& n = *group.GetAt(i);
        n.m_base.clear(), n.m_number.clear(), n.m_separation.clear(), n.m_inner.clear(), n.m_extension.clear();
    }
    auto cutAnyExtension = [](NameGrouperName& n) {
        // There is no length limit here, unlike in ShortDottedPart: "scan.backup" gives the
        // extension ".backup".
        const size_t dot = n.m_base.rfind('.');
        if (dot == std::string::npos) return;
        n.m_extension = n.m_base.substr(dot);
        n.m_base.erase(dot);
    };
    if (group.GetCount() == 1) {
        NameGrouperName& n = *group.GetFirst();
        n.m_base = FileNamePart(n.GetPath());
        cutAnyExtension(n);
        // ".name.assg" is listed as "name".
        if (!n.m_base.empty() && n.m_base[0] == '.' && strcasecmp(n.m_extension.c_str(), ".assg") == 0)
            n.m_base.erase(0, 1);
        return;
    }
    for (int i = 0; i < group.GetCount(); ++i) {
        NameGrouperName& n = *group.GetAt(i);
        if (FindLastPathSeparator(n.GetPath()) != std::string::npos) n.m_base = FileNamePart(n.GetPath());
    }
    // A member whose path has no separator still has an empty base; when the first member is such
    // a one, no extension is cut from any.
    if (!group.GetCount() || group.GetFirst()->m_base.empty()) return;
    for (int i = 0; i < group.GetCount(); ++i) cutAnyExtension(*group.GetAt(i));
}

}  // namespace name_parsing
