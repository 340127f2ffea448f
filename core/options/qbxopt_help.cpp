// Help and usage texts built from the options' helps, valid values and aliases.
#include "core/options/qbxopt.h"
#include "core/options/qbxopt_internal.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace qbxopt_detail;

namespace {

// Usage lines put the help in a column when every label is narrower than this.
constexpr size_t kColumnLimit = 31;

const char* Placeholder(const QBXopt_node* node, uint32_t style) {
    switch (node->type) {
    case qbxopt_boolean: return (style & QBXOPT_SWITCHES) ? "" : " <0|1>";
    case qbxopt_int: return " <int>";
    case qbxopt_float: return " <float>";
    case qbxopt_string: return " <string>";
    case qbxopt_single_choice: return " <single>";
    case qbxopt_multi_choice: return " <multi>";
    case qbxopt_pointer: return "<pointer>";
    default: return "";
    }
}

std::string Label(const QBXopt_node* node, uint32_t style) {
    return std::string("-") + node->key + Placeholder(node, style);
}

// Shared by the two passes of qbxopt_usage: MeasureLabel fills width, and only then can
// AppendUsage pad its lines by it.
struct UsageBuild {
    uint32_t style;
    size_t width = 0;
    Text text;
};

// Hidden options are skipped because they are not printed; measuring them would widen the column
// for no visible reason.
int MeasureLabel(QBXopt_node* node, void* context) {
    auto* usage = static_cast<UsageBuild*>(context);
    if (!(node->flags & QBXOPT_HIDDEN)) usage->width = std::max(usage->width, Label(node, usage->style).size());
    return 0;
}

int AppendUsage(QBXopt_node* node, void* context) {
    auto* usage = static_cast<UsageBuild*>(context);
    if (node->flags & QBXOPT_HIDDEN) return 0;
    std::string label = Label(node, usage->style);
    const char* help = node->shorthelp;
    // The alias text stands in only when the alias has no short help of its own.
    const char* alias = !help && node->type == qbxopt_alias ? node->alias : nullptr;
    const char* valid = node->valid;
    Text& text = usage->text;
    int width = int(usage->width);
    bool fits;
    // One label of 31 or more characters switches the whole text to this layout, with each help on
    // the line below its label.
    if (usage->width >= kColumnLimit) {
        fits = text.Format("%s\n", label.c_str());
        if (help) fits = fits && text.Append(help);
        else if (alias) fits = fits && text.Format("Equivalent to '%s'", alias);
        if (valid) fits = fits && text.Format(" (%s)", valid);
    } else if (!help && !alias && !valid) {
        fits = text.Append(label.c_str());
    } else {
        // Pads to the widest label plus one blank: if that is 12 wide, "-n <int>" (8) gets 4
        // blanks of padding and the help starts after 13 characters.
        fits = text.Format("%-*s ", width, label.c_str());
        if (help) fits = fits && text.Append(help);
        else if (alias) fits = fits && text.Format("Equivalent to '%s'", alias);
        if (valid) fits = fits && text.Format(help || alias ? " (%s)" : "can be (%s)", valid);
    }
    // A non-zero result ends the walk, so running out of memory makes qbxopt_usage return null
    // instead of a cut text.
    return fits && text.Append('\n') ? 0 : 1;
}

}  // namespace

extern "C" {

// The long help wins over the short one. The caller frees the malloc'ed result.
char* qbxopt_help(QBXopt_db* db, const char* key) {
    if (!key) {
        SetError(db, "qbxopt_help with key == NULL not yet implemented");
        return nullptr;
    }
    QBXopt_node* node = qbxopt_find(db, key);
    if (!node) return nullptr;
    const char* help = node->longhelp ? node->longhelp : node->shorthelp ? node->shorthelp : "No help available";
    Text text;
    char* result = text.Format("-%s - %s", key, help) ? text.Release() : nullptr;
    if (!result) SetError(db, "error allocating space for string: '%s'", ErrnoText());
    return result;
}

// Both passes must use the same style, since it changes the label lengths. The caller frees the
// result, which is an empty text rather than null when there is nothing to print.
char* qbxopt_usage(QBXopt_db* db, uint32_t style) {
    if (!db) return nullptr;
    UsageBuild usage{style};
    EachInOrder(db->root, MeasureLabel, &usage);
    if (EachInOrder(db->root, AppendUsage, &usage) != 0) return nullptr;
    return usage.text.Release();
}

}  // extern "C"
