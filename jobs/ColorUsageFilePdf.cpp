// PDF files: pages, boxes, print permission, separation information, the colour spaces and
// image features of the page resources, and the device colours the page content paints.
#include <fcntl.h>
#include <poppler/Catalog.h>
#include <poppler/ErrorCodes.h>
#include <poppler/Gfx.h>
#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>
#include <poppler/goo/gfile.h>

#include <strings.h>
#include <unistd.h>
#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/base/RegularFile.h"
#include "jobs/ColorUsageDev.h"
#include "jobs/ColorUsageFile.h"
#include "jobs/ColorUsagePdfReader.h"

namespace {

// The comparison ignores case, so "CYAN" and "Cyan" both count as process names. AddSpaceColorant
// marks a name as a spot when it fails this test.
bool IsProcessName(const std::string& name) {
    for (const char* process : kProcessColorNames) {
        if (strcasecmp(process, name.c_str()) == 0) return true;
    }
    return false;
}

PageBox BoxOf(const PDFRectangle* rect) { return {true, rect->x1, rect->y1, rect->x2, rect->y2}; }

// Forms can name each other; each is read once.
constexpr int kMaxFormDepth = 32;

}  // namespace

// Reads colour spaces, images and graphics states of one page into the file's result.
class ColorUsagePdf {
  public:
    // The graphics state is set up at 72 by 72 dpi without rotation, so one unit is one point.
    // Nothing is painted with it; it only serves GfxColorSpace::parse.
    ColorUsagePdf(ColorUsageFile& file, XRef* xref, const PDFRectangle* page)
        : m_file(file), m_xref(xref), m_state(72, 72, page, 0, false) {}

    // A "ColorSpace" entry: a space, or a dictionary of named spaces.
    bool ReadColorSpaceEntry(const Object& entry, GfxResources* resources) {
        // Each named space is read whether or not the page content ever selects it. The first one
        // that does not parse ends the reading with false.
        if (entry.isDict()) {
            for (int i = 0; i < entry.dictGetLength(); ++i) {
                Object space = entry.dictGetVal(i);
                if (!ReadColorSpace(space, resources)) return false;
            }
            return true;
        }
        // The copy is needed because ReadColorSpace takes a modifiable Object, while the entry is
        // const.
        Object space = entry.copy();
        return ReadColorSpace(space, resources);
    }

    // False means that a colour space could not be parsed. Missing resources and nesting beyond
    // the limit count as read: the page starts at depth 0, so forms are followed down to depth 32
    // and a form at depth 33 adds nothing.
    bool ReadResources(Dict* resDict, int depth) {
        if (!resDict || depth > kMaxFormDepth) return true;
        // No parent is given for the lookup, so a colour space name is resolved in this dictionary
        // alone, also when the dictionary belongs to a nested form.
        GfxResources resources(m_xref, resDict, nullptr);
        Object spaces = resDict->lookup("ColorSpace");
        if (!spaces.isNull() && !ReadColorSpaceEntry(spaces, &resources)) return false;

        Object xobjects = resDict->lookup("XObject");
        if (xobjects.isDict()) {
            for (int i = 0; i < xobjects.dictGetLength(); ++i) {
                // The unresolved entry is fetched first because only the reference carries the
                // object number. The number goes into m_seen before the object is read, so a form
                // that names itself, directly or through another form, is skipped on the second
                // meeting instead of recursing.
                const Object& ref = xobjects.dictGetValNF(i);
                if (ref.isRef() && !m_seen.insert(ref.getRef().num).second) continue;
                Object xobject = xobjects.dictGetVal(i);
                if (!xobject.isStream()) continue;
                Dict* dict = xobject.streamGetDict();
                Object subtype = dict->lookup("Subtype");
                // A form is entered only through its own Resources dictionary. An XObject without
                // a Subtype is taken for an image.
                if (subtype.isName("Form")) {
                    Object formResources = dict->lookup("Resources");
                    if (formResources.isDict() && !ReadResources(formResources.getDict(), depth + 1)) return false;
                } else if (subtype.isNull() || subtype.isName("Image")) {
                    if (!ReadImage(dict, &resources)) return false;
                }
            }
        }

        Object states = resDict->lookup("ExtGState");
        if (states.isDict()) {
            for (int i = 0; i < states.dictGetLength(); ++i) {
                Object state = states.dictGetVal(i);
                if (state.isDict() && Transparent(state.getDict())) m_file.m_transparency = true;
            }
        }
        return true;
    }

  private:
    // Filter may be a single name or an array of names, as in a Flate layer around DCT data, so
    // each array element is checked. An image without a ColorSpace entry, such as a stencil mask,
    // counts as read and adds no colorant.
    bool ReadImage(Dict* dict, GfxResources* resources) {
        Object filter = dict->lookup("Filter");
        auto note = [this](const Object& name) {
            if (name.isName("DCTDecode")) m_file.m_jpeg = true;
            if (name.isName("JBIG2Decode")) m_file.m_jbig2 = true;
            if (name.isName("JPXDecode")) m_file.m_jpeg2000 = true;
        };
        if (filter.isArray()) {
            for (int i = 0; i < filter.arrayGetLength(); ++i) note(filter.arrayGet(i));
        } else {
            note(filter);
        }
        Object space = dict->lookup("ColorSpace");
        return space.isNull() || ReadColorSpace(space, resources);
    }

