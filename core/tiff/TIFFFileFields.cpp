// TIFFFile: typed reads of header fields and the values derived from them.
#include <cstdint>
#include <cstring>

#include "core/tiff/TIFFFile.h"
#include "core/units/Dimension.h"

namespace Ostrel {

namespace {

// What libtiff writes for a one-value field; it writes some fields wider than their
// registered type, so the room is that of the widest.
using FieldStorage = unsigned char[8];

// The bytes are copied rather than read through a cast pointer, so neither alignment nor aliasing
// rules matter. Raw must be the exact type libtiff wrote: a float's four bytes taken as a double
// would give a meaningless number.
template <class Raw>
Raw TakeRaw(const FieldStorage& storage) {
    Raw raw;
    std::memcpy(&raw, storage, sizeof raw);
    return raw;
}

// Names the C type in the storage, which picks the TakeRaw to use; it is not the target type of
// the conversion.
enum class RawKind { None, UInt8, UInt16, UInt32, Int8, Int16, Int32, Float, Double };

// The type in which libtiff hands out a field of the given description; None for a field
// that is not one plain number.
RawKind RawKindOf(const TIFFField* field) {
    // A count comes with the value, or several values each need a pointer of their own.
    if (!field || TIFFFieldPassCount(field) || TIFFFieldReadCount(field) != 1) return RawKind::None;
    switch (TIFFFieldDataType(field)) {
    case TIFF_BYTE: return RawKind::UInt8;
    case TIFF_SHORT: return RawKind::UInt16;
    case TIFF_LONG: return RawKind::UInt32;
    case TIFF_SBYTE: return RawKind::Int8;
    case TIFF_SSHORT: return RawKind::Int16;
    case TIFF_SLONG: return RawKind::Int32;
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
        // libtiff keeps a rational as float or double, as the field's set/get type says.
        return TIFFFieldSetGetSize(field) == 8 ? RawKind::Double : RawKind::Float;
    case TIFF_FLOAT: return RawKind::Float;
    case TIFF_DOUBLE: return RawKind::Double;
    // Text, 64-bit integers and IFD offsets end here, so the typed reads refuse them without a
    // message.
    default: return RawKind::None;
    }
}

}  // namespace

// The caller vouches for the type behind value, as libtiff receives only an untyped pointer. With
// defaulted set, libtiff may supply its default for a tag the file lacks.
bool TIFFFile::GetField(ttag_t tag, void* value, bool defaulted) {
    TIFF* tif = GetTIFF().get();
    if (!tif) return false;
    return (defaulted ? TIFFGetFieldDefaulted(tif, tag, value) : TIFFGetField(tif, tag, value)) == 1;
}

// Looks up the field's description, lets libtiff fill the storage, then converts from the type
// found. The template is defined in this source file, so a new target type needs its own
// GetFieldAs overload here.
template <class T>
bool TIFFFile::ReadFieldAs(ttag_t tag, T* value, bool defaulted) {
    TIFF* tif = GetTIFF().get();
    if (!tif || !value) return false;
    const RawKind kind = RawKindOf(TIFFFindField(tif, tag, TIFF_ANY));
    if (kind == RawKind::None) return false;
    FieldStorage storage = {};
    // The array decays to void*, which picks the raw overload; the arithmetic template does not
    // accept an array.
    if (!GetField(tag, storage, defaulted)) return false;
    T converted{};
    bool ok = false;
    switch (kind) {
    case RawKind::UInt8: ok = ConvertField(tag, TakeRaw<std::uint8_t>(storage), converted); break;
    case RawKind::UInt16: ok = ConvertField(tag, TakeRaw<std::uint16_t>(storage), converted); break;
    case RawKind::UInt32: ok = ConvertField(tag, TakeRaw<std::uint32_t>(storage), converted); break;
    case RawKind::Int8: ok = ConvertField(tag, TakeRaw<std::int8_t>(storage), converted); break;
    case RawKind::Int16: ok = ConvertField(tag, TakeRaw<std::int16_t>(storage), converted); break;
    case RawKind::Int32: ok = ConvertField(tag, TakeRaw<std::int32_t>(storage), converted); break;
    case RawKind::Float: ok = ConvertField(tag, TakeRaw<float>(storage), converted); break;
    case RawKind::Double: ok = ConvertField(tag, TakeRaw<double>(storage), converted); break;
    case RawKind::None: break;
    }
    // Conversion goes to a local first, so a failure leaves the caller's value alone: a LONG of
    // 70000 read as unsigned short reports an error and *value keeps what it held.
    if (ok) *value = converted;
    return ok;
}

// The header's GetField template also reads through this overload, so a stored -1 fails there even
// when T is int.
bool TIFFFile::GetFieldAs(ttag_t tag, unsigned int* value, bool defaulted) {
    return ReadFieldAs(tag, value, defaulted);
}
bool TIFFFile::GetFieldAs(ttag_t tag, unsigned short* value, bool defaulted) {
    return ReadFieldAs(tag, value, defaulted);
}
// Fractions are cut toward zero: a stored 72.9 is read as 72.
bool TIFFFile::GetFieldAs(ttag_t tag, int* value, bool defaulted) { return ReadFieldAs(tag, value, defaulted); }
bool TIFFFile::GetFieldAs(ttag_t tag, float* value, bool defaulted) { return ReadFieldAs(tag, value, defaulted); }
bool TIFFFile::GetFieldAs(ttag_t tag, double* value, bool defaulted) { return ReadFieldAs(tag, value, defaulted); }

bool TIFFFile::GetImageSize(Dimension& size) {
    unsigned int width = 0;
    unsigned int height = 0;
    // Both reads must succeed before size is touched.
    if (!GetField(TIFFTAG_IMAGEWIDTH, width, true) || !GetField(TIFFTAG_IMAGELENGTH, height, true)) return false;
    size.Set(width, height, Unit_Pixel, Unit_None);
    return true;
}

// The width is set before the vertical value is read, so after false the resolution may be half
// filled and must not be used.
bool TIFFFile::GetResolution(Dimension& resolution) {
    UnitPair units(Unit_None, Unit_None);
    unsigned short unit = 0;
    if (GetFieldAs(TIFFTAG_RESOLUTIONUNIT, &unit, true)) {
        switch (unit) {
        case RESUNIT_INCH: units = UnitPair(Unit_Pixel, Unit_Inch); break;
        case RESUNIT_CENTIMETER: units = UnitPair(Unit_Pixel, Unit_Centimeter); break;
        default: units = UnitPair(Unit_Pixel, Unit_None); break;
        }
    }
    double x = 0;
    if (!GetFieldAs(TIFFTAG_XRESOLUTION, &x, true)) return false;
    resolution.SetWidth(x, units);
    double y = 0;
    if (!GetFieldAs(TIFFTAG_YRESOLUTION, &y, true)) return false;
    resolution.SetHeight(y, units);
    return true;
}

// size already holds pixels when the resolution fails; it is a physical size only on true.
bool TIFFFile::GetPhysicalSize(Dimension& size) {
    if (!GetImageSize(size)) return false;
    Dimension resolution;
    if (!GetResolution(resolution)) return false;
    size /= resolution;
    return true;
}

bool TIFFFile::GetInkNames(std::vector<std::string>& names) {
    int photometric = 0;
    if (!GetFieldAs(TIFFTAG_PHOTOMETRIC, &photometric, true)) {
        ReportError(*this, "TIFFFile::GetInkNames", "Couldn't get Photometric");
        return false;
    }
    int channels = 0;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE: channels = 1; break;
    case PHOTOMETRIC_RGB: channels = 3; break;
    case PHOTOMETRIC_SEPARATED:
        // A failed read leaves channels unset, and four inks are assumed.
        if (!GetFieldAs(TIFFTAG_NUMBEROFINKS, &channels, false)) channels = 4;
        break;
    default: ReportError(*this, "TIFFFile::GetInkNames", "Unsupported photometric"); return false;
    }
    // Cleared only once the photometric is accepted; later failures return an empty list.
    names.clear();

