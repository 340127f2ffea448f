/*
 * Runs TIFFFile against small TIFF files written by WriteTiff into temporary directories. Tables
 * of cases state what a file holds, what a read should return and which message it should add, and
 * a loop writes or reads the file and compares. The error and warning lists belong to one TIFFFile
 * and grow until Close, so a test either uses a fresh object or compares the list's size before
 * and after. The last tests follow the messages themselves: to a callback, to the right file among
 * several threads, and to nobody once the file is gone.
 */
#include "core/tiff/TIFFFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/units/Dimension.h"
#include "tests/core/tiff/TiffFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

using Ostrel::TIFFFile;
using tess_test::kTagDouble;
using tess_test::kTagNaN;
using tess_test::kTagSRational;
using tess_test::kTagSShort;
using tess_test::WriteTiff;

// Negative means below the target's range, as -5 is for an unsigned int; positive means above it,
// as 70000 is for an unsigned short.
const std::string kNegative = "bad numeric conversion: negative overflow";
const std::string kPositive = "bad numeric conversion: positive overflow";

// The text is compared exactly, so the two spaces count as well: tag 256 gives "Error getting tag
// 256l:  " and then the reason.
std::string TagMessage(ttag_t tag, const std::string& reason) {
    // The format is "%ul": the tag number followed by a letter l.
    return "Error getting tag " + std::to_string(tag) + "l:  " + reason;
}

// One value of each raw type the wrapper converts, plus fields it must refuse.
void WriteFieldFixture(const std::string& path) {
    // The width is chosen to exceed 65535, the largest unsigned short; with one row of one sample
    // the file still stays small.
    WriteTiff(path, 70000, 1, 1, [](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.7);        // RATIONAL
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, "1234");  // ASCII
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, 1, 2);          // two SHORTs, no count
        TIFFSetField(tif, kTagSShort, -5);
        TIFFSetField(tif, kTagSRational, -0.5);
        TIFFSetField(tif, kTagDouble, 1e300);
        TIFFSetField(tif, kTagNaN, std::numeric_limits<double>::quiet_NaN());
    });
}

// The order must match kNames in TargetName, which is indexed by the enumerator's value without a
// bounds check. A new target needs a name at the same position and a case in Read.
enum class Target { UInt, UShort, Int, Float, Double, TemplateInt, TemplateShort };

const char* TargetName(Target target) {
    static const char* const kNames[] = {"unsigned int",  "unsigned short", "int", "float", "double",
                                         "GetField<int>", "GetField<short>"};
    return kNames[static_cast<int>(target)];
}

// The value read as target, or nullopt; a failed read must leave the sentinel alone.
template <class T, bool kViaTemplate = false>
std::optional<double> ReadAs(TIFFFile& file, ttag_t tag) {
    // 42 fits every target type and is no case's expected value, so a read that reports success
    // without storing anything is caught too.
    const T sentinel = 42;
    T value = sentinel;
    bool ok = false;
    // The two entry points differ in form: GetField takes the target by reference, GetFieldAs by
    // pointer. Both are expected to make the same range checks.
    if constexpr (kViaTemplate) ok = file.GetField(tag, value, true);
    else ok = file.GetFieldAs(tag, &value, true);
    if (!ok) {
        EXPECT_EQ(value, sentinel);
        return std::nullopt;
    }
    // A double holds every value of the integer targets and of float exactly, so one result type
    // serves all of them.
    return static_cast<double>(value);
}

std::optional<double> Read(TIFFFile& file, ttag_t tag, Target target) {
    switch (target) {
    case Target::UInt: return ReadAs<unsigned int>(file, tag);
    case Target::UShort: return ReadAs<unsigned short>(file, tag);
    case Target::Int: return ReadAs<int>(file, tag);
    case Target::Float: return ReadAs<float>(file, tag);
    case Target::Double: return ReadAs<double>(file, tag);
    case Target::TemplateInt: return ReadAs<int, true>(file, tag);
    case Target::TemplateShort: return ReadAs<short, true>(file, tag);
    }
    // Each enumerator returns above; only a value outside the enumeration gets here, and it counts
    // as a failed read.
    return std::nullopt;
}

