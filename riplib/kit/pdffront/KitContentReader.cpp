#include "riplib/kit/pdffront/KitContentReader.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <poppler/Annot.h>
#include <poppler/Gfx.h>
#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>

#include "riplib/kit/api/kit_large_allocator.h"
#include "riplib/kit/pdffront/KitOutputDev.h"

namespace kitpdf {

namespace {

// ---- Tokens ------------------------------------------------------------------

// The operators read here (save and restore; device colours; path; painting
// and clipping); every other one is Other, read by Poppler's interpreter.
enum class Op { q, Q, g, G, rg, RG, k, K, m, l, c, v, y, h, re, n, f, fstar, S, s, W, Wstar, Other };

struct OpSpec {
    const char* name;
    Op op;
    int args;  // numbers
};

const OpSpec kOps[] = {
    {"q", Op::q, 0},      {"Q", Op::Q, 0}, {"g", Op::g, 1},   {"G", Op::G, 1}, {"rg", Op::rg, 3},    {"RG", Op::RG, 3},
    {"k", Op::k, 4},      {"K", Op::K, 4}, {"m", Op::m, 2},   {"l", Op::l, 2}, {"c", Op::c, 6},      {"v", Op::v, 4},
    {"y", Op::y, 4},      {"h", Op::h, 0}, {"re", Op::re, 4}, {"n", Op::n, 0}, {"f", Op::f, 0},      {"F", Op::f, 0},
    {"f*", Op::fstar, 0}, {"S", Op::S, 0}, {"s", Op::s, 0},   {"W", Op::W, 0}, {"W*", Op::Wstar, 0},
};
const OpSpec kOtherOp = {"", Op::Other, -1};

// The operator of that name: one read here, else kOtherOp.
const OpSpec* find_op(const unsigned char* name, size_t length) {
    static const auto table = [] {
        // By first character and second (0 for a one-character name).
        std::array<std::array<const OpSpec*, 128>, 128> byName{};
        for (const OpSpec& spec : kOps) byName[size_t(spec.name[0])][size_t(spec.name[1])] = &spec;
        return byName;
    }();
    if (length > 2 || name[0] >= 128 || (length == 2 && name[1] >= 128)) return &kOtherOp;
    const OpSpec* spec = table[name[0]][length == 2 ? name[1] : 0];
    return spec != nullptr ? spec : &kOtherOp;
}

// Poppler's lexer's classes: 1 white space, 2 a delimiter, 0 a regular character.
struct CharClasses {
    unsigned char of[256] = {};
    CharClasses() {
        for (unsigned char ch : {0, 9, 10, 12, 13, 32}) of[ch] = 1;
        for (unsigned char ch : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) of[ch] = 2;
    }
};
const CharClasses kClasses;

struct Token {
    // Number: a number as the page writer writes it; Operand: any other operand
    // (a name, string, array, dictionary, a number written otherwise, true,
    // false, null); Operator; Broken: what the reader does not take at all
    // (an inline image, an operand run too long to hand on, a stray delimiter).
    enum Kind { End, Number, Operand, Operator, Broken } kind = End;
    double number = 0;
    const OpSpec* op = nullptr;
    std::string_view name;  // an operator's, until the next token
    size_t length = 0;      // of the token's text
};

// The tokens of a content stream, read in large pieces. The text of the
// current operator's operands and the operator itself is kept in the buffer
// until the next token, for handing on to Poppler.
class Tokens {
  public:
    // With `values`, numbers come with their values; without, only their kind.
    Tokens(Stream* str, bool values) : m_str(str), m_values(values) { m_str->reset(); }
    ~Tokens() { m_str->close(); }
    Tokens(const Tokens&) = delete;
    Tokens& operator=(const Tokens&) = delete;

    Token Next() {
        if (m_run_done) {
            m_run = kNone;
            m_run_done = false;
        }
        for (;;) {
            if (m_pos >= m_len && !Ensure(1)) return {};
            const unsigned char ch = m_buf[m_pos];
            if (kClasses.of[ch] == 1) {
                ++m_pos;
            } else if (ch == '%') {
                while ((m_pos < m_len || Ensure(1)) && m_buf[m_pos] != '\n' && m_buf[m_pos] != '\r') ++m_pos;
            } else {
                break;
            }
        }
        if (!Ensure(kLongest + 1)) return {};
        if (m_run == kNone) m_run = m_pos;
        const unsigned char* start = m_buf + m_pos;
        const unsigned char* end = m_buf + m_len;
        Token token = Scan(start, end);
        if (token.kind == Token::Broken) return token;
        m_pos += token.length;
        if (token.kind == Token::Operator) m_run_done = true;
        return token;
    }