    const char* inkNames = nullptr;
    if (GetField(TIFFTAG_INKNAMES, &inkNames, true) && inkNames) {
        // libtiff counts the strings of InkNames into NumberOfInks and ends each with NUL, so
        // that count keeps the walk inside the value.
        int inks = 0;
        if (!GetFieldAs(TIFFTAG_NUMBEROFINKS, &inks, true)) inks = 1;
        for (int i = 0; i < inks && *inkNames; ++i) {
            names.emplace_back(inkNames);
            // Steps over the name and its NUL: after "Cyan" the pointer moves 5 bytes to the next
            // name. An empty name ends the walk early.
            inkNames += names.back().size() + 1;
        }
        return true;
    }

    // Reached only without InkNames. Six inks, for example, are refused because only process
    // colours can be named here.
    if (channels != 1 && channels != 3 && channels != 4) {
        ReportError(*this, "TIFFFile::GetInkNames", "Invalid number of channels: %d", channels);
        return false;
    }
    if (photometric == PHOTOMETRIC_RGB) {
        names = {"Red", "Green", "Blue"};
        return true;
    }
    // One channel gives Black alone, three give Cyan, Magenta and Yellow, and four give all of
    // them.
    if (channels > 1) names = {"Cyan", "Magenta", "Yellow"};
    if (channels != 3) names.emplace_back("Black");
    return true;
}

}  // namespace Ostrel
