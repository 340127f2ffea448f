// Set-up, decryption and release of a document's security handler.
#include "riplib/pdfsecurity/pdf_security.h"

#include <openssl/crypto.h>

#include <poppler/Object.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/pdfsecurity/pdf_object_values.h"
#include "riplib/pdfsecurity/pdf_rc4.h"
#include "riplib/pdfsecurity/pdf_security_record.h"

namespace {

// The kit hears the permissions a document grants; a non-zero reply refuses it.
constexpr uint32_t kPermissionsMessage = 15;
// Tested as a bit of the permissions word: 0xFFFFFFFC has it and may print, 0xFFFFFFF8 lacks it
// and is refused.
constexpr uint32_t kPrintPermission = 4;

struct Subfilter {
    const char* name;
    int kind;
};
const Subfilter kSubfilters[] = {
    {"adbe.pkcs7.s3", PDF_SUBFILTER_S3}, {"adbe.pkcs7.s4", PDF_SUBFILTER_S4}, {"adbe.pkcs7.s5", PDF_SUBFILTER_S5}};

// An absent SubFilter is accepted as none. Otherwise the name must match the table exactly; an
// entry that is not a name leaves the string empty and matches nothing.
int read_subfilter(const Dict* encrypt, int* kind) {
    std::string name;
    Object entry = encrypt->lookup("SubFilter");
    *kind = PDF_SUBFILTER_NONE;
    if (entry.isNull() || entry.isNone()) return 0;
    if (entry.isName()) name = entry.getName();
    for (const Subfilter& s : kSubfilters) {
        if (name == s.name) {
            *kind = s.kind;
            return 0;
        }
    }
    return KIT_E_invalidaccess;
}

// Gives the key length in bytes. Version 1 ignores Length and keeps 5; for the others 128 bits
// gives 16, while 100 is a rangecheck because it is no multiple of 8.
int read_key_length(const Dict* encrypt, int version, int* n) {
    if (version != 1 && version != 2 && version != 4) return KIT_E_invalidaccess;
    *n = 5;
    long long length = 0;
    const pdf_entry got = version == 1 ? PDF_ENTRY_ABSENT : pdf_entry_int(encrypt, "Length", &length);
    if (got == PDF_ENTRY_WRONG_TYPE) return KIT_E_typecheck;
    if (got == PDF_ENTRY_OK) {
        if (length < 40 || length > 128 || length % 8 != 0) return KIT_E_rangecheck;
        *n = int(length / 8);
    }
    return 0;
}

// An ID that is missing, empty or not an array gives an empty string and no error.
std::string first_id(const Object* id) {
    std::string bytes;
    if (id != nullptr && id->isArray() && id->arrayGetLength() > 0) pdf_string_bytes(id->arrayGet(0), &bytes);
    return bytes;
}

// The refusal for a failed set-up step: a method of a crypt filter not built
// here, else the given kind.
int refused(pdf_security_context* c, int rc, pdf_security_refusal kind) {
    // Only invalidaccess gets a reason, and a reason set by an earlier step is kept. Other codes
    // pass through without one.
    if (rc == KIT_E_invalidaccess && c->refusal == PDF_REFUSED_NONE) {
        c->refusal = c->error_info.empty() ? kind : PDF_REFUSED_UNSUPPORTED;
        if (!c->error_info.empty()) c->unsupported = "crypt filter method " + c->error_info.substr(6);
    }
    return rc;
}

int unsupported(pdf_security_context* c, const std::string& what) {
    c->refusal = PDF_REFUSED_UNSUPPORTED;
    c->unsupported = what;
    return KIT_E_invalidaccess;
}

// For S3 and S4 the recipients stand in the encryption dictionary itself and give the one document
// key. Otherwise the crypt filters are built with the same certificate input, which needs version
// 4.
int open_public_key(pdf_security* s, const Dict* encrypt, pdf_security_context* c) {
    const pdf_public_key_input input{c->pkcs12_file, c->password, c->password_length};
    if (s->subfilter == PDF_SUBFILTER_S3 || s->subfilter == PDF_SUBFILTER_S4) {
        Object recipients = encrypt->lookup("Recipients");
        if (const int rc = pdf_public_key_digest(recipients, true, input, &s->document_key, &s->permissions); rc != 0)
            return refused(c, rc, PDF_REFUSED_CERTIFICATE);
    } else {
        if (s->version != 4) return KIT_E_typecheck;
        if (const int rc = pdf_crypt_filters_build(s, encrypt, &input, &c->error_info); rc != 0)
            return refused(c, rc, PDF_REFUSED_CERTIFICATE);
    }
    // The digest is longer than the key in use: of 20 bytes, a key_length of 16 keeps the first
    // 16.
    s->document_key.length = std::min(s->document_key.length, size_t(s->key_length));
    // The store's key is gone with the recipients; decryption gets a provider of its own.
    return s->provider.acquire() ? 0 : KIT_E_invalidaccess;
}

// Fills the handler's filters, metadata flag, revision and provider before pdf_standard_open gets
// it to check the password; the order matters, as that call takes them from s.
int open_standard(pdf_security* s, const Dict* encrypt, pdf_security_context* c) {
    if (s->version == 4) {
        if (const int rc = pdf_crypt_filters_build(s, encrypt, nullptr, &c->error_info); rc != 0)
            return refused(c, rc, PDF_REFUSED_UNSUPPORTED);
        if (pdf_entry_bool(encrypt, "EncryptMetadata", &s->encrypt_metadata) == PDF_ENTRY_WRONG_TYPE)
            return KIT_E_typecheck;
    }
    long long revision = 0;
    if (pdf_entry_int(encrypt, "R", &revision) != PDF_ENTRY_OK) return KIT_E_typecheck;
    if (revision < 2 || revision > 4)
        return unsupported(c, "the Standard security handler, revision " + std::to_string(revision));
    s->revision = int(revision);
    if (!s->provider.acquire()) return KIT_E_invalidaccess;
    const int rc = pdf_standard_open(s, encrypt, first_id(c->id), c->password, c->password_length);
    if (rc != 0) return refused(c, rc, PDF_REFUSED_PASSWORD);
    // Here all crypt filters share the document key, so they can get it only once the password has
    // been accepted. choose_key refuses a named filter whose key is still empty.
    for (pdf_crypt_filter& filter : s->filters) filter.key = s->document_key;
    return 0;
}

// Reads the dictionary into a new handler, lets the matching method find the key, then checks the
// permissions. The handler reaches the context only after the last check; until then the
// unique_ptr frees it on every way out.
int setup(pdf_security_context* c) {
    if (c->encrypt == nullptr || !c->encrypt->isDict()) return KIT_E_typecheck;
    const Dict* encrypt = c->encrypt->getDict();
    std::string filter;
    if (pdf_entry_name(encrypt, "Filter", &filter) != PDF_ENTRY_OK)
        return unsupported(c, "a security handler without a name");
    auto s = std::make_unique<pdf_security>();
    long long version = 0;
    // A missing V is no error here: version stays 0, and read_key_length then refuses it as
    // unsupported.
    if (pdf_entry_int(encrypt, "V", &version) == PDF_ENTRY_WRONG_TYPE) return KIT_E_typecheck;
    s->version = int(version);
    if (const int rc = read_subfilter(encrypt, &s->subfilter); rc != 0)
        return unsupported(c, "the " + filter + " security handler with another SubFilter");
    if (const int rc = read_key_length(encrypt, s->version, &s->key_length); rc != 0) {
        // A Length of the wrong type or range goes back as it is. Only a version that is not
        // handled gets a text for the user, and R is read just for that text.
        if (rc != KIT_E_invalidaccess) return rc;
        long long revision = 0;
        const bool has_revision = pdf_entry_int(encrypt, "R", &revision) == PDF_ENTRY_OK;
        return unsupported(c, "the " + filter + " security handler, version " + std::to_string(version) +
                                  (has_revision ? ", revision " + std::to_string(revision) : std::string()));
    }
    // Any name but Standard is tried as a public-key handler, and fails there if it lacks the
    // recipients.
    s->public_key = filter != "Standard";
    const int rc = s->public_key ? open_public_key(s.get(), encrypt, c) : open_standard(s.get(), encrypt, c);
    if (rc != 0) return rc;
    if ((s->permissions & kPrintPermission) == 0) {
        c->refusal = PDF_REFUSED_PRINTING;
        return KIT_E_invalidaccess;
    }
    // The permissions travel as the pointer's value, not as an address. A non-zero reply becomes
    // the result of the set-up, with no refusal reason set.
    if (const int reply = kit_send_message(kPermissionsMessage, reinterpret_cast<void*>(uintptr_t(s->permissions)), 0);
        reply != 0)
        return reply;
    c->handler = s.release();
    return 0;
}

}  // namespace

