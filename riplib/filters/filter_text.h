#pragma once
#include <charconv>
#include <string>

// Numbers in the files the filters write are in the "C" form whatever the
// host's locale: printf's "%.Nf" without its locale.
inline void append_fixed(std::string& out, double value, int decimals) {
    // Room for the largest double with its decimals.
    char text[352];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc()) out.append(text, result.ptr);
}
