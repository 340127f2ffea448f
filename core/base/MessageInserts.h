#pragma once
#include <initializer_list>
#include <string>

// One value for an insert of a message text: a number or a text.
class MessageInsert {
  public:
    MessageInsert(int value) : m_kind(Kind::Integer), m_integer(value) {}
    MessageInsert(long value) : m_kind(Kind::Integer), m_integer(value) {}
    MessageInsert(long long value) : m_kind(Kind::Integer), m_integer(value) {}
    MessageInsert(unsigned value) : m_kind(Kind::Integer), m_integer(value) {}
    MessageInsert(unsigned long value) : m_kind(Kind::Integer), m_integer(static_cast<long long>(value)) {}
    MessageInsert(double value) : m_kind(Kind::Real), m_real(value) {}
    MessageInsert(const char* text) : m_kind(Kind::Text), m_text(text ? text : "") {}
    MessageInsert(const std::string& text) : m_kind(Kind::Text), m_text(text) {}

    // The value formatted by one printf conversion ("d", "5.2f", "s", "x", ...).
    std::string Format(const std::string& conversion) const;

  private:
    enum class Kind { Integer, Real, Text };
    Kind m_kind;
    long long m_integer = 0;
    double m_real = 0;
    std::string m_text;
};

// Fills a message text's inserts as FormatMessage does: "%1" to "%99" take the inserts in order,
// "%1!d!" formats one with a printf conversion (a bare "%1" is "%1!s!"); "%%", "%n" (CR LF), "%t",
// "%.", "%!" and "% " give their characters, "%0" ends the text. An insert that has no value stays
// as it is written. Numbers follow the "C" locale.
std::string FormatInserts(const std::string& format, std::initializer_list<MessageInsert> inserts);