// What one string or stream carries from one decrypt call to the next. It is made by the first
// call and lives until the plain bytes are all delivered, the decryption fails or the caller frees
// it.
struct pdf_security_state {
    int method = PDF_CRYPT_IDENTITY;
    pdf_rc4 rc4;
    pdf_aes_decryptor aes;
    // The key for this one object, made by start_state from the filter's or the document's key.
    uint8_t key[16] = {};
    // AES input that does not yet fill a block; fill counts its bytes and is back at 0 once the
    // block is used.
    uint8_t block[16] = {};
    size_t fill = 0;
    bool iv_taken = false;
    // AES: the last whole block, held until the end of data tells whether it carries the padding.
    uint8_t held[16] = {};
    bool holding = false;
    // Plain bytes the caller's buffer had no room for; those before pending_at are already
    // delivered.
    std::vector<uint8_t> pending;
    size_t pending_at = 0;

    // Keys, cipher state and plain text are all wiped before the memory is given back.
    ~pdf_security_state() {
        OPENSSL_cleanse(key, sizeof key);
        OPENSSL_cleanse(&rc4, sizeof rc4);
        OPENSSL_cleanse(block, sizeof block);
        OPENSSL_cleanse(held, sizeof held);
        if (!pending.empty()) OPENSSL_cleanse(pending.data(), pending.size());
    }
};