    // Numbers from now on without their values.
    void DropValues() { m_values = false; }

    // The text of the operands since the last operator and of the operator
    // just read.
    const char* RunText() const { return reinterpret_cast<const char*>(m_buf + m_run); }
    size_t RunLength() const { return m_pos - m_run; }

  private:
    static constexpr size_t kNone = size_t(-1);
    static constexpr size_t kPiece = 1 << 17;
    static constexpr size_t kLongest = 1 << 15;  // the longest operand run taken

    // At least n bytes ahead of m_pos, unless the stream ends first; the
    // current operand run stays in the buffer.
    bool Ensure(size_t n) {
        if (m_len - m_pos >= n) return true;
        if (!m_ended) {
            const size_t keep = m_run == kNone ? m_pos : m_run;
            std::memmove(m_buf, m_buf + keep, m_len - keep);
            m_len -= keep;
            m_pos -= keep;
            if (m_run != kNone) m_run -= keep;
            while (!m_ended && m_len - m_pos < n && m_len < kPiece) {
                const int got = m_str->doGetChars(int(kPiece - m_len), m_buf + m_len);
                if (got <= 0) m_ended = true;
                else m_len += size_t(got);
            }
        }
        return m_len > m_pos;
    }

    // The token at p, within the bytes up to end (which hold the whole token
    // unless it is longer than the longest run taken).
    Token Scan(const unsigned char* p, const unsigned char* end) {
        Token token;
        const unsigned char ch = *p;
        const unsigned char* after = p;
        if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '+') {
            token = Number(p, end);
            after = p + token.length;
            // Poppler reads a number up to what is not part of one; the text
            // after it must start another token.
            if (token.kind == Token::Number && after < end && kClasses.of[*after] == 0) token.kind = Token::Broken;
            if (token.kind == Token::Operand) after = Regular(p, end);
        } else if (kClasses.of[ch] == 0) {
            after = Regular(p, end);
            const size_t length = size_t(after - p);
            if (length <= 2 && !(length == 2 && p[0] == 'B' && p[1] == 'I')) {
                token.kind = Token::Operator;
                token.op = find_op(p, length);
                token.name = std::string_view(reinterpret_cast<const char*>(p), length);
            } else if ((length == 4 && (std::memcmp(p, "true", 4) == 0 || std::memcmp(p, "null", 4) == 0)) ||
                       (length == 5 && std::memcmp(p, "false", 5) == 0)) {
                token.kind = Token::Operand;
            } else if (length == 2 && std::memcmp(p, "BI", 2) == 0) {
                token.kind = Token::Broken;  // inline image data follows
            } else {
                token.kind = Token::Operator;
                token.op = find_op(p, length);
            }
            token.name = std::string_view(reinterpret_cast<const char*>(p), length);
        } else if (ch == '/') {
            after = Regular(p + 1, end);
            token.kind = Token::Operand;
        } else if (ch == '(' || ch == '<' || ch == '[') {
            after = Composite(p, end);
            token.kind = after == nullptr ? Token::Broken : Token::Operand;
        } else {
            token.kind = Token::Broken;
        }
        if (token.kind != Token::Broken) {
            token.length = size_t(after - p);
            if (m_pos + token.length - m_run > kLongest || (after == end && !m_ended)) token.kind = Token::Broken;
        }
        return token;
    }

    static const unsigned char* Regular(const unsigned char* p, const unsigned char* end) {
        while (p < end && kClasses.of[*p] == 0) ++p;
        return p;
    }