struct FieldCase {
    const char* what;
    ttag_t tag;
    Target target;
    std::optional<double> value;  // nullopt: the read fails
    std::string message;          // the error it adds, empty for a silent refusal
};

TEST(TIFFFile, GetFieldAsConvertsWithRangeChecks) {
    tess_test::TempDir dir;
    const std::string path = dir.file("fields.tif");
    WriteFieldFixture(path);
    TIFFFile file;
    ASSERT_TRUE(file.Open(path, "r"));

    // Three outcomes are covered. A value in range is truncated toward zero, so 300.7 reads as 300
    // and -0.5 passes as unsigned 0. A value out of range fails with one message. Text, several
    // values, an unknown tag or an absent one fail without any message. The double read of 300.7
    // is expected as the nearest float, because the resolution passes through a float on its way.
    const FieldCase cases[] = {
        {"SSHORT -5 unsigned", kTagSShort, Target::UInt, std::nullopt, TagMessage(kTagSShort, kNegative)},
        {"SSHORT -5 unsigned short", kTagSShort, Target::UShort, std::nullopt, TagMessage(kTagSShort, kNegative)},
        {"SSHORT -5 signed", kTagSShort, Target::Int, -5, ""},
        {"SSHORT -5 double", kTagSShort, Target::Double, -5, ""},
        {"LONG 70000 unsigned short", TIFFTAG_IMAGEWIDTH, Target::UShort, std::nullopt,
         TagMessage(TIFFTAG_IMAGEWIDTH, kPositive)},
        {"LONG 70000 unsigned", TIFFTAG_IMAGEWIDTH, Target::UInt, 70000, ""},
        {"LONG 70000 float", TIFFTAG_IMAGEWIDTH, Target::Float, 70000, ""},
        {"LONG 70000 GetField<int>", TIFFTAG_IMAGEWIDTH, Target::TemplateInt, 70000, ""},
        {"LONG 70000 GetField<short>", TIFFTAG_IMAGEWIDTH, Target::TemplateShort, std::nullopt,
         TagMessage(TIFFTAG_IMAGEWIDTH, kPositive)},
        {"RATIONAL 300.7 unsigned", TIFFTAG_XRESOLUTION, Target::UInt, 300, ""},
        {"RATIONAL 300.7 unsigned short", TIFFTAG_XRESOLUTION, Target::UShort, 300, ""},
        {"RATIONAL 300.7 double", TIFFTAG_XRESOLUTION, Target::Double, static_cast<double>(300.7f), ""},
        {"SRATIONAL -0.5 truncates to 0", kTagSRational, Target::UInt, 0, ""},
        {"DOUBLE 1e300 float", kTagDouble, Target::Float, std::nullopt, TagMessage(kTagDouble, kPositive)},
        {"DOUBLE 1e300 int", kTagDouble, Target::Int, std::nullopt, TagMessage(kTagDouble, kPositive)},
        {"DOUBLE 1e300 double", kTagDouble, Target::Double, 1e300, ""},
        {"NaN has no integer", kTagNaN, Target::Int, std::nullopt,
         TagMessage(kTagNaN, "bad numeric conversion: overflow")},
        {"ASCII is no number", TIFFTAG_IMAGEDESCRIPTION, Target::UInt, std::nullopt, ""},
        {"two values without a count", TIFFTAG_PAGENUMBER, Target::UShort, std::nullopt, ""},
        {"unknown tag", 65500, Target::UInt, std::nullopt, ""},
        {"absent tag", TIFFTAG_XPOSITION, Target::Double, std::nullopt, ""},
        {"array with a count", TIFFTAG_STRIPOFFSETS, Target::UInt, std::nullopt, ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " as " + TargetName(c.target));
        // One open file serves all cases and its errors pile up, so each case looks only at what
        // its own read added.
        const std::size_t before = file.GetErrors().size();
        const std::optional<double> got = Read(file, c.tag, c.target);
        // This has to stop the test on a mismatch: the comparison below dereferences c.value,
        // which is known to be set only once both sides agree.
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.value);
        }
        if (c.message.empty()) {
            EXPECT_EQ(file.GetErrors().size(), before);
        } else {
            ASSERT_EQ(file.GetErrors().size(), before + 1);
            EXPECT_EQ(file.GetErrors().back(), c.message);
        }
    }
    // Not even opening the file warns about the private tags, because the fixture registers them
    // for every handle.
    EXPECT_TRUE(file.GetWarnings().empty());
}

