#pragma once
#include <string>
#include <vector>

// The rules of the RIP log's text, as its edit view holds it (lines end in "\r\n").
namespace RipLogText {

// Texts shorter than this get "\r\n" for each "\n"; longer ones are appended as they are.
constexpr size_t kConvertBelow = 900;
// The largest text limit the log keeps.
constexpr size_t kMaxLimit = 1048576;

// Appends text to the log; once the log is longer than two thirds of limit, everything before
// the line that holds its middle character gives way to one "\r\n", so the newer half stays.
// True when the log was cut so.
bool Append(std::string& log, const std::string& text, size_t limit);

// The log's lines without their ends, as the printout lays them out.
std::vector<std::string> Lines(const std::string& log);

}  // namespace RipLogText
