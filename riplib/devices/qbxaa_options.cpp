/*
 * Turns the device's option text into a filled options structure. A table ties each key to a kind
 * and, where a value is stored, to the member that takes it; the parser splits the text into
 * items, finds the key by prefix and lets the kind choose the conversion. Values land in the
 * caller's structure as they are met, so it should hold the defaults beforehand. The page size
 * functions come afterwards and replace a size of 0.
 */
#include "riplib/devices/qbxaa_options.h"

#include <string_view>
#include <vector>

#include "riplib/devices/device_options.h"

namespace {

// Accepted keys are recognised and have no effect, which keeps them from being refused as unknown.
// Real and Length both fill a double but convert their text differently.
enum class Kind { Flag, Accepted, Integer, Real, Length, Format, FmtOptions, Compression, Text, Filter };

// At most one member pointer is set, and it has to suit the kind: the parser uses it without a
// null test. FmtOptions and Compression name their members directly in the parser instead.
struct Key {
    const char* key;
    Kind kind;
    int qbxaa_options::*integer = nullptr;
    double qbxaa_options::*real = nullptr;
    std::string qbxaa_options::*text = nullptr;
};

// These helpers put the member pointer into the slot of its type, so a table row cannot fill the
// wrong one.
constexpr Key I(const char* key, Kind kind, int qbxaa_options::*m) { return {key, kind, m, nullptr, nullptr}; }
constexpr Key R(const char* key, Kind kind, double qbxaa_options::*m) { return {key, kind, nullptr, m, nullptr}; }
constexpr Key T(const char* key, std::string qbxaa_options::*m) { return {key, Kind::Text, nullptr, nullptr, m}; }

// Keys matched by prefix in this order.
const Key kKeys[] = {
    {";roll", Kind::Accepted},
    I(";ignorebbox", Kind::Flag, &qbxaa_options::ignorebbox),
    I(";autobbox", Kind::Flag, &qbxaa_options::autobbox),
    R(";width=", Kind::Length, &qbxaa_options::width),
    R(";height=", Kind::Length, &qbxaa_options::height),
    R(";dpi=", Kind::Real, &qbxaa_options::dpi),
    {";ydpi=", Kind::Accepted},
    I(";bits=", Kind::Integer, &qbxaa_options::bits),
    I(";granularity=", Kind::Integer, &qbxaa_options::granularity),
    I(";supersample=", Kind::Integer, &qbxaa_options::supersample),
    I(";bandsize=", Kind::Integer, &qbxaa_options::bandsize),
    I(";totalsize=", Kind::Integer, &qbxaa_options::totalsize),
    I(";threshold=", Kind::Integer, &qbxaa_options::threshold),
    I(";bufsize=", Kind::Integer, &qbxaa_options::bufsize),
    T(";filename=", &qbxaa_options::filename),
    I(";format=", Kind::Format, &qbxaa_options::format),
    I(";fmtoptions=", Kind::FmtOptions, &qbxaa_options::fmtoptions),
    I(";compression=", Kind::Compression, &qbxaa_options::compression),
    I(";ncolors=", Kind::Integer, &qbxaa_options::ncolors),
    T(";temp=", &qbxaa_options::temp),
    I(";filter=", Kind::Filter, &qbxaa_options::filter),
    {";extracolors=", Kind::Accepted},
    // The colour follows ";bits=".
    {";color=", Kind::Accepted},
};

constexpr device_option_keyword kFormats[] = {{"hs", 3},   {"rmx", 4},  {"brisque", 16}, {"ig", 1},  {"jpeg", 10},
                                              {"png", 15}, {"gif", 14}, {"ps", 12},      {"pdf", 8}, {"none", 0}};
constexpr device_option_keyword kFilters[] = {{"box", AA_FILTER_BOX}, {"triangle", AA_FILTER_TRIANGLE}};

// Each keyword is looked for once, in this order; other text is skipped.
int fmtoptions(std::string_view value, int flags) {
    struct Option {
        std::string_view name;
        int set, clear;
    };
    // The order decides conflicts: with both lsb and msb in one value, msb is applied later and
    // wins, wherever it stands in the text.
    static constexpr Option kOptions[] = {
        {"nostrips", 0x1, 0}, {"xpad", 0x20, 0}, {"lsb", 0x2, 0x4}, {"msb", 0x4, 0x2}};
    for (const Option& o : kOptions) {
        if (value.find(o.name) != std::string_view::npos) flags = (flags & ~o.clear) | o.set;
    }
    return flags;
}

}  // namespace

// A null text counts as empty. On a failure the items before it have already been stored, so the
// options should not be used then.
qbxaa_parse_result qbxaa_parse_options(const char* text, qbxaa_options* options, std::string* problem) {
    // Built once, on the first call. The names keep the order of kKeys, because the index found
    // among them selects the table row below.
    static const std::vector<std::string_view> kKeyNames = device_option_key_names(kKeys);
    for (std::string_view item : device_option_items(text != nullptr ? text : "")) {
        std::string_view value;
        const int index = device_option_key(item, kKeyNames, &value);
        if (index < 0) {
            // The item is a view into the text, so the caller gets a copy of its own. Parsing
            // stops at the first unknown key.
            if (problem != nullptr) *problem = std::string(item);
            return QBXAA_PARSE_UNKNOWN;
        }
        const Key& key = kKeys[index];
        switch (key.kind) {
        case Kind::Flag: options->*key.integer = 1; break;
        case Kind::Accepted: break;
        case Kind::Integer: device_option_integer(value, &(options->*key.integer)); break;
        case Kind::Real: device_option_number(value, &(options->*key.real)); break;
        case Kind::Length: device_option_length(value, &(options->*key.real)); break;
        case Kind::Format: device_option_keyword_code(value, kFormats, &(options->*key.integer)); break;
        case Kind::Filter: device_option_keyword_code(value, kFilters, &(options->*key.integer)); break;
        case Kind::FmtOptions: options->fmtoptions = fmtoptions(value, options->fmtoptions); break;
        case Kind::Compression: device_option_compression(value, &options->compression, &options->jpeg_quality); break;
        case Kind::Text:
            // An empty value restores the default.
            options->*key.text = !value.empty() ? std::string(value) : qbxaa_options{}.*key.text;
            break;
        }
    }
    // A factor of 0 or less would divide the page by nothing.
    if (options->supersample < 1) {
        if (problem != nullptr) *problem = ";supersample=" + std::to_string(options->supersample);
        return QBXAA_PARSE_SUPERSAMPLE;
    }
    return QBXAA_PARSE_OK;
}

// Only 0 is replaced. A negative size passes through, and qbxaa_open takes it as a pixel count.
double qbxaa_page_width(const qbxaa_options& options) { return options.width != 0 ? options.width : 18.0; }
double qbxaa_page_height(const qbxaa_options& options) { return options.height != 0 ? options.height : 99.0; }
