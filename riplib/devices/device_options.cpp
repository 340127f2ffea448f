/*
 * Cuts an option string into its ';' items, finds which table key an item begins with, and reads
 * the rest as a number, length, keyword or set of flags. A device calls device_option_items first,
 * then device_option_key on an item, then the reader that suits the key. The integer and length
 * readers build on device_option_number, which tries the radix form before the decimal one. The
 * views handed out point into the caller's string, so that string must outlive them. No state is
 * kept between calls.
 */
#include "riplib/devices/device_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "riplib/api/kelv3nt.h"

std::vector<std::string_view> device_option_items(std::string_view options) {
    std::vector<std::string_view> items;
    size_t start = options.find(';');
    while (start != std::string_view::npos) {
        // Searching from start + 1 passes the item's own ';': "dev;a=1;b" gives ";a=1" and ";b",
        // and a string without ';' gives an empty list.
        const size_t end = options.find(';', start + 1);
        items.push_back(options.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        start = end;
    }
    return items;
}

int device_option_key(std::string_view item, std::span<const std::string_view> keys, std::string_view* value) {
    for (size_t i = 0; i < keys.size(); ++i) {
        // substr stops at the item's end, so an item shorter than the key simply compares unequal.
        // A key that is the beginning of another must stand after it in the table, or the longer
        // one is never reached.
        if (item.substr(0, keys[i].size()) == keys[i]) {
            *value = item.substr(keys[i].size());
            return int(i);
        }
    }
    return -1;
}

namespace {

// The radix form base#digits, base 2 to 36, an integer.
bool radix_number(std::string_view text, double* number) {
    const size_t hash = text.find('#');
    int base = 0;
    if (hash == 0 || hash == std::string_view::npos) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + hash, base);
    // The base must fill the text up to '#', and at least one digit must follow, so "16#" is
    // refused.
    if (ec != std::errc() || end != text.data() + hash || base < 2 || base > 36 || hash + 1 == text.size())
        return false;
    // Gathered in a double so that long digit strings do not overflow an int: 16#FF goes 15, then
    // 15 * 16 + 15 = 255.
    double value = 0;
    for (char c : text.substr(hash + 1)) {
        // Letters of either case count from 10; 99 lies above the largest base, so the range test
        // below also refuses any other character.
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : std::isalpha(static_cast<unsigned char>(c))
                              ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                              : 99;
        if (digit >= base) return false;
        value = value * base + digit;
    }
    *number = value;
    return true;
}

}  // namespace

bool device_option_number(std::string_view value, double* number) {
    if (radix_number(value, number)) return true;
    std::string_view digits = value;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // from_chars reads the "C" form whatever the locale; it takes no sign of its own here.
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') return false;
    double parsed = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, std::chars_format::general);
    // The number must use up the whole text, so "12x" fails. from_chars also accepts "inf" and
    // "nan", which the isfinite test turns away.
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(parsed)) return false;
    *number = negative ? -parsed : parsed;
    return true;
}

// The limits are exclusive and one past the int range because the fraction is cut off later:
// 2147483647.9 still becomes 2147483647. NaN fails both comparisons.
bool device_option_fits_int(double number) { return number > -2147483649.0 && number < 2147483648.0; }

bool device_option_integer(std::string_view value, int* integer) {
    double number = 0;
    // The range test has to come before the cast, since converting a double that does not fit an
    // int is undefined.
    if (!device_option_number(value, &number) || !device_option_fits_int(number)) return false;
    *integer = int(number);
    return true;
}

bool device_option_length(std::string_view value, double* length) {
    double scale = 1.0;
    // "254m" gives 254 / 25.4 = 10 inches, "36u" gives 0.5 and "300p" gives -300. Unit letters are
    // lower case only.
    if (!value.empty() && std::isalpha(static_cast<unsigned char>(value.back()))) {
        switch (value.back()) {
        case 'i': scale = 1.0; break;
        case 'm': scale = 1.0 / 25.4; break;
        case 'u': scale = 1.0 / 72.0; break;
        case 'p': scale = -1.0; break;  // pixels, which the geometry reads from the sign
        default: return false;
        }
        value.remove_suffix(1);
    }
    double number = 0;
    // A unit letter alone leaves an empty text here, which is refused as no number.
    if (!device_option_number(value, &number)) return false;
    *length = number * scale;
    return true;
}

bool device_option_keyword_code(std::string_view value, std::span<const device_option_keyword> table, int* code) {
    for (const device_option_keyword& k : table) {
        if (value.substr(0, k.name.size()) == k.name) {
            *code = k.code;
            return true;
        }
    }
    return false;
}

void device_option_compression(std::string_view value, int* compression, int* jpeg_quality) {
    static constexpr device_option_keyword kCompressions[] = {
        {"none", KELV_COMP_NONE},    {"lzw", KELV_COMP_LZW},      {"packbits", KELV_COMP_PACKBITS},
        {"ccittfax3", KELV_COMP_G3}, {"ccittfax4", KELV_COMP_G4}, {"zip", KELV_COMP_ZIP},
        {"jpeg", KELV_COMP_JPEG},
    };
    // Without a match both outputs keep the values the caller put in, so defaults must be set
    // beforehand.
    if (!device_option_keyword_code(value, kCompressions, compression)) return;
    if (*compression != KELV_COMP_JPEG) return;
    // The option builder writes "jpeg:" and the quality.
    const std::string_view rest = value.substr(std::min(value.size(), std::string_view("jpeg").size() + 1));
    // The min above matters for a bare "jpeg": substr throws when its start lies past the end, and
    // here it would be 5 in a text of 4.
    int quality = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), quality);
    // "jpeg:85" leaves "85" and sets 85; with no digits after the separator the earlier quality
    // stands.
    if (ec == std::errc() && end != rest.data()) *jpeg_quality = quality;
}

bool device_option_flags(std::string_view value, std::span<const device_option_flag> table, uint32_t* flags,
                         bool skip_unknown) {
    // Collected in a copy, so that a word refused halfway leaves the caller's flags as they were.
    uint32_t result = *flags;
    size_t pos = 0;
    while (pos < value.size()) {
        const std::string_view rest = value.substr(pos);
        const device_option_flag* found = nullptr;
        for (const device_option_flag& f : table) {
            if (rest.substr(0, f.name.size()) == f.name) {
                found = &f;
                break;
            }
        }
        if (found == nullptr && !skip_unknown) return false;
        if (found == nullptr) {
            while (pos < value.size() && std::isalnum(static_cast<unsigned char>(value[pos]))) ++pos;
            // Steps over the separator, and also guarantees progress when the text starts with one
            // and the loop above did not move.
            ++pos;
            continue;
        }
        // Clearing comes before setting, so a bit named in both masks ends up set.
        result = (result & ~found->clear) | found->set;
        // After the last word this lands one past the end; the loop test stops there before substr
        // could throw.
        pos += found->name.size() + 1;
    }
    *flags = result;
    return true;
}