    // The end of a string, hex string, dictionary or array starting at p;
    // NULL when it does not end within the bytes.
    static const unsigned char* Composite(const unsigned char* p, const unsigned char* end) {
        int nesting = 0;  // of arrays and dictionaries
        while (p < end) {
            const unsigned char ch = *p;
            if (ch == '(') {
                int parens = 1;
                for (++p; p < end && parens > 0; ++p) {
                    if (*p == '\\') {
                        if (++p == end) return nullptr;  // the escaped byte is past the bytes
                    } else if (*p == '(') {
                        ++parens;
                    } else if (*p == ')') {
                        --parens;
                    }
                }
                if (parens > 0) return nullptr;
            } else if (ch == '<' && p + 1 < end && p[1] == '<') {
                ++nesting;
                p += 2;
            } else if (ch == '>' && p + 1 < end && p[1] == '>') {
                --nesting;
                p += 2;
            } else if (ch == '<') {
                while (p < end && *p != '>') ++p;
                if (p == end) return nullptr;
                ++p;
            } else if (ch == '[') {
                ++nesting;
                ++p;
            } else if (ch == ']') {
                --nesting;
                ++p;
            } else if (ch == '%') {
                while (p < end && *p != '\n' && *p != '\r') ++p;
            } else if (ch == ')' || ch == '{' || ch == '}' || ch == '>') {
                return nullptr;
            } else if (kClasses.of[ch] == 1) {
                ++p;
            } else {
                p = ch == '/' ? Regular(p + 1, end) : Regular(p, end);
            }
            if (nesting < 0) return nullptr;
            if (nesting == 0) return p;
        }
        return nullptr;
    }

    // A number as Poppler's lexer reads it: an integer, or a real summed digit
    // by digit after the point (not the nearest double to the text). Taken
    // only in the writer's forms: an optional minus, digits, an optional point
    // and digits, at least one digit, at most nine before the point; anything
    // else is an Operand.
    Token Number(const unsigned char* p, const unsigned char* end) const {
        Token token;
        token.kind = Token::Operand;
        const unsigned char* start = p;
        const bool negative = *p == '-';
        if (negative) ++p;
        int whole = 0, digits = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (digits == 9) return token;
            whole = whole * 10 + (*p - '0');
        }
        if (p < end && *p == '.') {
            ++p;
            const unsigned char* fraction = p;
            while (p < end && *p >= '0' && *p <= '9') ++p;
            digits += int(p - fraction);
            if (m_values) {
                double real = whole;
                double scale = 0.1;
                for (const unsigned char* q = fraction; q < p; ++q) {
                    real = real + scale * (*q - '0');
                    scale *= 0.1;
                }
                token.number = negative ? -real : real;
            }
        } else {
            token.number = negative ? -whole : whole;
        }
        if (digits == 0) return token;
        token.kind = Token::Number;
        token.length = size_t(p - start);
        return token;
    }

    Stream* m_str;
    bool m_values;
    // The kit's own block: the C library, given a block of this size back,
    // would raise its thresholds and keep what every thread frees.
    KitLargeArray<unsigned char> m_storage = kit_large_array<unsigned char>(kPiece);
    unsigned char* m_buf = m_storage.get();
    size_t m_pos = 0, m_len = 0;
    size_t m_run = kNone;  // where the current operand run starts
    bool m_run_done = false;
    bool m_ended = false;
};

constexpr int kMostOperands = 6;

// The operands before an operator: the values of its first kMostOperands
// numbers, and how many numbers and other operands it had.
struct Operands {
    double values[kMostOperands];
    int numbers = 0, others = 0;

    // Gathers the token if it is an operand; false for any other token.
    bool Take(const Token& t) {
        if (t.kind == Token::Number) {
            if (numbers < kMostOperands) values[numbers] = t.number;
            ++numbers;
            return true;
        }
        if (t.kind != Token::Operand) return false;
        ++others;
        return true;
    }
    // Just the operator's own numbers: the reader can run it with them.
    bool Exact(const OpSpec& spec) const { return others == 0 && numbers == spec.args; }
    bool Empty() const { return numbers == 0 && others == 0; }
    void Clear() { numbers = others = 0; }
};

// The operands Poppler's interpreter wants of the operators it knows that
// take a fixed number: with fewer it stops reading the page there, which an
// operator handed on by itself could not do.
int operands_wanted(std::string_view name) {
    struct Wanted {
        std::string_view name;
        int operands;
    };
    static const Wanted kWanted[] = {
        {"\"", 3}, {"'", 1},  {"BDC", 2}, {"BMC", 1}, {"CS", 1}, {"DP", 2}, {"Do", 1}, {"G", 1},  {"J", 1},
        {"K", 4},  {"M", 1},  {"MP", 1},  {"RG", 3},  {"TD", 2}, {"TJ", 1}, {"TL", 1}, {"Tc", 1}, {"Td", 2},
        {"Tf", 2}, {"Tj", 1}, {"Tm", 6},  {"Tr", 1},  {"Ts", 1}, {"Tw", 1}, {"Tz", 1}, {"c", 6},  {"cm", 6},
        {"cs", 1}, {"d", 2},  {"d0", 2},  {"d1", 6},  {"g", 1},  {"gs", 1}, {"i", 1},  {"j", 1},  {"k", 4},
        {"l", 2},  {"m", 2},  {"re", 4},  {"rg", 3},  {"ri", 1}, {"sh", 1}, {"v", 4},  {"w", 1},  {"y", 4},
    };
    for (const Wanted& w : kWanted) {
        if (w.name == name) return w.operands;
    }
    return 0;
}

