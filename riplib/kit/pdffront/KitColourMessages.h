#pragma once
#include <map>
#include <string>
#include <utility>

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
    // The index the chain gave the profile embedded in the space, offered once
    // a page; -1 when nothing registered it.
    int Profile(GfxICCBasedColorSpace* cs);
    // Sends the rendering intent when it is set and differs from the last one sent.
    void Intent(const char* intent);

  private:
    int Offer(Stream* profile, int kind);

    XRef* m_xref = nullptr;
    std::map<std::pair<int, int>, int> m_profiles;  // by the profile stream's object number and generation
    std::string m_intent;
};
