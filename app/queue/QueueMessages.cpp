/*
 * Fills messages from the string table; the system-error form passes a number, an optional comma
 * and strerror's text to the plain one.
 */
#include "app/queue/QueueMessages.h"

#include "core/base/StringResource.h"

#include <cstring>

std::string QueueText(unsigned id, std::initializer_list<MessageInsert> inserts) {
    return FormatStringText(id, nullptr, inserts);
}

std::string SystemErrorText(unsigned id, int error, const std::string& path, const std::string& target) {
    const char* system = error ? std::strerror(error) : "";
    return QueueText(id, {error, *system ? "," : "", system, path, target});
}