// The operators of a stream as read through once, for running them without
// reading the stream again: each the reader runs with its numbers, each run
// handed to Poppler's interpreter with its text. A page of many paths took as
// long to tokenize the second time as the first. The records lie one after
// another in blocks mapped for them, each given back to the system once run,
// so that they do not stay in the host's memory beside the page's display
// list. What is kept stays within `most` bytes; a stream that takes more is
// read again.
class KeptOperators {
  public:
    struct Step {
        uint8_t op;       // its place in kOps, or kOtherIndex
        bool handed;      // its run's text goes to Poppler's interpreter
        uint32_t length;  // of that text, which follows the step; else its numbers do
    };
    static constexpr uint8_t kOtherIndex = uint8_t(std::size(kOps));
    static const OpSpec& Spec(uint8_t index) { return index == kOtherIndex ? kOtherOp : kOps[index]; }

    explicit KeptOperators(size_t most) : m_most(most) {}
    ~KeptOperators() { Drop(); }
    KeptOperators(const KeptOperators&) = delete;
    KeptOperators& operator=(const KeptOperators&) = delete;

    // False once what is kept went past its bytes (nothing is kept then).
    bool Whole() const { return m_whole; }
    // Whether a step with `bytes` after it goes within what may be kept.
    bool Fits(size_t bytes) const { return m_kept + Record(bytes) <= m_most; }
    void Add(const Step& step, const void* data, size_t bytes) {
        const size_t record = Record(bytes);
        if (!m_whole) return;
        if (m_kept + record > m_most) {
            Drop();
            return;
        }
        if (m_blocks.empty() || m_blocks.back().used + record > kBlock) {
            void* block = ::mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) {
                Drop();
                return;
            }
            m_blocks.push_back({static_cast<unsigned char*>(block), 0});
        }
        Block& last = m_blocks.back();
        std::memcpy(last.data + last.used, &step, sizeof(Step));
        if (bytes != 0) std::memcpy(last.data + last.used + sizeof(Step), data, bytes);
        last.used += record;
        m_kept += record;
    }
    // Each step in turn with what follows it; `run` returns false to stop.
    // Each block goes once run.
    template <class Run>
    void RunAll(Run&& run) {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const Block block = m_blocks[b];
            for (size_t at = 0; at < block.used;) {
                Step step;
                std::memcpy(&step, block.data + at, sizeof(Step));
                const unsigned char* data = block.data + at + sizeof(Step);
                const size_t bytes =
                    step.handed ? step.length : sizeof(double) * size_t(std::max(0, Spec(step.op).args));
                at += sizeof(Step) + (bytes + 7) / 8 * 8;
                if (!run(step, data)) return;
            }
            ::munmap(block.data, kBlock);
            m_blocks[b].data = nullptr;
        }
    }
    void Drop() {
        for (const Block& block : m_blocks) {
            if (block.data != nullptr) ::munmap(block.data, kBlock);
        }
        m_blocks.clear();
        m_whole = false;
    }

    // Keeps the operator just read with its operands (what its run would do).
    void AddOperator(const OpSpec& spec, const Operands& operands, const Tokens& tokens) {
        const uint8_t index = spec.op == Op::Other ? kOtherIndex : uint8_t(&spec - kOps);
        if (!operands.Exact(spec) || spec.op == Op::Other) {
            Add({index, true, uint32_t(tokens.RunLength())}, tokens.RunText(), tokens.RunLength());
        } else {
            Add({index, false, 0}, operands.values, sizeof(double) * size_t(spec.args));
        }
    }

  private:
    static size_t Record(size_t bytes) { return sizeof(Step) + (bytes + 7) / 8 * 8; }
    static constexpr size_t kBlock = size_t(1) << 20;  // holds the longest run taken
    struct Block {
        unsigned char* data;
        size_t used;
    };
    std::vector<Block> m_blocks;
    size_t m_most, m_kept = 0;
    bool m_whole = true;
};

