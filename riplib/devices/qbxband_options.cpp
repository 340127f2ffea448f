/*
 * Turns the option string into fields of qbxband_options by means of one table. Each item is
 * matched to a row of kKeys, whose kind selects the conversion and whose member pointer says where
 * the result goes. Values are written straight into the caller's struct as the items are met, so a
 * failure leaves the items before it applied. For ";bits=8;color=RGB" the first item sets bits to
 * 8 and the second looks RGB up in kColours and sets color to 1.
 */
#include "riplib/devices/qbxband_options.h"

#include <string_view>
#include <vector>

#include "riplib/devices/device_options.h"

#include "riplib/devices/qbxband.h"

namespace {

// The kind also fixes which member pointer a row must carry: the parser dereferences it without a
// check, so an integer kind needs an int member, Real and Length a double, Text and Name a string.
enum class Kind {
    Flag,       // sets the int to 1
    Accepted,   // no effect
    Integer,    // number, truncated
    Real,       // number
    Length,     // number with a unit letter, in inches; pixels negated
    LengthInt,  // length, truncated
    Format,
    FmtOptions,
    Compression,
    Colour,
    Text,  // bounded text; an empty value restores the default
    Name,  // any length
};

// One of the three members is set, by the kind's value type.
struct Key {
    const char* key;
    Kind kind;
    int qbxband_options::*integer = nullptr;
    double qbxband_options::*real = nullptr;
    std::string qbxband_options::*text = nullptr;
};

// These three helpers let the compiler check the member's type and leave the other two pointers
// null.
constexpr Key I(const char* key, Kind kind, int qbxband_options::*m) { return {key, kind, m, nullptr, nullptr}; }
constexpr Key R(const char* key, Kind kind, double qbxband_options::*m) { return {key, kind, nullptr, m, nullptr}; }
constexpr Key T(const char* key, Kind kind, std::string qbxband_options::*m) {
    return {key, kind, nullptr, nullptr, m};
}

// Keys matched by prefix in this order, so ";colorsfill2" counts as ";colorsfill".
const Key kKeys[] = {
    I(";format=", Kind::Format, &qbxband_options::format),
    I(";fmtoptions=", Kind::FmtOptions, &qbxband_options::fmtoptions),
    I(";subimages", Kind::Flag, &qbxband_options::subimages),
    I(";separations=", Kind::Integer, &qbxband_options::separations),
    I(";compression=", Kind::Compression, &qbxband_options::compression),
    I(";colorsfill", Kind::Flag, &qbxband_options::colorsfill),
    I(";roll", Kind::Flag, &qbxband_options::roll),
    {";interpolate", Kind::Accepted},
    I(";granularity=", Kind::Integer, &qbxband_options::granularity),
    I(";color=", Kind::Colour, &qbxband_options::color),
    I(";bits=", Kind::Integer, &qbxband_options::bits),
    I(";bluenoise=", Kind::Integer, &qbxband_options::bluenoise),
    R(";largenoise=", Kind::Real, &qbxband_options::largenoise),
    I(";cmy", Kind::Flag, &qbxband_options::cmy),
    R(";width=", Kind::Length, &qbxband_options::width),
    R(";height=", Kind::Length, &qbxband_options::height),
    I(";autobbox=", Kind::LengthInt, &qbxband_options::autobbox),
    R(";dpi=", Kind::Real, &qbxband_options::dpi),
    R(";ydpi=", Kind::Real, &qbxband_options::ydpi),
    I(";bandsize=", Kind::Integer, &qbxband_options::bandsize),
    I(";threshold=", Kind::Integer, &qbxband_options::threshold),
    I(";bufsize=", Kind::Integer, &qbxband_options::bufsize),
    I(";totalsize=", Kind::Integer, &qbxband_options::totalsize),
    I(";bandworkers=", Kind::Integer, &qbxband_options::bandworkers),
    I(";supersample=", Kind::Integer, &qbxband_options::supersample),
    I(";ncolors=", Kind::Integer, &qbxband_options::ncolors),
    T(";filename=", Kind::Text, &qbxband_options::filename),
    T(";temp=", Kind::Text, &qbxband_options::temp),
    T(";extract=", Kind::Text, &qbxband_options::extract),
    T(";sextract=", Kind::Text, &qbxband_options::sextract),
    T(";iccout=", Kind::Name, &qbxband_options::iccout),
    T(";iccoi=", Kind::Name, &qbxband_options::iccoi),
    T(";iccsim=", Kind::Name, &qbxband_options::iccsim),
    T(";iccvecin=", Kind::Name, &qbxband_options::iccvecin),
    T(";iccrasin=", Kind::Name, &qbxband_options::iccrasin),
};

// Tested in order by prefix.
constexpr device_option_keyword kFormats[] = {{"hs", 3},    {"rmx", 4},  {"brisque", 16}, {"tif", 1},
                                              {"jpeg", 10}, {"png", 15}, {"gif", 14},     {"ps", 12},
                                              {"pdf", 8},   {"none", 0}, {"j2k", 17},     {"memory", 18}};
// Each keyword has its own bit, so several can be combined in fmtoptions.
constexpr device_option_flag kFmtOptions[] = {
    {"nostrips", 0x1, 0},   {"lsb", 0x2, 0},          {"msb", 0x4, 0},          {"xpad", 0x20, 0},
    {"veltoucr", 0x800, 0}, {"veltocmyk", 0x2000, 0}, {"multipage", 0x4000, 0}, {"tiffextrasamples", 0x8000, 0},
    {"alpha", 0x10000, 0}};
constexpr device_option_keyword kColours[] = {{"CMYK", 4}, {"RGB", 1}, {"GRAY", 2}};

}  // namespace

