/*
 * Decodes fax rows coded one-dimensionally, as alternating white and black run lengths, into the
 * column where each run ends. The code strings are expanded once into two lookup tables, one a
 * colour, so a code is found by a single index instead of bit by bit. NextRow peeks at the coming
 * bits, looks them up and drops only the bits the code used, while Fill tops up the bit store from
 * a buffer read off the stream. Buffer and bit store carry over between calls, so rows come in
 * stream order, each starting at the bit after the last.
 */
#include "riplib/kit/pdffront/KitFaxRuns.h"

#include <array>
#include <cstring>

namespace kitpdf {

namespace {

// The run-length codes of one colour (ITU-T T.4): terminating codes for runs
// of 0 to 63, make-up codes for multiples of 64 up to 1728, then the make-up
// codes both colours share, 1792 to 2560.
const char* const kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};
// Entry i stands for a run of 64 * (i + 1), so the order of the strings matters: the first is 64,
// the last 1728.
const char* const kWhiteMakeUp[27] = {"11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",
                                      "01100100",  "01100101",  "01101000",  "01100111",  "011001100", "011001101",
                                      "011010010", "011010011", "011010100", "011010101", "011010110", "011010111",
                                      "011011000", "011011001", "011011010", "011011011", "010011000", "010011001",
                                      "010011010", "011000",    "010011011"};
const char* const kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",         "0010",
    "00011",        "000101",       "000100",       "0000100",      "0000101",      "0000111",      "00000100",
    "00000111",     "000011000",    "0000010111",   "0000011000",   "0000001000",   "00001100111",  "00001101000",
    "00001101100",  "00000110111",  "00000101000",  "00000010111",  "00000011000",  "000011001010", "000011001011",
    "000011001100", "000011001101", "000001101000", "000001101001", "000001101010", "000001101011", "000011010010",
    "000011010011", "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111", "000001100100",
    "000001100101", "000001010010", "000001010011", "000000100100", "000000110111", "000000111000", "000000100111",
    "000000101000", "000001011000", "000001011001", "000000101011", "000000101100", "000001011010", "000001100110",
    "000001100111"};
const char* const kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101"};
const char* const kSharedMakeUp[13] = {"00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
                                       "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
                                       "000000011101", "000000011110", "000000011111"};

// No entry may be longer, or the shifts in add() would go negative.
constexpr int kLookBits = 13;  // the longest code

// A code found from the next kLookBits bits: its run and its length (0: no code).
struct Code {
    int16_t run = 0;
    uint8_t length = 0;
};
using CodeTable = std::array<Code, 1 << kLookBits>;

// Fills every slot whose leading bits are this code, whatever follows it. Black "11" (run 2) has
// bits = 3 and length 2, so it takes the 2048 slots from 3 << 11 = 6144 to 8191. No code begins
// another of the same colour, so the ranges never overlap.
void add(CodeTable& table, const char* code, int run) {
    const int length = int(std::strlen(code));
    unsigned bits = 0;
    for (int i = 0; i < length; ++i) bits = bits << 1 | unsigned(code[i] == '1');
    const unsigned first = bits << (kLookBits - length), count = 1u << (kLookBits - length);
    for (unsigned i = 0; i < count; ++i) table[first + i] = {int16_t(run), uint8_t(length)};
}

// Slots left untouched keep length 0, which marks bit patterns that are no code, the end-of-line
// code among them.
CodeTable make_table(const char* const* terminating, const char* const* make_up) {
    CodeTable table{};
    for (int run = 0; run < 64; ++run) add(table, terminating[run], run);
    for (int i = 0; i < 27; ++i) add(table, make_up[i], 64 * (i + 1));
    for (int i = 0; i < 13; ++i) add(table, kSharedMakeUp[i], 1792 + 64 * i);
    return table;
}

// Both tables are built on the first call and only read afterwards.
const CodeTable& table_of(bool black) {
    static const CodeTable white = make_table(kWhiteTerminating, kWhiteMakeUp);
    static const CodeTable blacks = make_table(kBlackTerminating, kBlackMakeUp);
    return black ? blacks : white;
}

}  // namespace

FaxRuns::FaxRuns(Stream* coded, int columns) : m_coded(coded), m_columns(columns) {}

// Returns false only when no byte is left to load. Whole bytes go in below the m_count valid bits
// at the top of m_bits, and the bits under those stay zero.
bool FaxRuns::Fill() {
    if (m_next >= m_end) {
        if (m_ended) return false;
        const int got = m_coded->doGetChars(int(sizeof m_buffer), m_buffer);
        m_next = 0;
        m_end = size_t(got > 0 ? got : 0);
        // A short read is taken as the end of the data, so the stream is not asked again.
        if (m_end < sizeof m_buffer) m_ended = true;
        if (m_end == 0) return false;
    }
    // Above 56 bits a whole byte no longer fits, and the shift would be negative.
    while (m_count <= 56 && m_next < m_end) {
        m_bits |= uint64_t(m_buffer[m_next++]) << (56 - m_count);
        m_count += 8;
    }
    return true;
}

// Returns the next n bits without consuming them, with zeros standing in past the end of the data.
// n must be 1 to 57: a shift by 64 is undefined, and Fill can't promise more than 57 bits.
unsigned FaxRuns::Peek(int n) {
    while (m_count < n && Fill()) {}
    return unsigned(m_bits >> (64 - n));
}

// A row starts white, so one that begins black has a white run of 0 first: three black pixels in
// three columns give {0, 3}. On false, ends may hold the runs decoded before the failure.
bool FaxRuns::NextRow(std::vector<int>& ends) {
    ends.clear();
    int at = 0;
    bool black = false;
    while (at < m_columns) {
        const CodeTable& table = table_of(black);
        int run = 0;
        for (;;) {
            // The length check matters because of the zero padding: a lone final 1 bit would look
            // like white "1000", a run of 3, though only one of its four bits exists.
            const Code code = table[Peek(kLookBits)];
            // No code, or one that runs past the data's end.
            if (code.length == 0 || code.length > m_count) return false;
            m_bits <<= code.length;
            m_count -= code.length;
            run += code.run;
            // A run ends only with a terminating code, even if that is 0: white 64 is "11011"
            // followed by "00110101".
            if (code.run < 64) break;
            // Make-up codes past the row (and past what an int counts) make no row.
            if (run > m_columns) return false;
        }
        at += run;
        if (at > m_columns) return false;
        ends.push_back(at);
        black = !black;
    }
    return true;
}

}  // namespace kitpdf