    static bool Transparent(Dict* state) {
        // "ca" is the fill opacity and "CA" the stroke opacity, with 1 meaning opaque. A missing
        // key gives a null object, which is not a number and so does not count as transparency.
        for (const char* key : {"ca", "CA"}) {
            Object alpha = state->lookup(key);
            if (alpha.isNum() && alpha.getNum() != 1) return true;
        }
        Object ais = state->lookup("AIS");
        return ais.isBool() && ais.getBool();
    }

    // Turns one colour space into colorants of the file. The parsed space is owned by the
    // unique_ptr, and cs only points into it, so it has to live until the switch is done.
    bool ReadColorSpace(Object& object, GfxResources* resources) {
        std::unique_ptr<GfxColorSpace> space(GfxColorSpace::parse(resources, &object, nullptr, &m_state));
        if (!space) return false;
        GfxColorSpace* cs = space.get();
        // An indexed space is only a palette into another space, so the base space decides which
        // colorants are added.
        if (cs->getMode() == csIndexed) cs = static_cast<GfxIndexedColorSpace*>(cs)->getBase();
        if (!cs) return false;
        switch (cs->getMode()) {
        // Calibrated spaces set their flag and then fall through to the device space of the same
        // kind. Gray needs channel 3, black, alone, while RGB and Lab are counted with the full
        // process set.
        case csCalGray: m_file.m_calibrated = true; [[fallthrough]];
        case csDeviceGray: m_file.AddProcessColorant(3); break;
        case csCalRGB:
        case csLab: m_file.m_calibrated = true; [[fallthrough]];
        case csDeviceRGB:
        case csDeviceCMYK: m_file.AddProcessColorants(); break;
        case csICCBased: AddIccColorants(static_cast<GfxICCBasedColorSpace*>(cs)->getAlt()); break;
        case csSeparation: {
            auto* separation = static_cast<GfxSeparationColorSpace*>(cs);
            GfxColor color;
            // A tint of 1.0 is the full ink, so the CMYK value obtained from it simulates the
            // solid colorant.
            color.c[0] = dblToCol(1.0);
            AddSpaceColorant(separation->getName()->toStr(), cs, color);
            break;
        }
        case csDeviceN: {
            auto* deviceN = static_cast<GfxDeviceNColorSpace*>(cs);
            for (int i = 0; i < deviceN->getNComps(); ++i) {
                GfxColor color;
                // Each pass sets one component to full and the others to zero, which isolates that
                // ink. With three components and i = 1 the colour is 0, 1, 0, and its CMYK value
                // belongs to the second colorant.
                for (int k = 0; k < deviceN->getNComps(); ++k) color.c[k] = dblToCol(k == i ? 1.0 : 0.0);
                AddSpaceColorant(deviceN->getColorantName(i), cs, color);
            }
            break;
        }
        default: break;
        }
        return true;
    }

    // The alternate space stands in for the profile, and a missing one is handled as CMYK. An RGB
    // alternate adds three colorants named Red, Green and Blue, unlike plain DeviceRGB, which adds
    // the process set. Red, for example, is simulated as full magenta plus full yellow: 0, 1, 1,
    // 0.
    void AddIccColorants(GfxColorSpace* alternate) {
        GfxColorSpaceMode mode = alternate ? alternate->getMode() : csDeviceCMYK;
        if (mode == csDeviceGray || mode == csCalGray) {
            m_file.AddProcessColorant(3);
        } else if (mode == csDeviceRGB || mode == csCalRGB) {
            static const struct {
                const char* name;
                double c, m, y, k;
            } kRgb[] = {{"Red", 0, 1, 1, 0}, {"Green", 1, 0, 1, 0}, {"Blue", 1, 1, 0, 0}};
            for (const auto& ink : kRgb) {
                Colorant colorant;
                colorant.name = colorant.writtenName = ink.name;
                colorant.cyan = ink.c, colorant.magenta = ink.m, colorant.yellow = ink.y, colorant.black = ink.k;
                m_file.AddColorant(colorant);
            }
        } else {
            m_file.AddProcessColorants();
        }
    }

    // getCMYK converts through the space itself, for Separation and DeviceN by their tint
    // transform. Its fixed-point results are turned into doubles, with 1.0 as full ink.
    void AddSpaceColorant(const std::string& name, GfxColorSpace* space, const GfxColor& color) {
        GfxCMYK cmyk;
        space->getCMYK(&color, &cmyk);
        Colorant colorant;
        colorant.name = colorant.writtenName = name;
        colorant.cyan = colToDbl(cmyk.c);
        colorant.magenta = colToDbl(cmyk.m);
        colorant.yellow = colToDbl(cmyk.y);
        colorant.black = colToDbl(cmyk.k);
        colorant.spot = !IsProcessName(name);
        m_file.AddColorant(colorant);
    }