namespace {

// The filter that decrypts the string or stream: NULL for no decryption.
int choose_key(const pdf_security* s, const pdf_security_request& r, const pdf_key** key, int* method) {
    *key = nullptr;
    *method = PDF_CRYPT_IDENTITY;
    int index = pdf_security::kNoFilters;
    if (r.kind == PDF_SECURITY_STREAM && r.crypt_filter != nullptr) {
        // A stream that names its own crypt filter overrides the document's default for streams.
        // Identity needs no entry in the filter list; any other name must be there and have a key.
        if (std::strcmp(r.crypt_filter, "Identity") == 0) return 0;
        auto found = std::find_if(s->filters.begin(), s->filters.end(),
                                  [&](const pdf_crypt_filter& f) { return f.name == r.crypt_filter; });
        if (found == s->filters.end() || found->key.length == 0) return KIT_E_invalidaccess;
        index = int(found - s->filters.begin());
    } else if (r.kind == PDF_SECURITY_STREAM) {
        index = s->stream_filter;
    } else if (r.kind == PDF_SECURITY_STRING) {
        index = s->string_filter;
    } else {
        return KIT_E_invalidaccess;
    }
    if (index == pdf_security::kIdentity) return 0;
    // Without crypt filters, strings and streams alike use the document key with RC4.
    if (index == pdf_security::kNoFilters) {
        *key = &s->document_key;
        *method = PDF_CRYPT_V2;
        return 0;
    }
    const pdf_crypt_filter& filter = s->filters[size_t(index)];
    *key = &filter.key;
    // A filter without a method is decrypted as V2.
    *method = filter.method == PDF_CRYPT_AESV2 ? PDF_CRYPT_AESV2 : PDF_CRYPT_V2;
    return 0;
}

// Derives the object's key as the MD5 of the chosen key, the low three bytes of the object number,
// the low two of the generation and, for AES, the salt. Object 258, generation 0, adds 02 01 00 00
// 00. With no key chosen the method stays identity and the data passes unchanged.
int start_state(const pdf_security* s, const pdf_security_request& r, pdf_security_state* state) {
    const pdf_key* key = nullptr;
    if (const int rc = choose_key(s, r, &key, &state->method); rc != 0) return rc;
    if (key == nullptr) return 0;
    const uint8_t salt[4] = {'s', 'A', 'l', 'T'};
    const uint8_t object[5] = {uint8_t(r.object), uint8_t(r.object >> 8), uint8_t(r.object >> 16),
                               uint8_t(r.generation), uint8_t(r.generation >> 8)};
    pdf_digest md5(s->provider.md5());
    md5.update(key->bytes, key->length);
    md5.update(object, sizeof object);
    if (state->method == PDF_CRYPT_AESV2) md5.update(salt, sizeof salt);
    if (!md5.final(state->key)) return KIT_E_invalidaccess;
    // RC4 uses five bytes more than the base key has, up to the 16 that MD5 gives: a 5-byte key
    // becomes 10 bytes, a 16-byte key stays at 16. AES takes all 16.
    if (state->method == PDF_CRYPT_V2) pdf_rc4_init(&state->rc4, state->key, std::min(key->length + 5, size_t(16)));
    return 0;
}

void produce(pdf_security_state* state, const uint8_t* data, size_t length) {
    state->pending.insert(state->pending.end(), data, data + length);
}

// The first block is the initialisation vector and yields no plain text. Each later one releases
// the block held before it and is held in turn: of three blocks, the second comes out when the
// third arrives, and the third waits for aes_end.
int aes_block(const pdf_security* s, pdf_security_state* state, const uint8_t* block) {
    if (!state->iv_taken) {
        if (!state->aes.start(s->provider, state->key, block)) return KIT_E_invalidaccess;
        state->iv_taken = true;
        return 0;
    }
    if (state->holding) {
        uint8_t plain[16];
        if (!state->aes.blocks(state->held, plain, 16)) return KIT_E_invalidaccess;
        produce(state, plain, 16);
    }
    std::memcpy(state->held, block, 16);
    state->holding = true;
    return 0;
}

int aes_input(const pdf_security* s, pdf_security_state* state, const uint8_t* in, size_t length) {
    while (length > 0) {
        // Whole blocks past the held one go through in one call.
        if (state->fill == 0 && state->iv_taken && state->holding && length >= 32) {
            // The last whole block is kept back, as it may be the one with the padding. With 50
            // bytes of input, bulk is (3 - 1) * 16 = 32: the held block and 32 bytes are
            // decrypted, the next 16 are held, and 2 are left for the partial block.
            const size_t bulk = (length / 16 - 1) * 16;
            const size_t at = state->pending.size();
            state->pending.resize(at + 16 + bulk);
            if (!state->aes.blocks(state->held, state->pending.data() + at, 16) ||
                !state->aes.blocks(in, state->pending.data() + at + 16, bulk))
                return KIT_E_invalidaccess;
            std::memcpy(state->held, in + bulk, 16);
            in += bulk + 16;
            length -= bulk + 16;
            continue;
        }
        // Tops up the partial block, which may have been begun in an earlier call.
        const size_t take = std::min(length, size_t(16) - state->fill);
        std::memcpy(state->block + state->fill, in, take);
        state->fill += take;
        in += take;
        length -= take;
        if (state->fill == 16) {
            state->fill = 0;
            if (const int rc = aes_block(s, state, state->block); rc != 0) return rc;
        }
    }
    return 0;
}

// The last block loses its padding, which must be 1 to 16 bytes of one value.
int aes_end(pdf_security_state* state) {
    if (state->fill != 0) return KIT_E_invalidaccess;  // truncated
    if (!state->holding) return 0;                     // nothing, or the initialisation vector alone
    uint8_t plain[16];
    if (!state->aes.blocks(state->held, plain, 16)) return KIT_E_invalidaccess;
    // Cleared so that later calls, which only fetch pending output, do not take the padding off
    // again.
    state->holding = false;
    const uint8_t pad = plain[15];
    if (pad < 1 || pad > 16) return KIT_E_invalidaccess;
    // With a pad of 5, bytes 11 to 15 must all be 5 and 11 bytes are plain text. A pad of 16 means
    // the block is all padding and adds nothing.
    for (size_t i = 16 - pad; i < 16; ++i) {
        if (plain[i] != pad) return KIT_E_invalidaccess;
    }
    produce(state, plain, 16 - size_t(pad));
    return 0;
}

// Copies as much pending text as the rest of the output buffer holds. written counts across both
// calls made by decrypt, so the second continues where the first stopped.
void deliver(pdf_security_state* state, pdf_security_request* r) {
    const size_t available = state->pending.size() - state->pending_at;
    const size_t n = std::min(available, r->output_size - r->written);
    if (n > 0) std::memcpy(r->output + r->written, state->pending.data() + state->pending_at, n);
    r->written += n;
    state->pending_at += n;
    // The buffer is wiped and reused only once it is fully drained; until then pending_at alone
    // moves.
    if (state->pending_at == state->pending.size()) {
        OPENSSL_cleanse(state->pending.data(), state->pending.size());
        state->pending.clear();
        state->pending_at = 0;
    }
}

// Consumes all the input of a call whatever the size of the output buffer; the surplus waits in
// pending. After the end of data the caller repeats the call without input until state is NULL.
int decrypt(pdf_security_request* r) {
    const pdf_security* s = r->handler;
    r->written = 0;
    if (s == nullptr) return KIT_E_invalidaccess;
    const bool first = r->state == nullptr;
    if (first) {
        // Stored in the request before it is started, so that pdf_security_decrypt frees it if
        // start_state fails.
        r->state = new pdf_security_state;
        if (const int rc = start_state(s, *r, r->state); rc != 0) return rc;
    }
    pdf_security_state* state = r->state;
    // What an earlier call could not deliver comes first.
    deliver(state, r);
    if (r->input_length > 0) {
        switch (state->method) {
        case PDF_CRYPT_AESV2:
            if (const int rc = aes_input(s, state, r->input, r->input_length); rc != 0) return rc;
            break;
        case PDF_CRYPT_V2: {
            const size_t at = state->pending.size();
            state->pending.resize(at + r->input_length);
            pdf_rc4_crypt(&state->rc4, r->input, state->pending.data() + at, r->input_length);
            break;
        }
        default: produce(state, r->input, r->input_length);
        }
    }
    // Nothing held and no partial block means that the data was empty or only an initialisation
    // vector, or that an earlier call has already ended it.
    if (r->end_of_data && state->method == PDF_CRYPT_AESV2 && (state->holding || state->fill != 0)) {
        if (const int rc = aes_end(state); rc != 0) return rc;
    }
    deliver(state, r);
    if (r->end_of_data && state->pending.empty()) {
        delete state;
        r->state = nullptr;
    }
    return 0;
}

}  // namespace

