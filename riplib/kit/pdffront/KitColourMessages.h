#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class GfxICCBasedColorSpace;
class XRef;
class Stream;

// The page's colour-management facts told down the chain, for a colour-management
// device to act on: the profiles embedded in ICC-based spaces, the document's
// output intent as the default source profile, and the rendering intent as it
// changes. Without such a device on the chain nothing answers and nothing changes.
class KitColourMessages {
  public:
    // A new page of the document behind `xref`: its output-intent profile, if
    // it has one, is offered and made the default source profile.
    void StartPage(XRef* xref);
    // The profile embedded in an ICC-based space: its bytes (kept for the page)
    // and the index the chain gave it when it was offered, once a page (-1 when
    // nothing registered it). NULL for a space without a readable profile.
    struct Embedded {
        int index = -1;
        std::vector<uint8_t> bytes;
    };
    const Embedded* Profile(GfxICCBasedColorSpace* cs);
    // Sends the rendering intent when it is set and differs from the last one sent.
    void Intent(const char* intent);

  private:
    // Reads the profile and offers it; its index, -1 when none answered.
    int Offer(Stream* profile, int kind, int32_t source, std::vector<uint8_t>* bytes);

    XRef* m_xref = nullptr;
    std::map<std::pair<int, int>, Embedded> m_profiles;  // by the profile stream's object number and generation
    std::string m_intent;
};
