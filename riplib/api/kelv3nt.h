#pragma once
// The interface of the RIP library kelv3nt, shared by the library and its host.
// The host binds the exports by name at run time; this header gives their types
// and the configuration record that crosses the boundary.
#include <cstddef>
#include <cstdint>

#include "core/options/qbxopt.h"

#define KELV_EXPORT __attribute__((visibility("default")))

extern "C" {

// ---- Host callbacks ---------------------------------------------------------------
// Text is the library's, not NUL-terminated, valid only during the call.
typedef int (*kelv_text_fn)(const char* text, int length);
// A non-zero reply asks the library to abort the job.
typedef int (*kelv_status_fn)(int code);
typedef int (*kelv_progress_fn)(const char* name, int page, int percent);
// The fourth callback is stored and never called.
typedef int (*kelv_message_fn)();

// QBX raster interface (slots R1 to R11). The handle is what R1 returned.
typedef void* (*qbxras_open_fn)(const char* name, int format, const char* mode, int fmtoptions);
typedef int (*qbxras_close_fn)(void* handle);
typedef int (*qbxras_geometry_fn)(void* handle, int width, int height, double width_in, double height_in, int bits,
                                  int samples, int kind, int unit);
typedef int (*qbxras_lwpalette_fn)(void* handle, int count, const void* palette, int flag);
typedef int (*qbxras_compression_fn)(void* handle, int compression, int quality);
typedef int (*qbxras_writeline_fn)(void* handle, const uint8_t* line, int index, int plate);
typedef int (*qbxras_endplate_fn)(void* handle);
typedef int (*qbxras_outputname_fn)(int format, void* page_record);
typedef int (*qbxras_names_fn)(void* handle, const char* names, const void* values);
typedef int (*qbxras_palette_fn)(void* handle, int count, uint16_t** rgb);
typedef int (*qbxras_writeblock_fn)(void* handle, const uint8_t* data, int stride, int lines, int zero);

// QV raster interface (slots G1 to G5).
typedef int (*qvras_beginpage_fn)(int zero, void* context);
typedef int (*qvras_newstream_fn)(QBXopt_db* attributes, void* context);
typedef int (*qvras_writeband_fn)(uint8_t** planes, int nplanes, int first_line, int lines, int zero, void* context);
typedef int (*qvras_closestream_fn)(void* context);
typedef int (*qvras_writepage_fn)(void* context);

// The front of the host's record behind a qbxras handle, which the library
// writes: the dual-resolution writers put the raster's plate name and whether it
// holds a single plate there. The band device keeps the palette size in the
// record's twentieth 32-bit word, behind these fields.
struct kelv_qbxras_handle {
    int32_t host[3];
    const char* plate_name;
    int32_t single_plate;
};
enum { KELV_QBXRAS_PALETTE_WORD = 19 };  // the palette size's 32-bit word in the record
static_assert(sizeof(kelv_qbxras_handle) <= KELV_QBXRAS_PALETTE_WORD * sizeof(int32_t));

// ---- Codes ---------------------------------------------------------------------------
enum kelv_device_kind {
    KELV_DEVICE_DUALRES = 1,
    KELV_DEVICE_BAND = 2,
    KELV_DEVICE_FRAME = 3,
    KELV_DEVICE_DISTILL = 4,
    KELV_DEVICE_PS2PS = 5
};
enum kelv_colour_code { KELV_COLOR_GRAY = 100, KELV_COLOR_RGB = 101, KELV_COLOR_CMYK = 103, KELV_COLOR_CMY = 113 };
enum kelv_compression_code {
    KELV_COMP_NONE = 300,
    KELV_COMP_LZW = 301,
    KELV_COMP_PACKBITS = 302,
    KELV_COMP_G3 = 303,
    KELV_COMP_G4 = 304,
    KELV_COMP_ZIP = 305,
    KELV_COMP_JPEG = 306
};
enum kelv_fmtoption_bits {
    KELV_FMT_NOSTRIPS = 0x1,
    KELV_FMT_LSB = 0x2,
    KELV_FMT_MSB = 0x4,
    KELV_FMT_ENDPLATE = 0x8,
    KELV_FMT_CLOSEPLATE = 0x10,
    KELV_FMT_XPAD = 0x20,
    KELV_FMT_PAGE = 0x40,
    KELV_FMT_WRITEHC = 0x80,
    KELV_FMT_AUTOLW = 0x100,
    KELV_FMT_MINCT = 0x200,
    KELV_FMT_VELTOUCR = 0x800,
    KELV_FMT_PDFX = 0x1000,
    KELV_FMT_VELTOCMYK = 0x2000,
    KELV_FMT_MULTIPAGE = 0x4000,
    KELV_FMT_TIFFEXTRASAMPLES = 0x8000,
    KELV_FMT_ALPHA = 0x10000,
};

// ---- The configuration record ------------------------------------------------------
// Field order and types are fixed; pointers are native. The library copies the
// fields up to and including `iccout` (kelv_config_library_size); the fields after
// it belong to the host's larger record. Texts stay the host's: it keeps them
// alive until kelv_finish.
struct kelv_config {
    int32_t reserved;
    const char* version;
    const char* Product_String;
    const char* libdir;
    const char* tmpdir;
    const char* setup_file;
    QBXopt_db* optdb;
    int32_t device;
    int32_t status;
    float lwdpi;
    float ctdpi;
    float width;
    float height;
    int32_t pwidth;
    int32_t pheight;
    uint8_t bits;
    uint8_t color;
    uint8_t dither;
    uint8_t padding;
    int32_t compression;
    int32_t invert;
    int32_t interpolateCT;
    int32_t monochromeCT;
    int32_t preview;
    int32_t vignetteDetection;
    int32_t vignettePolygons;
    int32_t vignetteColorDiff;
    int32_t aliasct;
    int32_t alias_width;
    int32_t alias_width2;
    int32_t ncolors;
    int32_t ps2ps_multipage;
    int32_t ps2ps_eps;
    int32_t ps2ps_pslevel;
    int32_t ps2ps_encoding;
    int32_t ps2ps_imagecompression;
    int32_t ps2ps_jpegquality;
    int32_t ps2ps_flags;
    int32_t ps2ps_fontembedding;
    int32_t psfd;
    const char* psfile;
    const char* ofn;
    int32_t format;
    int32_t jpegquality;
    int32_t fmtoptions;
    int32_t granularity;
    int32_t totalsize;
    int32_t bandsize;
    int32_t ctgranularity;
    int32_t lwgranularity;
    const char* tempfn;
    int32_t subimages;
    int32_t separations;
    int32_t dontscaleEPSF;
    int32_t scaleEPSF_XY;
    int32_t useBB;
    int32_t autoBB;
    const char* usePagebox;
    int32_t pageNumStart;
    int32_t pageNumEnd;
    int32_t mirror;
    int32_t rotate;
    int32_t antialias;
    int32_t supersample;
    int32_t outputPages;
    int32_t bluenoise;
    int32_t largenoise;
    int32_t preserveOverprint;
    int32_t forceOverprint;
    const char* corvella_extract_fn;
    const char* velto_extract_fn;
    const char* iccvecin;
    const char* iccrasin;
    const char* iccout;
    // Host record only.
    const char* iccsim;
    const char* iccoi;
    int32_t preserveSpots;
    const char* seps;
    int32_t pdfannots;
};

// The part of the record that the library copies: everything through `iccout`.
#define kelv_config_library_size (offsetof(kelv_config, iccout) + sizeof(const char*))

// ps2ps flag bits (field ps2ps_flags).
enum kelv_ps2ps_flags {
    KELV_PS2PS_OPI = 0x1,
    KELV_PS2PS_CIE = 0x2,
    KELV_PS2PS_ICC = 0x4,
    KELV_PS2PS_NODEVICEN = 0x8,
    KELV_PS2PS_CALCBBOX = 0x10,
    KELV_PS2PS_FORCEBBOX = 0x20
};

// ---- Exports ------------------------------------------------------------------------
KELV_EXPORT extern const uint32_t DLLVERSION;
KELV_EXPORT extern const uint32_t SVNVERSION;

KELV_EXPORT int kelv_callbacks(kelv_text_fn out, kelv_text_fn err, kelv_status_fn status, kelv_message_fn message,
                               kelv_progress_fn progress);
KELV_EXPORT int kelv_startup(const kelv_config* config);
KELV_EXPORT int kelv_startup_qbxopt(QBXopt_db* options);
KELV_EXPORT int kelv_configure(const kelv_config* config);
KELV_EXPORT int kelv_input(const char* data, int length);
KELV_EXPORT int kelv_finish(void);
KELV_EXPORT int kelv_set_raster_callbacks(qbxras_open_fn, qbxras_close_fn, qbxras_geometry_fn, qbxras_lwpalette_fn,
                                          qbxras_compression_fn, qbxras_writeline_fn, qbxras_endplate_fn,
                                          qbxras_outputname_fn, qbxras_names_fn);
KELV_EXPORT int kelv_set_raster_callbacksEx(qbxras_open_fn, qbxras_close_fn, qbxras_geometry_fn, qbxras_lwpalette_fn,
                                            qbxras_compression_fn, qbxras_writeline_fn, qbxras_endplate_fn,
                                            qbxras_outputname_fn, qbxras_names_fn, qbxras_palette_fn,
                                            qbxras_writeblock_fn);
KELV_EXPORT int kelv_set_qvras_callbacks(qvras_beginpage_fn, qvras_newstream_fn, qvras_writeband_fn,
                                         qvras_closestream_fn, qvras_writepage_fn, void* context,
                                         QBXopt_db* host_options);

}  // extern "C"