int pdf_security_setup(pdf_security_context* context) {
    if (context == nullptr) return KIT_E_invalidaccess;
    // Set first, so that the caller finds NULL after any failure. On success the caller owns the
    // handler and gives it back through pdf_security_release.
    context->handler = nullptr;
    try {
        return setup(context);
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
}

int pdf_security_decrypt(pdf_security_request* request) {
    if (request == nullptr) return KIT_E_invalidaccess;
    int rc = 0;
    try {
        rc = decrypt(request);
    } catch (const std::bad_alloc&) {
        rc = KIT_E_VMerror;
    }
    if (rc != 0) {
        // A failed string or stream is over: nothing of it is delivered later.
        delete request->state;
        request->state = nullptr;
        // Bytes this call had already copied to the output no longer count.
        request->written = 0;
    }
    return rc;
}

// For a caller that gives up a string or stream before its end; NULL is allowed.
void pdf_security_state_free(pdf_security_state* state) { delete state; }

void pdf_security_release(pdf_security* handler) { delete handler; }

uint32_t pdf_security_permissions(const pdf_security* handler) { return handler->permissions; }

bool pdf_security_encrypts_metadata(const pdf_security* handler) { return handler->encrypt_metadata; }

// Decrypts a whole string or stream in memory by repeating pdf_security_decrypt until it drops its
// state. input and output must be different strings, because output is overwritten before input is
// read; on failure it is left empty.
int pdf_security_decrypt_all(pdf_security* handler, int object, int generation, int kind, const char* crypt_filter,
                             const std::string& input, std::string& output) {
    pdf_security_request r;
    r.handler = handler;
    r.object = object;
    r.generation = generation;
    r.kind = kind;
    r.crypt_filter = crypt_filter;
    r.input = reinterpret_cast<const uint8_t*>(input.data());
    r.input_length = input.size();
    r.end_of_data = true;
    // Plain text is never longer than its input. RC4 and identity keep the length; 48 bytes of AES
    // lose the vector and the padding and give 16 to 31.
    output.assign(input.size(), '\0');
    size_t total = 0;
    do {
        r.output = reinterpret_cast<uint8_t*>(output.data()) + total;
        r.output_size = output.size() - total;
        if (const int rc = pdf_security_decrypt(&r); rc != 0) {
            output.clear();
            return rc;
        }
        total += r.written;
        // The first call has taken in all the input; later rounds only fetch what is pending.
        r.input_length = 0;
        // A round that delivers nothing while text is pending had no room left, so the buffer
        // grows to keep the loop moving.
        if (r.state != nullptr && r.written == 0) output.resize(output.size() + 16);
    } while (r.state != nullptr);
    output.resize(total);
    return 0;
}