// The second reading of a stream too long to keep, on a thread of its own
// while the page runs: its operators come in batches kept as the first
// reading keeps them, a few batches ahead of the run. A page of a million
// fills spent a tenth of its run reading the stream again. The thread reads
// only the stream (the run's operators handed to Poppler read the document
// through streams of their own).
class ReadAhead {
  public:
    explicit ReadAhead(Stream* str) : m_str(str) {
        try {
            m_thread = std::thread([this] { Read(); });
        } catch (const std::system_error&) {
            m_failed = m_done = true;
        }
    }
    ~ReadAhead() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next batch; NULL once the stream is read to its end (or to what
    // the reader cannot read, where the run stops as well), or when the
    // thread could not go on: then Failed.
    std::unique_ptr<KeptOperators> Next() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_batches.empty() || m_done; });
        if (m_batches.empty()) return nullptr;
        std::unique_ptr<KeptOperators> batch = std::move(m_batches.front());
        m_batches.pop_front();
        lock.unlock();
        m_changed.notify_all();
        return batch;
    }
    // Whether the reading stopped short for want of memory or a thread; the
    // batches handed out before are the stream's first operators.
    bool Failed() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }

  private:
    static constexpr size_t kBatchBytes = size_t(256) << 10;
    static constexpr size_t kBatchesAhead = 4;

    void Read() {
        bool failed = false;
        try {
            Tokens tokens(m_str, true);
            Operands operands;
            auto batch = std::make_unique<KeptOperators>(kBatchBytes);
            for (Token t = tokens.Next(); t.kind != Token::End && t.kind != Token::Broken; t = tokens.Next()) {
                if (operands.Take(t)) continue;
                const size_t bytes = std::max(tokens.RunLength(), sizeof(double) * kMostOperands);
                if (!batch->Fits(bytes) && !Hand(batch)) break;
                batch->AddOperator(*t.op, operands, tokens);
                if (!batch->Whole()) {
                    failed = true;
                    break;
                }
                operands.Clear();
            }
            if (!failed) Hand(batch);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_failed = m_failed || failed;
        m_changed.notify_all();
    }
    // Queues the batch and makes *batch a new one, waiting while the run is
    // far enough behind; false when the run stopped.
    bool Hand(std::unique_ptr<KeptOperators>& batch) {
        auto next = std::make_unique<KeptOperators>(kBatchBytes);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_batches.size() < kBatchesAhead || m_stop; });
        if (m_stop) return false;
        m_batches.push_back(std::move(batch));
        batch = std::move(next);
        lock.unlock();
        m_changed.notify_all();
        return true;
    }

    Stream* m_str;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<KeptOperators>> m_batches;
    bool m_done = false, m_stop = false, m_failed = false;
};

// Whether the stream is one the reader takes: no token it cannot read, no
// operator with fewer operands than it wants, q, Q, W and W* without
// operands, no Q below the page's own level, a clip operator only on a path
// begun by m or re and that path ended at once by one of the painting
// operators read here, and no marked content that optional content could hide.
// What it read goes into `kept`.
bool readable(Stream* str, KeptOperators* kept) {
    Tokens tokens(str, true);
    Operands operands;
    long depth = 0;
    bool clip = false;
    // A current point for certain: a path begun by m or re and not yet ended.
    bool point = false;
    for (Token t = tokens.Next(); t.kind != Token::End; t = tokens.Next()) {
        if (t.kind == Token::Broken) return false;
        if (operands.Take(t)) continue;
        const OpSpec& spec = *t.op;
        const bool exact = operands.Exact(spec);
        const int wanted = spec.op == Op::Other ? operands_wanted(t.name) : spec.args;
        if (operands.numbers + operands.others < wanted) return false;
        if (kept->Whole()) {
            kept->AddOperator(spec, operands, tokens);
            if (!kept->Whole()) tokens.DropValues();
        }
        switch (spec.op) {
        case Op::q:
        case Op::Q:
            if (!exact || clip) return false;
            if (spec.op == Op::Q && --depth < 0) return false;
            if (spec.op == Op::q) ++depth;
            break;
        case Op::W:
        case Op::Wstar:
            // With a current point the painting operator that follows ends the path and clips.
            if (!exact || clip || !point) return false;
            clip = true;
            break;
        case Op::m:
        case Op::re:
            if (clip) return false;
            point = point || exact;
            break;
        case Op::n:
        case Op::f:
        case Op::fstar:
        case Op::S:
        case Op::s:
            if (clip && !exact) return false;
            clip = point = false;
            break;
        case Op::Other: {
            if (clip) return false;
            point = false;
            const std::string_view run(tokens.RunText(), tokens.RunLength());
            if (run.size() > 3 && run.substr(run.size() - 3) == "BDC" && run.substr(0, 3) == "/OC" &&
                kClasses.of[static_cast<unsigned char>(run[3])] != 0)
                return false;
            break;
        }
        default:
            if (clip) return false;
            break;
        }
        operands.Clear();
    }
    return operands.Empty();
}

