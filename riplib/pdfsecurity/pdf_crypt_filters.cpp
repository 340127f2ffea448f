// The crypt filter table of /V 4 (/CF) and the default filters /StmF and /StrF.
#include <poppler/Object.h>

#include <cstring>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/pdfsecurity/pdf_object_values.h"
#include "riplib/pdfsecurity/pdf_security_record.h"

namespace {

struct Method {
    const char* name;
    int method;
};
const Method kMethods[] = {{"None", PDF_CRYPT_NONE}, {"V2", PDF_CRYPT_V2}, {"AESV2", PDF_CRYPT_AESV2}};

// No /CFM means the filter does not encrypt. A name outside the table is refused, and error_info
// then quotes it, as in "/CFM /AESV3".
int method_of(const Dict* filter, int* method, std::string* error_info) {
    std::string name;
    const pdf_entry got = pdf_entry_name(filter, "CFM", &name);
    if (got == PDF_ENTRY_ABSENT) {
        *method = PDF_CRYPT_NONE;
        return 0;
    }
    if (got == PDF_ENTRY_WRONG_TYPE) return KIT_E_typecheck;
    for (const Method& m : kMethods) {
        if (name == m.name) {
            *method = m.method;
            return 0;
        }
    }
    if (error_info != nullptr) *error_info = "/CFM /" + name;
    return KIT_E_invalidaccess;
}

// A crypt filter's /Length: writers give it in bytes (5 to 16) or, against the
// letter of the format, in bits (40 to 128); a value from 40 up is taken as bits.
int filter_key_length(const Dict* filter, size_t* length) {
    long long value = 0;
    const pdf_entry got = pdf_entry_int(filter, "Length", &value);
    if (got == PDF_ENTRY_ABSENT) {
        *length = 16;
        return 0;
    }
    if (got == PDF_ENTRY_WRONG_TYPE) return KIT_E_typecheck;
    // 128 becomes 16 and 40 becomes 5, while 16 stays as bytes. A bit count that is no multiple of
    // 8, such as 44, is left alone and fails the range check below.
    if (value >= 40 && value <= 256 && value % 8 == 0) value /= 8;
    if (value < 5 || value > 32) return KIT_E_rangecheck;
    *length = size_t(value);
    return 0;
}

// Turns the filter name under key into an index into s->filters, so the table must be filled
// first. A name the table lacks is an error, not Identity.
int default_filter(const pdf_security* s, const Dict* encrypt, const char* key, int* index) {
    Object entry = encrypt->lookup(key);
    // Tested before the search, so a table entry that is itself called Identity is never picked.
    if (entry.isNull() || entry.isNone() || entry.isName("Identity")) {
        *index = pdf_security::kIdentity;
        return 0;
    }
    if (!entry.isName()) return KIT_E_typecheck;
    for (size_t i = 0; i < s->filters.size(); ++i) {
        if (s->filters[i].name == entry.getName()) {
            *index = int(i);
            return 0;
        }
    }
    return KIT_E_invalidaccess;
}

}  // namespace

// Fills s->filters in the order of /CF, then resolves the two defaults against it. Only with
// public_key set does a filter get its key here. On an error the filters read so far stay in s, so
// the caller must not use it.
int pdf_crypt_filters_build(pdf_security* s, const Dict* encrypt, const pdf_public_key_input* public_key,
                            std::string* error_info) {
    Object table = encrypt->lookup("CF");
    if (table.isNull() || table.isNone()) return KIT_E_invalidaccess;
    if (!table.isDict()) return KIT_E_typecheck;
    const Dict* filters = table.getDict();
    if (filters->getLength() < 1) return KIT_E_rangecheck;
    bool permissions_taken = false;
    for (int i = 0; i < filters->getLength(); ++i) {
        Object value = filters->getVal(i);
        if (!value.isDict()) return KIT_E_typecheck;
        const Dict* filter = value.getDict();
        pdf_crypt_filter entry;
        entry.name = filters->getKey(i);
        if (const int rc = method_of(filter, &entry.method, error_info); rc != 0) return rc;
        if (public_key != nullptr) {
            // Stays true when the entry is absent, since pdf_entry_bool writes only on success.
            bool encrypt_metadata = true;
            if (pdf_entry_bool(filter, "EncryptMetadata", &encrypt_metadata) == PDF_ENTRY_WRONG_TYPE)
                return KIT_E_typecheck;
            size_t length = 16;
            if (const int rc = filter_key_length(filter, &length); rc != 0) return rc;
            uint32_t permissions = 0;
            Object recipients = filter->lookup("Recipients");
            if (const int rc =
                    pdf_public_key_digest(recipients, encrypt_metadata, *public_key, &entry.key, &permissions);
                rc != 0)
                return rc;
            // /Length can shorten the key but never lengthen it: a 20-byte key with /Length 128
            // keeps its first 16 bytes.
            if (entry.key.length > length) entry.key.length = length;
            // The first filter's recipient data grants the document's permissions.
            if (!permissions_taken) s->permissions = permissions;
            permissions_taken = true;
        }
        s->filters.push_back(entry);
    }
    if (const int rc = default_filter(s, encrypt, "StrF", &s->string_filter); rc != 0) return rc;
    return default_filter(s, encrypt, "StmF", &s->stream_filter);
}
