/*
 * Builds the constant array of option records, each with a name, a type, a default and a help
 * text, and where needed a list of choices, a command string or a flag. Small constexpr helpers
 * fill the records, so that a row states only what sets its option apart. Defaults are held as
 * text whatever the type, and nothing here parses or checks them. The array carries no count: it
 * ends with a record whose name is null, and new rows belong before that one.
 */
#include "riplib/api/kelv_option_table.h"

namespace {

// The general builder, used directly by rows that need choices or flags. Its parameters are not in
// the record's order: the type comes second here but fifth in the record. Flags come last, so a
// row that sets them must pass nullptr for the choices and the command first, as the password rows
// do. Choices form one comma-separated string, and a row's default should be one of them, as "tif"
// is for "format".
constexpr QBXopt_entry entry(const char* name, int type, const char* value, const char* help,
                             const char* valid = nullptr, const char* alias = nullptr, uint32_t flags = 0) {
    // Filled by position, so the order must follow the members of QBXopt_entry. Name, value and
    // alias are neighbouring text pointers: swapping two of them would still compile. The "color"
    // row becomes name "color", value "gray", no alias, flags 0, the single-choice type, 0, its
    // help, nullptr, the choices and nullptr.
    return QBXopt_entry{name, value, alias, flags, type, 0, help, nullptr, valid, nullptr};
}
// The default is the word "true" or "false" as text, not a C++ bool.
constexpr QBXopt_entry boolean(const char* name, const char* value, const char* help) {
    return entry(name, qbxopt_boolean, value, help);
}
// The default may be written in hexadecimal or with a sign, as "0x80" for "aliasct" and "-1" for
// "bandsize" show. A misspelt number would still compile.
constexpr QBXopt_entry integer(const char* name, const char* value, const char* help) {
    return entry(name, qbxopt_int, value, help);
}
// The decimal point is optional in the default: "11" and "8.5" both occur.
constexpr QBXopt_entry real(const char* name, const char* value, const char* help) {
    return entry(name, qbxopt_float, value, help);
}
// An option with no default gets an empty string, not null. Values with inner structure stay one
// string here, such as "25,5000" for "bluenoise" or the page range of "page".
constexpr QBXopt_entry text(const char* name, const char* value, const char* help) {
    return entry(name, qbxopt_string, value, help);
}
// The second argument is a command string, where the other helpers take a default. One name can
// thus stand for several settings: "distill" carries "-device distill -bits 8 -color cmyk".
constexpr QBXopt_entry alias(const char* name, const char* command, const char* help) {
    // The nullptr fills the place of the choices, so that the command lands in the alias member;
    // without it the command would be stored as a list of choices. For "v" the record holds an
    // empty value and the alias "-status 1".
    return entry(name, qbxopt_alias, "", help, nullptr, command);
}

}  // namespace