// ---- The operators, as Poppler's content interpreter runs them ----------------

// A rectangle that begins a path and is filled at once (what the page writer
// writes for every fill) is painted from its four numbers: it reaches the
// state's path, which allocates for every point, only when anything else
// follows it. The current point it leaves is the state's once that is read.
class Reader {
  public:
    Reader(Gfx* gfx, KitOutputDev* out) : m_gfx(gfx), m_out(out), m_state(gfx->getState()) {}

    // Runs the operator; false when Poppler's interpreter is to run its text.
    bool Run(const OpSpec& spec, const double* a) {
        if (m_rect.waiting) {
            const bool fill = spec.op == Op::f || spec.op == Op::fstar;
            // A pattern is painted by Poppler's interpreter, on the state's path.
            if (!fill || m_state->getFillColorSpace()->getMode() == csPattern) {
                PathRect();
            } else {
                m_out->FillRectangle(m_state, m_rect.numbers, spec.op == Op::f ? 0 : 1);
                // The path ends where it began, as a closed path does.
                m_rect.waiting = false;
                m_point = {true, m_rect.numbers[0], m_rect.numbers[1]};
                return true;
            }
        }
        GfxState* state = m_state;
        switch (spec.op) {
        case Op::q:
            m_gfx->saveState();
            m_state = m_gfx->getState();
            ++m_depth;
            break;
        case Op::Q:
            m_gfx->restoreState();
            m_state = m_gfx->getState();
            --m_depth;
            break;
        case Op::g: SetColour(false, csDeviceGray, a, 1); break;
        case Op::rg: SetColour(false, csDeviceRGB, a, 3); break;
        case Op::k: SetColour(false, csDeviceCMYK, a, 4); break;
        case Op::G: SetColour(true, csDeviceGray, a, 1); break;
        case Op::RG: SetColour(true, csDeviceRGB, a, 3); break;
        case Op::K: SetColour(true, csDeviceCMYK, a, 4); break;
        case Op::m:
            state->moveTo(a[0], a[1]);
            m_point.owed = false;
            break;
        case Op::l:
            if (state->isCurPt()) state->lineTo(a[0], a[1]);
            break;
        case Op::c:
            if (state->isCurPt()) state->curveTo(a[0], a[1], a[2], a[3], a[4], a[5]);
            break;
        case Op::v:
            if (state->isCurPt()) state->curveTo(state->getCurX(), state->getCurY(), a[0], a[1], a[2], a[3]);
            break;
        case Op::y:
            if (state->isCurPt()) state->curveTo(a[0], a[1], a[2], a[3], a[2], a[3]);
            break;
        case Op::h:
            if (state->isCurPt()) state->closePath();
            break;
        case Op::re:
            std::copy(a, a + 4, m_rect.numbers);
            m_rect.waiting = true;
            if (state->isCurPt() || m_clip != Clip::None) PathRect();
            break;
        case Op::n: EndPath(); break;
        case Op::f:
        case Op::fstar:
            if (!state->isCurPt()) break;
            if (state->isPath()) {
                // A pattern is painted by Poppler's interpreter.
                if (state->getFillColorSpace()->getMode() == csPattern) return false;
                if (spec.op == Op::f) m_out->fill(state);
                else m_out->eoFill(state);
            }
            EndPath();
            break;
        case Op::S:
        case Op::s:
            if (!state->isCurPt()) break;
            if (state->isPath()) {
                if (state->getStrokeColorSpace()->getMode() == csPattern) return false;
                if (spec.op == Op::s) state->closePath();
                m_out->stroke(state);
            }
            EndPath();
            break;
        case Op::W: m_clip = Clip::Normal; break;
        case Op::Wstar: m_clip = Clip::EvenOdd; break;
        case Op::Other: return false;
        }
        return true;
    }