    ColorUsageFile& m_file;
    XRef* m_xref;
    GfxState m_state;  // the reader takes its default device spaces from a graphics state
    // Object numbers of the XObjects already visited, shared by all form levels. AnalyzePdf makes
    // a new reader for each page, so the set starts empty there.
    std::set<int> m_seen;
};

void ColorUsagePdfReaderInit() {
    // Threads that arrive during the first call wait until it has finished. Global parameters that
    // already exist are kept.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    });
}

namespace {

// Why Poppler could not open a PDF file, as the user is told.
std::string PdfRefusal(int code) {
    switch (code) {
    case errEncrypted: return "the PDF file is encrypted and cannot be opened without its password";
    case errBadCatalog: return "the PDF file's catalog cannot be read";
    case errDamaged: return "the PDF file is damaged: its cross-reference table cannot be read or rebuilt";
    default: return "the PDF file cannot be read (error " + std::to_string(code) + ")";
    }
}

}  // namespace

// Goes through the pages in order, recording boxes and rotation, then collecting colorants either
// from the separation information or from the resources and the painted content.
bool ColorUsageFile::AnalyzePdf(const std::string& path) {
    m_kind = kKindPdf;
    m_subKind = kSubPdf;
    ColorUsagePdfReaderInit();
    // The document reads the descriptor that was checked: the name may change meanwhile.
    const int fd = OpenRegularFile(path, O_RDONLY, &m_error);
    std::unique_ptr<GooFile> file = fd >= 0 ? GooFile::open(fd) : nullptr;
    if (!file) {
        // Closing by hand is right only here, where no GooFile has taken over the descriptor.
        if (fd >= 0) ::close(fd);
        return false;
    }
    // The stream borrows the GooFile without owning it. The file is declared before the document,
    // so it is destroyed after it and stays open for as long as the document reads.
    PDFDoc document(new FileStream(file.get(), 0, false, file->size(), Object(objNull)), GooString(""), GooString(""));
    if (!document.isOk()) {
        m_error = PdfRefusal(document.getErrorCode());
        return false;
    }
    m_printable = document.okToPrint();
    m_pageCount = document.getNumPages();
    // The lower bound of 0 keeps a negative count from becoming a huge size_t.
    m_pages.assign(static_cast<size_t>(std::max(0, m_pageCount)), PageInfo());
    m_platePages.resize(m_pages.size());
    for (int number = 1; number <= m_pageCount; ++number) {
        Page* page = document.getPage(number);
        if (!page) {
            m_error = "page " + std::to_string(number) + " of the PDF file's " + std::to_string(m_pageCount) +
                      " cannot be found: its page tree is damaged";
            return false;
        }
        // Poppler numbers pages from 1 and the vectors start at 0, so page 3 is stored in slot 2.
        PageInfo& info = m_pages[static_cast<size_t>(number - 1)];
        m_platePages[static_cast<size_t>(number - 1)] = number;
        // Poppler fills in boxes that the page leaves out: the crop box from the media box, the
        // other three from the crop box.
        info.boxes[kMediaBox] = BoxOf(page->getMediaBox());
        info.boxes[kCropBox] = BoxOf(page->getCropBox());
        info.boxes[kTrimBox] = BoxOf(page->getTrimBox());
        info.boxes[kBleedBox] = BoxOf(page->getBleedBox());
        info.boxes[kArtBox] = BoxOf(page->getArtBox());
        info.rotation = page->getRotate();

        ColorUsagePdf reader(*this, document.getXRef(), page->getMediaBox());
        if (Dict* separation = page->getSeparationInfo()) {
            m_preseparated = true;
            Object space = separation->lookup("ColorSpace");
            // Without a ColorSpace entry the plate is known only by its DeviceColorant, which may
            // be a name or a string.
            if (space.isNull()) {
                Object name = separation->lookup("DeviceColorant");
                Colorant colorant;
                if (name.isName()) colorant.name = name.getName();
                if (name.isString()) colorant.name = name.getString()->toStr();
                colorant.writtenName = colorant.name;
                colorant.cyan = colorant.magenta = colorant.yellow = colorant.black = 0;
                // The array follows the channel order of ProcessChannel, so a result of 1 sets
                // magenta to 1.0 and leaves the rest at 0. A negative result, for a name that is
                // no process colour, leaves all four at 0.
                double* channel[4] = {&colorant.cyan, &colorant.magenta, &colorant.yellow, &colorant.black};
                int process = ProcessChannel(colorant.name);
                if (process >= 0) *channel[process] = 1.0;
                AddColorant(colorant);
            } else if (!reader.ReadColorSpaceEntry(space, nullptr)) {
                return false;
            }
        }
        // The flag belongs to the file and stays set, so once one page has separation information,
        // later pages skip this step too.
        if (!m_preseparated) {
            reader.ReadResources(page->getResourceDict(), 0);
            // The device reports painted colours to DeviceColorProc, with this object as its
            // context. One page is run at 72 dpi, using the media box.
            ColorUsageDev device(&ColorUsageFile::DeviceColorProc, this);
            document.displayPages(&device, number, number, 72, 72, 0, true, false, false);
        }
    }
    return true;
}