TEST(TIFFFile, ClosedFileReadsNothing) {
    TIFFFile file;
    unsigned int value = 7;
    // Without a handle the field reads fail silently and leave the target alone; only GetInkNames
    // adds an error, which is why the list holds exactly one entry below.
    EXPECT_FALSE(file.GetFieldAs(TIFFTAG_IMAGEWIDTH, &value, true));
    EXPECT_FALSE(file.GetField(TIFFTAG_IMAGEWIDTH, value, true));
    EXPECT_EQ(value, 7u);
    std::vector<std::string> names{"kept"};
    EXPECT_FALSE(file.GetInkNames(names));
    EXPECT_TRUE(file.GetErrors().size() == 1 && file.GetErrors()[0] == "Couldn't get Photometric");
}

TEST(TIFFFile, FailedOpenKeepsThePathAndDropsTheHandle) {
    tess_test::TempDir dir;
    TIFFFile file;
    EXPECT_FALSE(file.Open(dir.file("missing.tif"), "r"));
    EXPECT_FALSE(file.GetTIFF());
    // The path is taken over only when an open succeeds, so it is still empty here.
    EXPECT_EQ(file.GetPath(), "");
    ASSERT_EQ(file.GetErrors().size(), 1u);
    // libtiff's text without its module name.
    EXPECT_EQ(file.GetErrors()[0], dir.file("missing.tif") + ": No such file or directory");

    const std::string good = dir.file("good.tif");
    WriteTiff(good, 2, 2, 1);
    ASSERT_TRUE(file.Open(good, "r"));
    EXPECT_TRUE(file.GetTIFF());
    EXPECT_EQ(file.GetPath(), good);

    // A failed open also gives up the file that was open before, while GetPath goes on naming that
    // file. A path therefore does not show that a handle exists; GetTIFF does.
    EXPECT_FALSE(file.Open(dir.file("missing.tif"), "r"));
    EXPECT_FALSE(file.GetTIFF());
    EXPECT_EQ(file.GetPath(), good);
    // The successful open in between did not clear the list: one error from each failed open.
    EXPECT_EQ(file.GetErrors().size(), 2u);

    // Close empties the messages but not the path.
    file.Close();
    EXPECT_TRUE(file.GetErrors().empty());
    EXPECT_EQ(file.GetPath(), good);
}

// A named pipe nobody writes, a folder or a device is refused at once with its reason, not
// waited on: the file to read is one a user or a peer named.
TEST(TIFFFile, OnlyARegularFileIsOpenedForReading) {
    tess_test::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
    for (const std::string& path : {dir.file("pipe.tif"), dir.path(), std::string("/dev/zero")}) {
        TIFFFile file;
        EXPECT_FALSE(file.Open(path, "r")) << path;
        EXPECT_FALSE(file.GetTIFF());
        EXPECT_EQ(file.GetErrors(), std::vector<std::string>{"\"" + path + "\" is not a regular file"});
    }
}

