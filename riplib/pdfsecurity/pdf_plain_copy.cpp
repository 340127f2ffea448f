/*
 * Writes an encrypted PDF out again as an unencrypted one. The credentials are tried until a
 * handler opens the document; a writer then goes through the cross-reference table by object
 * number, decrypts strings and streams, and notes where each object lands. Those positions become
 * a new cross-reference stream at the end. Object numbers do not change, so references and object
 * streams stay valid. A document without encryption returns success with nothing written.
 */
#include "riplib/pdfsecurity/pdf_plain_copy.h"

#include <unistd.h>

#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/pdfsecurity/pdf_object_values.h"
#include "riplib/pdfsecurity/pdf_raw_document.h"
#include "riplib/pdfsecurity/pdf_security.h"

namespace {

// The document's objects written out with what their strings and streams
// decrypt to.
class PlainWriter {
  public:
    PlainWriter(XRef* xref, pdf_security* handler, Ref encrypt)
        : m_xref(xref), m_handler(handler), m_encrypt(encrypt) {}

    int Write(int fd);

  private:
    int WriteObject(int num, int gen);
    int Value(const Object& value, int num, int gen);
    int StreamObject(const Object& stream, int num, int gen);
    void Name(const char* name);
    void HexString(const std::string& bytes);
    void Put(const std::string& text) { m_out += text; }
    bool Flush(int fd, bool all);

    XRef* m_xref;
    pdf_security* m_handler;
    Ref m_encrypt;
    std::string m_out;
    long long m_written = 0;  // bytes flushed before m_out
    // The position in the whole copy, which the cross-reference rows need; flushing does not
    // change it.
    long long Offset() const { return m_written + (long long)m_out.size(); }
};

// The name arrives with its escapes already decoded, so special characters are escaped anew: "A B"
// becomes /A#20B, and a '#' becomes #23.
void PlainWriter::Name(const char* name) {
    static const char kDelimiters[] = "()<>[]{}/%#";
    m_out += '/';
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        if (*p < 0x21 || *p > 0x7E || std::strchr(kDelimiters, *p) != nullptr) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "#%02X", *p);
            m_out += escaped;
        } else {
            m_out += char(*p);
        }
    }
}

// Hexadecimal needs no escaping of parentheses, backslashes or binary bytes: the byte 0x2F becomes
// the digits 2F.
void PlainWriter::HexString(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    m_out += '<';
    for (unsigned char c : bytes) {
        m_out += kHex[c >> 4];
        m_out += kHex[c & 15];
    }
    m_out += '>';
}

