/*
 * Turns the device's option string into the fields of dualres_options. The string is cut into
 * items, each item's key is looked up in a table, and the row found supplies the kind, which picks
 * the converter, and a member pointer, which picks the field. Values go straight into the caller's
 * struct as items are met, so those ahead of an unknown key stay applied when the parse fails.
 */
#include "riplib/devices/dualres_options.h"

#include <string_view>
#include <vector>

#include "riplib/devices/device_options.h"

namespace {

enum class Kind { Integer, Real, Length, Format, FmtOptions, Compression, Text, Flag, Accepted };

// A row whose kind reads a member pointer must set that pointer: the parser dereferences it
// without a test.
struct Key {
    const char* key;
    Kind kind;
    int dualres_options::*integer = nullptr;
    double dualres_options::*real = nullptr;
    std::string dualres_options::*text = nullptr;
};

// The kind can be overridden because a Flag row also stores through an int member.
constexpr Key I(const char* key, int dualres_options::*m, Kind kind = Kind::Integer) {
    return {key, kind, m, nullptr, nullptr};
}
constexpr Key R(const char* key, double dualres_options::*m, Kind kind = Kind::Real) {
    return {key, kind, nullptr, m, nullptr};
}
constexpr Key T(const char* key, std::string dualres_options::*m) { return {key, Kind::Text, nullptr, nullptr, m}; }

// Matched in this order.
const Key kKeys[] = {
    I(";format=", &dualres_options::format, Kind::Format),
    {";fmtoptions=", Kind::FmtOptions},
    R(";width=", &dualres_options::width, Kind::Length),
    R(";height=", &dualres_options::height, Kind::Length),
    R(";lwdpi=", &dualres_options::lwdpi),
    R(";ctdpi=", &dualres_options::ctdpi),
    I(";ict=", &dualres_options::ict),
    I(";mct=", &dualres_options::mct),
    I(";vd=", &dualres_options::vd),
    I(";vp=", &dualres_options::vp),
    I(";vcd=", &dualres_options::vcd),
    I(";act=", &dualres_options::act),
    I(";acw=", &dualres_options::acw),
    I(";acw2=", &dualres_options::acw2),
    I(";astop", &dualres_options::astop),
    I(";lwgran=", &dualres_options::lwgran),
    I(";ctgran=", &dualres_options::ctgran),
    I(";bandsize=", &dualres_options::bandsize),
    I(";threshold=", &dualres_options::threshold),
    I(";imagelimit=", &dualres_options::imagelimit),
    I(";bufsize=", &dualres_options::bufsize),
    I(";totalsize=", &dualres_options::totalsize),
    {";compression=", Kind::Compression},
    T(";filename=", &dualres_options::filename),
    T(";temp=", &dualres_options::temp),
    I(";verbose", &dualres_options::verbose, Kind::Flag),
    {";seps", Kind::Accepted},
};

// The format code and the transparent index it implies (-1: left as it is).
struct Format {
    std::string_view name;
    int code, transparent_index;
};
// No name here is the start of another, so the row order does not affect the prefix match.
constexpr Format kFormats[] = {{"hs", 3, -1}, {"rmx", 4, 2},     {"brisque", 16, 2}, {"tif", 7, 0},
                               {"it8", 7, 0}, {"extern", 11, 0}, {"none", 0, -1}};

constexpr device_option_flag kFmtOptions[] = {
    {"nostrips", 0x1, 0}, {"xpad", 0x20, 0}, {"lsb", 0x2, 0},      {"msb", 0x4, 0},     {"page", 0x40, 0},
    {"nopage", 0, 0x40},  {"hc", 0x80, 0},   {"autolw", 0x100, 0}, {"minct", 0x200, 0},
};

// Compares only as many characters as the name has, so "tiff" matches "tif" and gives code 7 with
// transparent index 0. An unknown name changes nothing and is not reported.
void set_format(std::string_view value, dualres_options* o) {
    for (const Format& f : kFormats) {
        // substr stops at the value's end, so a value shorter than the name just compares unequal.
        if (value.substr(0, f.name.size()) != f.name) continue;
        o->format = f.code;
        if (f.transparent_index >= 0) o->transparent_index = f.transparent_index;
        return;
    }
}

}  // namespace

bool dualres_parse_options(const char* text, dualres_options* options, std::string* problem) {
    static const std::vector<std::string_view> kKeyNames = device_option_key_names(kKeys);
    // A string_view must not be built from a null pointer; null text parses as no options.
    const std::string_view all = text != nullptr ? text : "";
    for (std::string_view item : device_option_items(all)) {
        std::string_view value;
        const int index = device_option_key(item, kKeyNames, &value);
        if (index < 0) {
            // The item is a view into the whole text, so the pointer difference is its offset: for
            // ";vp=2;foo=1;vd=1" the problem becomes ";foo=1;vd=1".
            if (problem != nullptr) *problem = std::string(all.substr(size_t(item.data() - all.data())));
            return false;
        }
        // The index was found in the name list but is used on kKeys, so both must keep the same
        // order.
        const Key& key = kKeys[index];
        switch (key.kind) {
        case Kind::Integer: device_option_integer(value, &(options->*key.integer)); break;
        case Kind::Real: device_option_number(value, &(options->*key.real)); break;
        case Kind::Length: device_option_length(value, &(options->*key.real)); break;
        case Kind::Format: set_format(value, options); break;
        case Kind::FmtOptions:
            // A word the device does not know is passed over, up to its separator.
            device_option_flags(value, kFmtOptions, &options->fmtoptions, true);
            break;
        case Kind::Compression: device_option_compression(value, &options->compression, &options->jpeg_quality); break;
        // The default is taken from a fresh struct, not from what the field held, so
        // ";filename=a;filename=" ends as "output".
        case Kind::Text:
            // An empty value keeps the default; a longer one is cut.
            options->*key.text =
                !value.empty() ? std::string(value.substr(0, DUALRES_TEXT_MAX)) : dualres_options{}.*key.text;
            break;
        // The value is not looked at; the key's presence is enough.
        case Kind::Flag: options->*key.integer = 1; break;
        // Listed so that the key does not count as unknown; nothing is stored.
        case Kind::Accepted: break;
        }
    }
    return true;
}