TEST(TIFFFile, MessagesAreCutTo127Characters) {
    tess_test::TempDir dir;
    TIFFFile file;
    // The name has 204 characters, short enough for a usual file system to look up. The whole path
    // is longer than 127, so the cut falls inside it and the reason that follows is lost.
    const std::string path = dir.file(std::string(200, 'x') + ".tif");
    EXPECT_FALSE(file.Open(path, "r"));
    ASSERT_EQ(file.GetErrors().size(), 1u);
    EXPECT_EQ(file.GetErrors()[0], path.substr(0, 127));

    // The module name is passed separately and does not show up in the stored text.
    TIFFFile::ReportError(file, "Test", "%s", std::string(300, 'y').c_str());
    EXPECT_EQ(file.GetErrors().back(), std::string(127, 'y'));
}

// The callback is a plain function without a context argument, so what it collects has to live in
// a global, which the test clears before use.
std::vector<std::string> g_callbackErrors;

// Joins module and text with a bar, so the test can see that they arrive as separate arguments.
// Text beyond 255 characters would be cut by vsnprintf.
void CollectError(const char* module, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    g_callbackErrors.push_back(std::string(module) + "|" + text);
}

TEST(TIFFFile, ErrorCallbackTakesTheMessagesInsteadOfTheList) {
    tess_test::TempDir dir;
    g_callbackErrors.clear();
    TIFFFile file(CollectError);
    EXPECT_FALSE(file.Open(dir.file("missing.tif"), "r"));
    TIFFFile::ReportError(file, "Test::Module", "value %d", 3);
    EXPECT_TRUE(file.GetErrors().empty());
    // One message comes from the failed open and one from ReportError; both went to the callback,
    // and the list stayed empty.
    ASSERT_EQ(g_callbackErrors.size(), 2u);
    EXPECT_EQ(g_callbackErrors[1], "Test::Module|value 3");
}

// One file to write and what GetInkNames should make of it. The expected names count on failure as
// well, since some refusals empty the caller's list and others leave it as it was.
struct InkCase {
    const char* what;
    int photometric;
    unsigned samples;
    int numberOfInks;      // 0: not written
    std::string inkNames;  // empty: not written; NULs separate the names
    bool ok;
    std::vector<std::string> names;
    std::string message;
};

TEST(TIFFFile, GetInkNames) {
    using Names = std::vector<std::string>;
    // The length is given because the names contain NULs: 5 bytes for Cyan and 7 for Spot 1, each
    // with its NUL. Without it the string would end after Cyan.
    const std::string kTwoInks("Cyan\0Spot 1\0", 12);
    // Without ink names the photometric and the channel count decide: separated data has default
    // names for 1, 3 or 4 channels, while 2 and 5 are refused with the list emptied. An
    // unsupported photometric is refused before the list is touched. Stored names win over the
    // defaults, and the walk ends at the first empty name, so a value that begins with a NUL
    // succeeds with no names.
    const InkCase cases[] = {
        {"separated, nothing said", PHOTOMETRIC_SEPARATED, 4, 0, "", true, {"Cyan", "Magenta", "Yellow", "Black"}, ""},
        {"separated, three inks", PHOTOMETRIC_SEPARATED, 3, 3, "", true, {"Cyan", "Magenta", "Yellow"}, ""},
        {"separated, one ink", PHOTOMETRIC_SEPARATED, 1, 1, "", true, {"Black"}, ""},
        {"separated, two inks", PHOTOMETRIC_SEPARATED, 2, 2, "", false, {}, "Invalid number of channels: 2"},
        {"separated, five inks", PHOTOMETRIC_SEPARATED, 5, 5, "", false, {}, "Invalid number of channels: 5"},
        {"min-is-white", PHOTOMETRIC_MINISWHITE, 1, 0, "", true, {"Black"}, ""},
        {"RGB", PHOTOMETRIC_RGB, 3, 0, "", true, {"Red", "Green", "Blue"}, ""},
        {"min-is-black", PHOTOMETRIC_MINISBLACK, 1, 0, "", false, {"untouched"}, "Unsupported photometric"},
        {"ink names", PHOTOMETRIC_SEPARATED, 2, 0, kTwoInks, true, {"Cyan", "Spot 1"}, ""},
        {"ink names, first empty", PHOTOMETRIC_SEPARATED, 2, 0, std::string("\0Cyan\0", 6), true, {}, ""},
    };
    tess_test::TempDir dir;
    for (const InkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("inks.tif");
        WriteTiff(path, 1, 1, c.samples, [&c](TIFF* tif) {
            // Replaces the min-is-black that WriteTiff has already set, since this callback runs
            // after the defaults.
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
            if (c.numberOfInks) TIFFSetField(tif, TIFFTAG_NUMBEROFINKS, c.numberOfInks);
            // TIFFSetField is variadic and cannot convert its arguments, so the count is cast to
            // int before it is passed.
            if (!c.inkNames.empty())
                TIFFSetField(tif, TIFFTAG_INKNAMES, static_cast<int>(c.inkNames.size()), c.inkNames.data());
        });
        TIFFFile file;
        ASSERT_TRUE(file.Open(path, "r"));
        Names names{"untouched"};
        EXPECT_EQ(file.GetInkNames(names), c.ok);
        EXPECT_EQ(names, c.names);
        if (c.message.empty()) EXPECT_TRUE(file.GetErrors().empty());
        else EXPECT_EQ(file.GetErrors(), Names{c.message});
    }
}