// Reals without an exponent, which the format does not have.
std::string Real(double value) {
    char text[64];
    // 0.5 prints as 0.5000000000 and is trimmed to 0.5; 12 ends as 12 without its point. A tiny
    // negative value such as -0.00000000001 is trimmed to -0 and returned as 0.
    std::snprintf(text, sizeof text, "%.10f", value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// Writes a value and, by recursion, what it contains. num and gen are those of the enclosing
// indirect object, with which its strings are decrypted however deep they lie; num 0 copies
// strings as they are.
int PlainWriter::Value(const Object& value, int num, int gen) {
    switch (value.getType()) {
    case objBool: Put(value.getBool() ? "true" : "false"); break;
    case objInt: Put(std::to_string(value.getInt())); break;
    case objInt64: Put(std::to_string(value.getInt64())); break;
    case objReal: Put(Real(value.getReal())); break;
    case objName: Name(value.getName()); break;
    case objString:
    case objHexString: {
        std::string bytes, plain;
        pdf_string_bytes(value, &bytes);
        // Strings of an object stream were decrypted with their stream.
        if (num > 0) {
            if (const int rc =
                    pdf_security_decrypt_all(m_handler, num, gen, PDF_SECURITY_STRING, nullptr, bytes, plain);
                rc != 0)
                return rc;
        } else {
            plain = bytes;
        }
        HexString(plain);
        break;
    }
    case objArray:
        Put("[");
        for (int i = 0; i < value.arrayGetLength(); ++i) {
            if (i > 0) Put(" ");
            // The NF getters return a reference unresolved, so it is written as "5 0 R". Following
            // it would copy the target in place and never end on a cycle such as a page and its
            // parent.
            if (const int rc = Value(value.arrayGetNF(i), num, gen); rc != 0) return rc;
        }
        Put("]");
        break;
    case objDict: {
        const Dict* dict = value.getDict();
        Put("<<");
        for (int i = 0; i < dict->getLength(); ++i) {
            Name(dict->getKey(i));
            Put(" ");
            if (const int rc = Value(dict->getValNF(i), num, gen); rc != 0) return rc;
            Put("\n");
        }
        Put(">>");
        break;
    }
    case objRef: Put(std::to_string(value.getRefNum()) + " " + std::to_string(value.getRefGen()) + " R"); break;
    default: Put("null"); break;
    }
    return 0;
}

// The bytes of a stream as the file stores them.
std::string RawBytes(Stream* stream) {
    // Goes beneath the decoding filters: the data must stay compressed, since the copy keeps the
    // /Filter entry that describes it.
    Stream* raw = stream->getUndecodedStream();
    std::string bytes;
    raw->reset();
    unsigned char buffer[65536];
    for (int got; (got = raw->doGetChars(int(sizeof buffer), buffer)) > 0;)
        bytes.append(reinterpret_cast<const char*>(buffer), size_t(got));
    raw->close();
    return bytes;
}

// A stream's own crypt filter: the first of its /Filter entries when that is
// /Crypt, with the name of its /DecodeParms (absent: Identity).
bool CryptFilter(const Dict* dict, std::string* name) {
    Object filter = dict->lookup("Filter");
    Object parms = dict->lookup("DecodeParms");
    const bool list = filter.isArray();
    // /Filter may be a single name or an array. [/Crypt /FlateDecode] counts as a crypt filter; an
    // array with /Crypt in a later place does not.
    Object first = list ? (filter.arrayGetLength() > 0 ? filter.arrayGet(0) : Object(objNull)) : filter.copy();
    if (!first.isName("Crypt")) return false;
    Object parm = parms.isArray() ? (parms.arrayGetLength() > 0 ? parms.arrayGet(0) : Object(objNull)) : parms.copy();
    Object own = parm.isDict() ? parm.dictLookup("Name") : Object(objNull);
    *name = own.isName() ? own.getName() : "Identity";
    return true;
}

// Decrypts the data before writing the dictionary, because /Length must give the decrypted size.
int PlainWriter::StreamObject(const Object& stream, int num, int gen) {
    const Dict* dict = stream.streamGetDict();
    std::string own;
    const bool crypt = CryptFilter(dict, &own);
    std::string data = RawBytes(stream.getStream()), plain;
    // Metadata stays readable when the document says it is not encrypted.
    const bool clear = !pdf_security_encrypts_metadata(m_handler) && dict->lookup("Type").isName("Metadata");
    if (clear) {
        plain.swap(data);
    } else if (const int rc = pdf_security_decrypt_all(m_handler, num, gen, PDF_SECURITY_STREAM,
                                                       crypt ? own.c_str() : nullptr, data, plain);
               rc != 0) {
        return rc;
    }
    Put("<<");
    for (int i = 0; i < dict->getLength(); ++i) {
        const char* key = dict->getKey(i);
        // The stored length no longer fits: under AES, 100 bytes are stored as 128, with a 16-byte
        // initialisation vector and padding to 112. The new length is written last.
        if (std::strcmp(key, "Length") == 0) continue;
        const Object& value = dict->getValNF(i);
        // The crypt filter has done its work: the rest of the chain stays.
        if (crypt && (std::strcmp(key, "Filter") == 0 || std::strcmp(key, "DecodeParms") == 0)) {
            // A single name, or an array of one, held only the crypt filter, so the key is
            // dropped. From [/Crypt /FlateDecode] the loop keeps /FlateDecode, and /DecodeParms
            // loses its first entry too, so both arrays stay in step.
            if (!value.isArray() || value.arrayGetLength() < 2) continue;
            Name(key);
            Put(" [");
            for (int k = 1; k < value.arrayGetLength(); ++k) {
                Put(" ");
                if (const int rc = Value(value.arrayGetNF(k), num, gen); rc != 0) return rc;
            }
            Put("]\n");
            continue;
        }
        Name(key);
        Put(" ");
        if (const int rc = Value(value, num, gen); rc != 0) return rc;
        Put("\n");
    }
    // The line break put before endstream is not counted in /Length.
    Put("/Length " + std::to_string(plain.size()) + ">>\nstream\n");
    m_out += plain;
    Put("\nendstream");
    return 0;
}

int PlainWriter::WriteObject(int num, int gen) {
    Object object = m_xref->fetch(num, gen);
    Put(std::to_string(num) + " " + std::to_string(gen) + " obj\n");
    const int rc = object.isStream() ? StreamObject(object, num, gen) : Value(object, num, gen);
    Put("\nendobj\n");
    return rc;
}

bool PlainWriter::Flush(int fd, bool all) {
    // Output is gathered up to 1 MiB before it is written, unless all asks for the rest.
    if (!all && m_out.size() < (1u << 20)) return true;
    size_t at = 0;
    while (at < m_out.size()) {
        // write may take only part of the data, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, m_out.data() + at, m_out.size() - at);
        if (n <= 0) return false;
        at += size_t(n);
    }
    m_written += (long long)m_out.size();
    m_out.clear();
    return true;
}

// One row of 13 bytes, high byte first, matching /W [1 8 4] below. For type 1 at offset 300 the
// eight middle bytes end in 01 2C.
void Row(std::string& rows, int type, long long field2, long long field3) {
    rows += char(type);
    for (int shift = 56; shift >= 0; shift -= 8) rows += char((field2 >> shift) & 0xFF);
    for (int shift = 24; shift >= 0; shift -= 8) rows += char((field3 >> shift) & 0xFF);
}

// Each object number must add exactly one row, in order, even when its object is left out: the
// stream has no /Index, so readers number the rows from 0.
int PlainWriter::Write(int fd) {
    // The copy ends in a cross-reference stream, which needs PDF 1.5 or later. The four bytes
    // above 127 mark the file as binary for transfer programs.
    Put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    const int size = m_xref->getNumObjects();
    std::string rows;
    for (int num = 0; num < size; ++num) {
        XRefEntry* entry = m_xref->getEntry(num, false);
        // The encryption dictionary is left out and its number marked free, as nothing in the copy
        // refers to it as the document's encryption any more.
        if (entry == nullptr || entry->type == xrefEntryFree || num == 0 || num == m_encrypt.num) {
            Row(rows, 0, 0, num == 0 ? 65535 : 0);
            continue;
        }
        // Here offset holds the number of the containing object stream and gen the index within
        // it. That stream is copied decrypted under its own number, so the row still holds and the
        // object needs no writing.
        if (entry->type == xrefEntryCompressed) {
            Row(rows, 2, entry->offset, entry->gen);
            continue;
        }
        const int gen = entry->gen;
        // The old cross-reference streams give way to the new one.
        Object object = m_xref->fetch(num, gen);
        if (object.isStream() && object.streamGetDict()->lookup("Type").isName("XRef")) {
            Row(rows, 0, 0, 0);
            continue;
        }
        // Taken before the object is written, so the offset points at its "num gen obj" line.
        Row(rows, 1, Offset(), gen);
        if (const int rc = WriteObject(num, gen); rc != 0) return rc;
        if (!Flush(fd, false)) return KIT_E_ioerror;
    }
    // The cross-reference stream, object number `size`.
    const long long at = Offset();
    // The stream lists itself too, hence /Size is size + 1. Its row must be added before
    // rows.size() is written: with size 10 there are 11 rows, 143 bytes.
    Row(rows, 1, at, 0);
    Object* trailer = m_xref->getTrailerDict();
    Put(std::to_string(size) + " 0 obj\n<</Type /XRef /Size " + std::to_string(size + 1) + " /W [1 8 4]");
    // /Encrypt is not carried over, or readers would decrypt the plain data again. /Prev is not
    // either, as the rows cover the whole document.
    for (const char* key : {"Root", "Info", "ID"}) {
        const Object& value = trailer->dictLookupNF(key);
        if (value.isNull() || value.isNone()) continue;
        Put(" ");
        Name(key);
        Put(" ");
        Value(value, 0, 0);  // the trailer's strings are never encrypted
    }
    Put(" /Length " + std::to_string(rows.size()) + ">>\nstream\n");
    m_out += rows;
    Put("\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n");
    return Flush(fd, true) ? 0 : KIT_E_ioerror;
}

// The handler of the first password that opens the document: the owner
// password (all permissions), then the open password (which may be empty).
// What the user is told of a refused document: what the last set-up refused.
std::string refusal_text(const pdf_security_context& context, const pdf_credentials& c) {
    switch (context.refusal) {
    case PDF_REFUSED_PASSWORD:
        return c.open_password.empty() && c.owner_password.empty() ? "it is protected by a password, and none was given"
                                                                   : "the password given does not open it";
    case PDF_REFUSED_PRINTING: return "its security settings do not allow printing";
    case PDF_REFUSED_UNSUPPORTED:
        return "it is encrypted with a method that cannot be opened here (" + context.unsupported + ")";
    case PDF_REFUSED_CERTIFICATE: return "no certificate of the configured PKCS#12 file opens it";
    // Other errors have no text, so the reason ends up empty and only the code tells.
    default: return {};
    }
}

// On success the caller owns *handler; on failure it is not set. reason describes the last attempt
// that failed, and may be filled even when a later password succeeds.
int open_handler(const Object& encrypt, const Object& id, const pdf_credentials& c, pdf_security** handler,
                 std::string* reason) {
    std::vector<const std::string*> passwords;
    if (!c.owner_password.empty()) passwords.push_back(&c.owner_password);
    // Added even when empty, so there is at least one attempt: a document with an empty user
    // password, or one opened by certificate, needs no configured password.
    passwords.push_back(&c.open_password);
    int rc = KIT_E_invalidaccess;
    for (const std::string* password : passwords) {
        pdf_security_context context;
        context.encrypt = &encrypt;
        context.id = &id;
        context.password = reinterpret_cast<const uint8_t*>(password->data());
        context.password_length = password->size();
        context.pkcs12_file = c.pkcs12_file.empty() ? nullptr : c.pkcs12_file.c_str();
        rc = pdf_security_setup(&context);
        if (rc == 0) {
            *handler = context.handler;
            return 0;
        }
        if (reason != nullptr) *reason = refusal_text(context, c);
        // Only a refused password leaves another one to try.
        if (rc != KIT_E_invalidaccess) return rc;
    }
    return rc;
}

int copy(int fd, int copy_fd, const pdf_credentials& credentials, bool* encrypted, std::string* reason) {
    pdf_raw_document document;
    if (!document.open(fd)) return KIT_E_ioerror;
    const Object reference = document.encrypt_entry();
    // Nothing has been written to copy_fd at this point.
    if (reference.isNull() || reference.isNone()) return 0;
    *encrypted = true;
    Object encrypt = document.encrypt();
    Object id = document.id();
    pdf_security* handler = nullptr;
    if (const int rc = open_handler(encrypt, id, credentials, &handler, reason); rc != 0) return rc;
    // Releases the handler on every way out, including an exception while writing.
    std::unique_ptr<pdf_security, void (*)(pdf_security*)> owned(handler, pdf_security_release);

    // An encryption dictionary lying directly in the trailer has no object number; the invalid
    // reference then matches no object in Write.
    PlainWriter writer(document.xref(), handler, reference.isRef() ? reference.getRef() : Ref::INVALID());
    return writer.Write(copy_fd);
}

}  // namespace

// *encrypted is already true when a password is refused, so an error together with it means an
// encrypted document that was not copied. Objects are written as they are decrypted, so after an
// error copy_fd may hold part of a file.
int pdf_plain_copy(int fd, int copy_fd, const pdf_credentials& credentials, bool* encrypted, std::string* reason) {
    *encrypted = false;
    if (reason != nullptr) reason->clear();
    try {
        return copy(fd, copy_fd, credentials, encrypted, reason);
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
}