    // Poppler's interpreter runs the text of an operator and its operands on
    // the page's state; a clip pending for the path goes with it.
    void Hand(const char* text, size_t length) {
        if (m_rect.waiting) PathRect();
        m_out->SyncSplashColours(m_state);
        if (m_point.owed) {
            // The current point a rectangle filled from its numbers left.
            m_state->moveTo(m_point.x, m_point.y);
            m_state->clearPath();
            m_point.owed = false;
        }
        const char* prefix = m_clip == Clip::Normal ? "W " : m_clip == Clip::EvenOdd ? "W* " : "";
        m_clip = Clip::None;
        m_text.assign(prefix);
        m_text.append(text, length);
        Object stream(static_cast<Stream*>(new MemStream(m_text.data(), 0, Goffset(m_text.size()), Object(objNull))));
        m_gfx->display(&stream, false);
        m_state = m_gfx->getState();
    }

    // The states the stream left saved are restored, as at the end of a content stream.
    void End() {
        if (m_rect.waiting) PathRect();
        m_out->SyncSplashColours(m_state);
        for (; m_depth > 0; --m_depth) m_gfx->restoreState();
    }

  private:
    enum class Clip { None, Normal, EvenOdd };

    // The waiting rectangle into the state's path, as Poppler's interpreter makes it.
    void PathRect() {
        const double* a = m_rect.numbers;
        m_state->moveTo(a[0], a[1]);
        m_state->lineTo(a[0] + a[2], a[1]);
        m_state->lineTo(a[0] + a[2], a[1] + a[3]);
        m_state->lineTo(a[0], a[1] + a[3]);
        m_state->closePath();
        m_rect.waiting = false;
        m_point.owed = false;
    }

    static GfxColor Colour(const double* a, int n) {
        GfxColor colour{};
        for (int i = 0; i < n; ++i) colour.c[i] = dblToCol(a[i]);
        return colour;
    }
    // A device colour operator as Poppler runs it, but that a device space of
    // the kind in force (which holds nothing but its kind) is not made again:
    // the device's space update that goes with it does nothing the colour
    // update right after it does not do. The colour update leaves Splash's
    // colour until Poppler's code runs again (Splash made and freed one for
    // every fill).
    void SetColour(bool stroke, GfxColorSpaceMode mode, const double* a, int n) {
        const GfxColorSpace* current = stroke ? m_state->getStrokeColorSpace() : m_state->getFillColorSpace();
        const bool pattern = (stroke ? m_state->getStrokePattern() : m_state->getFillPattern()) != nullptr;
        if (current->getMode() != mode || pattern) {
            if (stroke) {
                m_state->setStrokePattern(nullptr);
                m_state->setStrokeColorSpace(DeviceSpace(mode));
                m_out->updateStrokeColorSpace(m_state);
            } else {
                m_state->setFillPattern(nullptr);
                m_state->setFillColorSpace(DeviceSpace(mode));
                m_out->updateFillColorSpace(m_state);
            }
        }
        const GfxColor colour = Colour(a, n);
        if (stroke) {
            m_state->setStrokeColor(&colour);
        } else {
            m_state->setFillColor(&colour);
        }
        m_out->UpdateReaderColour(m_state, stroke);
    }
    GfxColorSpace* DeviceSpace(GfxColorSpaceMode mode) const {
        return mode == csDeviceGray  ? m_state->copyDefaultGrayColorSpace()
               : mode == csDeviceRGB ? m_state->copyDefaultRGBColorSpace()
                                     : m_state->copyDefaultCMYKColorSpace();
    }
    void EndPath() {
        if (m_state->isCurPt() && m_clip != Clip::None) {
            m_state->clip();
            if (m_clip == Clip::Normal) m_out->clip(m_state);
            else m_out->eoClip(m_state);
        }
        m_clip = Clip::None;
        m_state->clearPath();
    }

    Gfx* m_gfx;
    KitOutputDev* m_out;
    GfxState* m_state;
    // A rectangle begun with no current point and no clip pending, not yet in the state's path.
    struct {
        bool waiting = false;
        double numbers[4];
    } m_rect;
    // The current point a rectangle painted from its numbers left, which the
    // state does not hold yet (q and Q carry it over, as they do the state's).
    struct {
        bool owed = false;
        double x, y;
    } m_point;
    Clip m_clip = Clip::None;
    long m_depth = 0;
    std::string m_text;
};