// Rewrites the value of a one-SHORT entry of the first IFD of a little-endian classic TIFF, so
// that a fixture can say what libtiff's writer would have corrected.
void PatchShortTag(const std::string& path, ttag_t tag, std::uint16_t value) {
    std::string bytes = tess_test::ReadFileBytes(path);
    // Each byte goes through uint8_t first: where char is signed, a byte such as 0xFE would
    // otherwise extend its sign over the high byte. The at calls throw on an offset outside the
    // file.
    auto u16 = [&bytes](std::size_t at) {
        return std::uint16_t(std::uint8_t(bytes.at(at)) | std::uint8_t(bytes.at(at + 1)) << 8);
    };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16; };
    // Only the classic little-endian layout is understood. A failed assertion leaves just this
    // helper, not the test that called it.
    ASSERT_EQ(bytes.substr(0, 4), std::string("II*\0", 4));
    // Byte 4 holds the offset of the first IFD, which is a 2-byte count followed by 12-byte
    // entries: tag, type, 4-byte count, 4-byte value. With the IFD at 8, entry 3 starts at 8 + 2 +
    // 36 = 46 and its value at 54. A single SHORT fills the first two bytes of the value field.
    const std::size_t ifd = u32(4);
    for (std::size_t i = 0, n = u16(ifd); i < n; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        if (u16(entry) != tag) continue;
        ASSERT_EQ(u16(entry + 2), TIFF_SHORT);
        bytes.at(entry + 8) = char(value & 0xFF);
        bytes.at(entry + 9) = char(value >> 8);
        tess_test::WriteFileBytes(path, bytes);
        return;
    }
    FAIL() << "no tag " << tag << " in " << path;
}

TEST(TIFFFile, InkNamesWalkStaysInsideTheValueWhateverNumberOfInksSays) {
    tess_test::TempDir dir;
    const std::string path = dir.file("inks.tif");
    const std::string twoInks("Cyan\0Spot 1\0", 12);
    // NumberOfInks is not set here, yet the patch below finds it, because libtiff writes it along
    // with the names. Patched to 4, it promises two names more than the 12 bytes hold, so a walk
    // that counted on it would run past the value.
    WriteTiff(path, 1, 1, 4, [&twoInks](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
        TIFFSetField(tif, TIFFTAG_INKNAMES, static_cast<int>(twoInks.size()), twoInks.data());
    });
    PatchShortTag(path, TIFFTAG_NUMBEROFINKS, 4);
    TIFFFile file;
    ASSERT_TRUE(file.Open(path, "r"));
    std::vector<std::string> names;
    EXPECT_TRUE(file.GetInkNames(names));
    EXPECT_EQ(names, (std::vector<std::string>{"Cyan", "Spot 1"}));
}