// Options absent from the string keep what the caller put in the struct. `problem` may be null,
// and it is written only on failure.
qbxband_parse_result qbxband_parse_options(const char* text, qbxband_options* options, std::string* problem) {
    // A null text is read as an empty string, which has no separator.
    const std::string_view all = text != nullptr ? text : "";
    options->has_separator = all.find(';') != std::string_view::npos;
    // Built once from kKeys and kept in the same order, because the index found among the names is
    // used to pick the row in kKeys.
    static const std::vector<std::string_view> kKeyNames = device_option_key_names(kKeys);
    for (std::string_view item : device_option_items(all)) {
        std::string_view value;
        const int index = device_option_key(item, kKeyNames, &value);
        if (index < 0) {
            if (problem != nullptr) *problem = std::string(item);
            return QBXBAND_PARSE_UNKNOWN;
        }
        const Key& key = kKeys[index];
        // At most one of these three pointers is non-null; for ";interpolate" all are null, which
        // is fine because its case touches none.
        int* as_int = key.integer != nullptr ? &(options->*key.integer) : nullptr;
        double* as_real = key.real != nullptr ? &(options->*key.real) : nullptr;
        std::string* as_text = key.text != nullptr ? &(options->*key.text) : nullptr;
        double number;
        switch (key.kind) {
        // A flag can only be switched on; its item has no form that writes 0.
        case Kind::Flag: *as_int = 1; break;
        case Kind::Accepted: break;
        // The conversion's result is not looked at here or in the number, length and keyword cases
        // below, so a value that cannot be converted does not end the parse.
        case Kind::Integer: device_option_integer(value, as_int); break;
        case Kind::Real: device_option_number(value, as_real); break;
        case Kind::Length: device_option_length(value, as_real); break;
        case Kind::LengthInt:
            // The order of the tests matters: number is uninitialised until the length has been
            // read, and converting a double outside the range of int is undefined behaviour.
            if (device_option_length(value, &number) && device_option_fits_int(number)) *as_int = int(number);
            break;
        case Kind::Format: device_option_keyword_code(value, kFormats, as_int); break;
        case Kind::Colour: device_option_keyword_code(value, kColours, as_int); break;
        // One item feeds two fields, the compression code and the JPEG quality, so both are passed
        // directly instead of through as_int.
        case Kind::Compression: device_option_compression(value, &options->compression, &options->jpeg_quality); break;
        case Kind::FmtOptions: {
            // Works on a copy that starts from the current bits. It is stored only when the whole
            // value was accepted, so an unknown keyword leaves fmtoptions as it was.
            uint32_t flags = uint32_t(*as_int);
            if (!device_option_flags(value, kFmtOptions, &flags)) {
                if (problem != nullptr) *problem = std::string(item);
                return QBXBAND_PARSE_UNKNOWN;
            }
            *as_int = int(flags);
            break;
        }
        case Kind::Text:
            // A cut text would name another file than the one asked for.
            if (value.size() > QBXBAND_TEXT_MAX) {
                if (problem != nullptr) *problem = key.key;
                return QBXBAND_PARSE_TOO_LONG;
            }
            // An empty value restores the default.
            *as_text = !value.empty() ? std::string(value) : qbxband_options{}.*key.text;
            break;
        // An empty value is stored as it is, and for these fields empty means not given.
        case Kind::Name: *as_text = std::string(value); break;
        }
    }
    return QBXBAND_PARSE_OK;
}
