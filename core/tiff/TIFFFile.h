#pragma once
#include <tiffio.h>

#include <boost/noncopyable.hpp>
#include <boost/numeric/conversion/cast.hpp>
#include <cmath>
#include <cstdarg>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Ostrel {

class Dimension;

// The deleter of every handle a TIFFFile holds: libtiff must never be asked to close null.
void TIFFCloseIfNotNull(TIFF* tif);

// One TIFF file opened through libtiff. It owns the handle, collects the errors and warnings
// libtiff raises for that handle in lists of its own, and reads header fields in typed,
// range-checked form. Pixels and fields are written and read through the handle (GetTIFF).
class TIFFFile : private boost::noncopyable {
  public:
    // With a callback, messages of that kind go to it instead of the list.
    explicit TIFFFile(TIFFErrorHandler errorCallback = nullptr, TIFFErrorHandler warningCallback = nullptr);
    virtual ~TIFFFile();

    // Opens path with libtiff's mode ("r", "w", ...). The handle held before is released
    // either way; on failure the path stays and libtiff's reasons are in the error list.
    bool Open(const std::string& path, const char* mode);
    // Releases the handle (libtiff closes the file once nobody else holds it) and empties
    // both lists. The path stays.
    void Close();

    std::shared_ptr<TIFF>& GetTIFF();
    const std::string& GetPath() const;
    const std::vector<std::string>& GetErrors() const;
    const std::vector<std::string>& GetWarnings() const;

    // Where libtiff's messages for this file arrive; each is cut to 127 characters.
    virtual void Error(const char* module, const char* format, va_list args);
    virtual void Warning(const char* module, const char* format, va_list args);
    static void ReportError(TIFFFile& file, const char* module, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // Raw read into storage of the type libtiff writes for the tag; true when libtiff says so.
    bool GetField(ttag_t tag, void* value, bool defaulted = false);
    // One value of a numeric tag, converted with a range check. An unknown tag, one passed
    // with a count or with several values, or a non-numeric type gives false silently; a
    // value out of T's range gives false and an error message. *value changes only on true.
    bool GetFieldAs(ttag_t tag, unsigned int* value, bool defaulted = false);
    bool GetFieldAs(ttag_t tag, unsigned short* value, bool defaulted = false);
    bool GetFieldAs(ttag_t tag, int* value, bool defaulted = false);
    bool GetFieldAs(ttag_t tag, float* value, bool defaulted = false);
    bool GetFieldAs(ttag_t tag, double* value, bool defaulted = false);
    // Through the unsigned-int read, then converted to T.
    template <class T>
    requires std::is_arithmetic_v<T> bool GetField(ttag_t tag, T& value, bool defaulted = false);

    // Width and height in pixels.
    bool GetImageSize(Dimension& size);
    // Pixels per inch, per centimetre or per pixel, as ResolutionUnit says.
    bool GetResolution(Dimension& resolution);
    // The image size divided by the resolution.
    bool GetPhysicalSize(Dimension& size);
    // The names of the inks: InkNames when present, else the photometric's process colours.
    bool GetInkNames(std::vector<std::string>& names);

  private:
    // The one value of a numeric tag in the type libtiff hands out, converted to T.
    template <class T>
    bool ReadFieldAs(ttag_t tag, T* value, bool defaulted);
    // raw into value with Boost's range check; a failure is reported for tag and gives false.
    template <class T, class Raw>
    bool ConvertField(ttag_t tag, Raw raw, T& value);

    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

template <class T, class Raw>
bool TIFFFile::ConvertField(ttag_t tag, Raw raw, T& value) {
    try {
        // Boost lets NaN through every range check, and NaN has no integer value.
        if constexpr (std::is_floating_point_v<Raw> && std::is_integral_v<T>) {
            if (std::isnan(raw)) throw boost::numeric::bad_numeric_cast();
        }
        value = boost::numeric_cast<T>(raw);
    } catch (const boost::numeric::bad_numeric_cast& e) {
        ReportError(*this, "TIFFFile::GetField", "Error getting tag %ul:  %s", tag, e.what());
        return false;
    }
    return true;
}

template <class T>
requires std::is_arithmetic_v<T> bool TIFFFile::GetField(ttag_t tag, T& value, bool defaulted) {
    unsigned int raw = 0;
    return GetFieldAs(tag, &raw, defaulted) && ConvertField(tag, raw, value);
}

}  // namespace Ostrel