struct ResolutionCase {
    const char* what;
    unsigned width, height;
    int unit;     // 0: not written
    double x, y;  // 0: not written
    bool ok;
    Ostrel::UnitPair units;
    double physicalWidth, physicalHeight;  // in units' denominator
};

TEST(TIFFFile, ResolutionAndPhysicalSize) {
    using namespace Ostrel;
    // The size is pixels divided by resolution: 7200 / 720 = 10 and 3600 / 720 = 5 inches, or
    // 11811 / 118.11 = 100 centimetres. When the unit is not written it counts as inches; with
    // RESUNIT_NONE the quotient 300 / 150 = 2 has no unit.
    const ResolutionCase cases[] = {
        {"720 dpi", 7200, 3600, RESUNIT_INCH, 720, 720, true, {Unit_Pixel, Unit_Inch}, 10, 5},
        {"inch by default", 7200, 3600, 0, 720, 360, true, {Unit_Pixel, Unit_Inch}, 10, 10},
        {"per centimetre",
         11811,
         100,
         RESUNIT_CENTIMETER,
         118.11,
         118.11,
         true,
         {Unit_Pixel, Unit_Centimeter},
         100,
         100 / 118.11},
        {"no unit", 300, 300, RESUNIT_NONE, 150, 150, true, {Unit_Pixel, Unit_None}, 2, 2},
        {"no x resolution", 100, 100, RESUNIT_INCH, 0, 0, false, {}, 0, 0},
    };
    tess_test::TempDir dir;
    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("res.tif");
        WriteTiff(path, c.width, c.height, 1, [&c](TIFF* tif) {
            // Zero can stand for not written because libtiff's unit values start at 1, so
            // RESUNIT_NONE is still written.
            if (c.unit) TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, c.unit);
            if (c.x) TIFFSetField(tif, TIFFTAG_XRESOLUTION, c.x);
            if (c.y) TIFFSetField(tif, TIFFTAG_YRESOLUTION, c.y);
        });
        TIFFFile file;
        ASSERT_TRUE(file.Open(path, "r"));

        Dimension pixels;
        ASSERT_TRUE(file.GetImageSize(pixels));
        EXPECT_EQ(pixels.GetWidth().GetUnits(), UnitPair(Unit_Pixel, Unit_None));
        EXPECT_DOUBLE_EQ(pixels.GetWidth().GetValue(), c.width);
        EXPECT_DOUBLE_EQ(pixels.GetHeight().GetValue(), c.height);

        Dimension resolution;
        Dimension size;
        EXPECT_EQ(file.GetResolution(resolution), c.ok);
        EXPECT_EQ(file.GetPhysicalSize(size), c.ok);
        // A false return does not mean an untouched output: size now holds the pixel count, which
        // a caller ignoring the result would take for a length.
        if (!c.ok) {
            EXPECT_DOUBLE_EQ(size.GetWidth().GetValue(), c.width);  // left at the pixel size
            continue;
        }
        EXPECT_EQ(resolution.GetWidth().GetUnits(), c.units);
        // The tolerance allows for rounding, since a value such as 118.11 has no exact float.
        EXPECT_NEAR(resolution.GetWidth().GetValue(), c.x, 1e-4);
        EXPECT_NEAR(resolution.GetHeight().GetValue(), c.y, 1e-4);
        // Dividing pixels by pixels per inch leaves inches, so the size carries the resolution's
        // denominator as its own unit.
        const UnitPair length(c.units.denominator == Unit_None ? Unit_None : c.units.denominator, Unit_None);
        EXPECT_EQ(size.GetWidth().GetUnits(), length);
        EXPECT_NEAR(size.GetWidth().GetValue(), c.physicalWidth, 1e-4);
        EXPECT_NEAR(size.GetHeight().GetValue(), c.physicalHeight, 1e-4);
    }
}