// Passwords never go into option files or command strings.
const QBXopt_entry kelv_option_table[] = {
    text("setup", "/usr/ostrel/setups/Kelv.setup", "setup file"),
    real("dpi", "100", "resolution in dpi"),
    real("ydpi", "0", "vertical resolution in dpi (band device)"),
    real("yres", "0", "vertical resolution in dots per millimetre (band device)"),
    real("lwdpi", "1200.0", "linework resolution in dpi (dualres)"),
    real("ctdpi", "300.0", "contone resolution in dpi (dualres)"),
    real("lwres", "0", "linework resolution in dots per millimetre (dualres)"),
    real("ctres", "0", "contone resolution in dots per millimetre (dualres)"),
    boolean("vignetteDetection", "true", "detect blends"),
    integer("vignettePolygons", "3", "polygons compared for blend detection"),
    integer("vignetteColorDiff", "80", "colour difference for blend detection"),
    integer("aliasct", "0x80", "contone anti-aliasing amount"),
    integer("aliaswidth", "3", "anti-aliasing width for vectors"),
    integer("aliaswidthct", "2", "anti-aliasing width for images"),
    boolean("aliasstoponwhite", "true", "stop anti-aliasing on white"),
    boolean("preserveOverprint", "false", "preserve overprint"),
    boolean("forceBlackOverprint", "false", "overprint black"),
    entry("format", qbxopt_single_choice, "tif", "output file format",
          "none,tif,tiff,tiffit,hs,rmx,brisque,jpeg,jp2k,png,gif,external"),
    text("fmtoption", "", "comma-separated output format options"),
    text("ps2psoption", "singlepage,level3,flate,embedall", "comma-separated ps2ps options"),
    boolean("subimages", "false", "plates as TIFF subimages"),
    boolean("separations", "false", "plates as separate files"),
    integer("granularity", "0", "line granularity"),
    integer("bits", "8", "bits per sample"),
    entry("color", qbxopt_single_choice, "gray", "colour model", "gray,grey,mono,rgb,cmyk,cmy"),
    boolean("invert", "false", "negative output"),
    text("compression", "none", "compression"),
    text("compression_options", "", "compression options"),
    integer("jpegquality", "0", "JPEG quality"),
    text("j2kbitrates", "4,.5,.1", "JPEG 2000 bit rates"),
    real("height", "11", "page height in inches"),
    real("width", "8.5", "page width in inches"),
    integer("pheight", "0", "page height in pixels"),
    integer("pwidth", "0", "page width in pixels"),
    boolean("scaleEPSFxy", "false", "scale EPS files in x and y"),
    boolean("dontscaleEPSF", "false", "do not scale EPS files"),
    boolean("useBB", "false", "page size from the bounding box"),
    boolean("autoBB", "false", "page size from the imaged area"),
    text("pagebox", "media", "PDF page box"),
    text("page", "0", "page or page range"),
    integer("rotate", "0", "rotation"),
    boolean("mirror", "false", "mirrored output"),
    boolean("antialias", "false", "anti-aliasing"),
    text("filter", "box", "anti-aliasing filter"),
    integer("supersample", "2", "anti-aliasing sampling factor"),
    text("temp", "rtmp", "swap file name prefix"),
    text("ofn", "output", "output file name template"),
    text("qpmextractfn", "", "cut-path extraction file"),
    integer("interpolateCT", "0", "bilinear image scaling"),
    integer("ncolors", "0", "palette size"),
    text("bluenoise", "25,5000", "noise values of the cf dither"),
    integer("bandsize", "-1", "memory for rendering in bytes"),
    integer("ctgranularity", "2", "contone granularity"),
    integer("lwgranularity", "16", "linework granularity"),
    integer("totalsize", "33554432", "memory for interpretation and rendering in bytes"),
    entry("device", qbxopt_single_choice, "band", "output device", "dualres,frame,band,distill,ps2ps"),
    text("natdevice", "", "native device"),
    entry("backend", qbxopt_single_choice, "qvras", "raster interface", "qvras,qbxras"),
    text("dllpath", "", "library path"),
    text("postprocess", "", "post-processing command"),
    alias("dualres", "-device dualres -bits 8 -color cmyk", "dual-resolution output"),
    alias("frame", "-device frame", "whole-page output"),
    alias("band", "-device band", "band output"),
    alias("distill", "-device distill -bits 8 -color cmyk", "PDF output"),
    alias("ps2ps", "-device ps2ps -bits 8 -color cmyk", "PostScript output"),
    integer("status", "0", "status verbosity"),
    alias("v", "-status 1", "verbose"),
    alias("verbose", "-status 1", "verbose"),
    alias("v2", "-status 2", "very verbose"),
    alias("cf", "-dither cf", "cf dither"),
    alias("qcf", "-dither qcf", "qcf dither"),
    text("pdfsettings", "", "PDF settings"),
    boolean("pdfannots", "false", "print PDF annotations"),
    text("libdir", "/usr/ostrel/lib/kelv10", "library folder"),
    text("fontdir", "/usr/ostrel/lib/kelv10/font", "font folder"),
    text("extract", "", "text-extraction file"),
    text("iccout", "", "output profile"),
    text("iccsim", "", "simulation profile"),
    text("iccvecin", "", "input profiles for vector colours"),
    text("iccrasin", "", "input profiles for images"),
    boolean("iccpredl", "false", "predownloaded profiles"),
    boolean("preserveSpots", "false", "preserve spot colours"),
    text("seps", "all", "separations to print"),
    entry("ownerpassword", qbxopt_string, "", "PDF owner password", nullptr, nullptr, QBXOPT_HIDDEN),
    entry("openpassword", qbxopt_string, "", "PDF open password", nullptr, nullptr, QBXOPT_HIDDEN),
    entry("pkcs12file", qbxopt_string, "", "PKCS#12 file of PDF certificate security", nullptr, nullptr, QBXOPT_HIDDEN),
    boolean("ifinputseparations", "false", "only when the input is separated"),
    boolean("nodcs", "false", "ignore DCS files"),
    QBXopt_entry{nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr},
};
