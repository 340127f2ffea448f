#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "viewer/engine/ZImageInfo.h"

class ErrStack;
namespace Ostrel {
class TIFFFile;
}

// A ripped raster file (or another separated TIFF of 1-bit planes) opened for the viewer: its
// channels with their short names and ink simulations, its size and resolution.
class QPMImageInfo : public ZImageInfo {
  public:
    // The open file and what the renders need of it, shared with the renders that still run
    // when the image is closed.
    struct Impl {
        bool ok = false;
        std::shared_ptr<Ostrel::TIFFFile> file;  // kept only when ok
        std::uint32_t rowsPerStrip = 0;          // at most the image height
        std::int64_t scanlineSize = 0;           // bytes of one row of one plane
        // A handle is read by one render at a time: a render that finds it taken opens its own.
        std::mutex fileLock;
    };

    // Opens the file; failures go onto errors (code -1) and leave the record not valid.
    QPMImageInfo(ErrStack* errors, const char* path);

    bool IsValid() const { return m_pImpl->ok; }
    const std::shared_ptr<Impl>& GetImpl() const { return m_pImpl; }

    // Appends a channel of that sample range; a name without a colour letter is named
    // "s<number>" with the running number, which then grows by one.
    void AddChannel(const std::string& name, int minimum, int maximum, int& number);

  private:
    bool Open(ErrStack* errors, const char* path);
    void ReadSimulations();

    std::shared_ptr<Impl> m_pImpl;
};

// The short name of an ink: "C" for "Cyan" and so on for the inks with a colour letter,
// compared exactly; null for any other name.
const char* QPMColorLetter(const std::string& inkName);