// A file with a tag that readers do not know, so that reading it raises a warning naming it.
void WriteUnknownTagFile(const std::string& path, ttag_t tag) {
    WriteTiff(path, 1, 1, 1, [tag](TIFF* tif) {
        const TIFFFieldInfo info[] = {{tag, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, const_cast<char*>("Private")}};
        TIFFMergeFieldInfo(tif, info, 1);  // this handle only
        TIFFSetField(tif, tag, 1u);
    });
}

// Atomic because the handler may run on any of the reading threads.
std::atomic<int> g_globalWarnings{0};

void CountGlobalWarning(thandle_t, const char*, const char*, va_list) { ++g_globalWarnings; }

TEST(TIFFFile, WarningsReachOnlyTheirOwnFileOnEveryThread) {
    tess_test::TempDir dir;
    constexpr int kThreads = 4;
    constexpr int kOpens = 25;
    // Both process-wide handlers are replaced, the plain one by none, so that a warning escaping
    // its file is counted rather than printed. The fixtures written below do not count, as
    // WriteTiff handles its own messages.
    const TIFFErrorHandlerExt previous = TIFFSetWarningHandlerExt(CountGlobalWarning);
    const TIFFErrorHandler previousPlain = TIFFSetWarningHandler(nullptr);
    g_globalWarnings = 0;

    std::vector<std::string> paths;
    for (int i = 0; i < kThreads; ++i) {
        paths.push_back(dir.file("unknown" + std::to_string(i) + ".tif"));
        // Each thread's file gets its own tag, so the number in a warning shows which file raised
        // it.
        WriteUnknownTagFile(paths.back(), 65200 + i);
    }
    // Sized before the threads start: each thread appends only to its own element and the outer
    // vector never moves, so no lock is needed.
    std::vector<std::vector<std::string>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int n = 0; n < kOpens; ++n) {
                TIFFFile file;
                // A failed open ends the thread quietly and shows up below as too few warnings.
                if (!file.Open(paths[i], "r")) return;
                for (const std::string& w : file.GetWarnings()) seen[i].push_back(w);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // Restored after the join, when no thread can still warn, and before the assertions, so that a
    // failing one cannot leave the handlers replaced for later tests.
    TIFFSetWarningHandlerExt(previous);
    TIFFSetWarningHandler(previousPlain);

    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        // Each open is expected to raise exactly one warning, 25 for each thread.
        ASSERT_EQ(seen[i].size(), static_cast<std::size_t>(kOpens));
        for (const std::string& w : seen[i])
            EXPECT_NE(w.find("tag " + std::to_string(65200 + i) + " "), std::string::npos) << w;
    }
    EXPECT_EQ(g_globalWarnings, 0);
}

TEST(TIFFFile, HandleThatOutlivesItsFileDropsItsMessages) {
    tess_test::TempDir dir;
    const std::string path = dir.file("kept.tif");
    WriteTiff(path, 1, 1, 1);
    std::shared_ptr<TIFF> kept;
    {
        TIFFFile file;
        ASSERT_TRUE(file.Open(path, "r"));
        // A second owner keeps the handle open when the TIFFFile is destroyed at the end of this
        // block.
        kept = file.GetTIFF();
        // Nothing registers tag 65300, so setting it returns 0 and raises an error through the
        // handle's own handler.
        EXPECT_EQ(TIFFSetField(kept.get(), 65300, 1), 0);  // an error while the file exists
        EXPECT_EQ(file.GetErrors().size(), 1u);
    }
    // The file is gone; the handle still works and its error reaches nobody.
    EXPECT_EQ(TIFFSetField(kept.get(), 65300, 1), 0);
    uint32_t width = 0;
    // A successful read shows that the file's destructor did not close a handle someone else still
    // owns.
    EXPECT_EQ(TIFFGetField(kept.get(), TIFFTAG_IMAGEWIDTH, &width), 1);
    EXPECT_EQ(width, 1u);
}

}  // namespace