// Whether the page's resources name default colour spaces, which the colour
// operators would take in place of the device ones.
bool has_default_spaces(Page* page) {
    Dict* resources = page->getResourceDict();
    if (resources == nullptr) return false;
    Object spaces = resources->lookup("ColorSpace");
    if (!spaces.isDict()) return false;
    for (const char* name : {"DefaultGray", "DefaultRGB", "DefaultCMYK"}) {
        if (spaces.dictLookupNF(name).isNull() == false) return true;
    }
    return false;
}

bool poppler_asked() {
    const char* choice = std::getenv("KELV_CONTENT_READER");
    return choice != nullptr && std::strcmp(choice, "poppler") == 0;
}

}  // namespace

ContentRoute display_page(PDFDoc& document, KitOutputDev& out, bool (*abort_check)(void*), size_t kept_bytes) {
    constexpr double kDpi = 72;
    constexpr bool kUseMediaBox = true, kCrop = false, kPrinting = true;
    Page* page = document.getPage(1);
    Object contents = page != nullptr ? page->getContents() : Object();
    Annots* annots = page != nullptr ? page->getAnnots() : nullptr;
    KeptOperators kept(kept_bytes);
    if (poppler_asked() || page == nullptr || !contents.isStream() || annots == nullptr ||
        !annots->getAnnots().empty() || has_default_spaces(page) || !readable(contents.getStream(), &kept)) {
        kept.Drop();
        document.displayPage(&out, 1, kDpi, kDpi, 0, kUseMediaBox, kCrop, kPrinting, abort_check, nullptr);
        return ContentRoute::Poppler;
    }
    // What PDFDoc::displayPage does around the content stream.
    if (!out.checkPageSlice(page, kDpi, kDpi, 0, kUseMediaBox, kCrop, -1, -1, -1, -1, kPrinting, abort_check, nullptr))
        return ContentRoute::Fitted;
    std::unique_ptr<Gfx> gfx(
        page->createGfx(&out, kDpi, kDpi, 0, kUseMediaBox, kCrop, -1, -1, -1, -1, kPrinting, abort_check, nullptr));
    gfx->saveState();
    {
        Reader reader(gfx.get(), &out);
        // The host is polled and the device's dump called as often as Poppler
        // does; false when the host asked to stop.
        int update_level = 1, last_abort_check = 0;
        const auto operator_done = [&] {
            if (++update_level >= 20000) {
                out.dump();
                update_level = 0;
                last_abort_check = 0;
            }
            if (abort_check != nullptr && update_level - last_abort_check > 10) {
                if (abort_check(nullptr)) return false;
                last_abort_check = update_level;
            }
            return true;
        };
        // Operators run so far, and whether the host asked to stop.
        long done = 0;
        bool stopped = false;
        const auto run_kept = [&](const KeptOperators::Step& step, const unsigned char* data) {
            ++done;
            if (step.handed) {
                reader.Hand(reinterpret_cast<const char*>(data), step.length);
            } else {
                const OpSpec& spec = KeptOperators::Spec(step.op);
                double numbers[kMostOperands];
                std::memcpy(numbers, data, sizeof(double) * size_t(spec.args));
                // Only a painting operator, which has no operands, runs as its own text.
                if (!reader.Run(spec, numbers)) reader.Hand(spec.name, std::strlen(spec.name));
            }
            stopped = !operator_done();
            return !stopped;
        };
        bool failed = false;
        if (kept.Whole()) {
            kept.RunAll(run_kept);
        } else {
            ReadAhead ahead(contents.getStream());
            while (!stopped) {
                const std::unique_ptr<KeptOperators> batch = ahead.Next();
                if (batch == nullptr) break;
                batch->RunAll(run_kept);
            }
            failed = !stopped && ahead.Failed();
        }
        if (failed) {
            // The stream read here, past the operators already run.
            Tokens tokens(contents.getStream(), true);
            Operands operands;
            long skip = done;
            for (Token t = tokens.Next(); t.kind != Token::End; t = tokens.Next()) {
                if (t.kind == Token::Broken) break;  // the stream changed since it was read through
                if (operands.Take(t)) continue;
                if (skip > 0) {
                    --skip;
                } else {
                    if (!operands.Exact(*t.op) || !reader.Run(*t.op, operands.values))
                        reader.Hand(tokens.RunText(), tokens.RunLength());
                    if (!operator_done()) break;
                }
                operands.Clear();
            }
        }
        reader.End();
        if (update_level > 0) out.dump();
    }
    gfx->restoreState();
    return ContentRoute::Fitted;
}

}  // namespace kitpdf
