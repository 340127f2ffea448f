#include "riplib/kit/pdffront/KitColourMessages.h"

#include <cstring>
#include <vector>

#include <poppler/GfxState.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_objects.h"

namespace {

// The kind of a profile by its component count: 1 Gray, 3 RGB, 4 CMYK (0 for any other).
int kind_of(int components) { return components == 1 || components == 3 || components == 4 ? components : 0; }

// The data colour space of a profile's header (bytes 16..19) as a kind.
int header_kind(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 20) return 0;
    const char* space = reinterpret_cast<const char*>(bytes.data() + 16);
    if (std::memcmp(space, "GRAY", 4) == 0) return 1;
    if (std::memcmp(space, "RGB ", 4) == 0) return 3;
    if (std::memcmp(space, "CMYK", 4) == 0) return 4;
    return 0;
}

}  // namespace

void KitColourMessages::StartPage(XRef* xref) {
    m_xref = xref;
    m_profiles.clear();
    m_intent.clear();
    if (xref == nullptr) return;
    // The first output intent that carries a profile.
    Object catalog = xref->getCatalog();
    if (!catalog.isDict()) return;
    Object intents = catalog.dictLookup("OutputIntents");
    for (int i = 0; intents.isArray() && i < intents.arrayGetLength(); ++i) {
        Object intent = intents.arrayGet(i);
        if (!intent.isDict()) continue;
        Object profile = intent.dictLookup("DestOutputProfile");
        if (!profile.isStream()) continue;
        // The offer says what the profile is for, so that a device that
        // registers it later, from the display list, still makes it the source.
        std::vector<uint8_t> bytes;
        const int index = Offer(profile.getStream(), 0, 1, &bytes);
        if (index >= 0) {
            int32_t word = index;
            kit_send_message(KIT_MSG_ICC_SOURCE_PROFILE, &word, int(sizeof word));
        }
        return;
    }
}

const KitColourMessages::Embedded* KitColourMessages::Profile(GfxICCBasedColorSpace* cs) {
    if (cs == nullptr || m_xref == nullptr) return nullptr;
    const Ref ref = cs->getRef();
    const auto key = std::make_pair(ref.num, ref.gen);
    auto found = m_profiles.find(key);
    if (found == m_profiles.end()) {
        Embedded embedded;
        Object stream = m_xref->fetch(ref);
        if (stream.isStream()) embedded.index = Offer(stream.getStream(), kind_of(cs->getNComps()), 0, &embedded.bytes);
        found = m_profiles.emplace(key, std::move(embedded)).first;
    }
    return found->second.bytes.empty() ? nullptr : &found->second;
}

void KitColourMessages::Intent(const char* intent) {
    // Asked for every paint: compared without measuring the name first.
    if (intent == nullptr || *intent == '\0' || std::strcmp(m_intent.c_str(), intent) == 0) return;
    m_intent = intent;
    const kit_nameobj* name = kit_name(intent);
    kit_send_message(KIT_MSG_ICC_INTENT, &name, int(sizeof name));
}

// The profile's bytes to the chain; `kind` 0 takes the profile's own header.
int KitColourMessages::Offer(Stream* profile, int kind, int32_t source, std::vector<uint8_t>* bytes) {
    bytes->clear();
    profile->reset();
    for (int c; (c = profile->getChar()) != EOF;) bytes->push_back(uint8_t(c));
    profile->close();
    if (kind == 0) kind = header_kind(*bytes);
    if (bytes->empty() || kind == 0 || bytes->size() > size_t(INT32_MAX)) {
        bytes->clear();
        return -1;
    }
    kit_icc_profile record{bytes->data(), int32_t(bytes->size()), kind, -1, source};
    kit_send_message(KIT_MSG_ICC_PROFILE, &record, int(sizeof record));
    return record.result;
}
