// The page attribute template and the key forms every qvras writer puts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/api/kelv3nt.h"
#include "riplib/devices/page_attributes.h"

namespace {

// Owns one option store and frees it at the end of the scope, also when an ASSERT leaves the test
// early. Do not copy a Db: both copies would free the same store.
struct Db {
    QBXopt_db* db;
    explicit Db(QBXopt_db* d) : db(d) {}
    ~Db() { qbxopt_free(db); }
    std::string Get(const char* key) const {
        const char* v = qbxopt_get(db, key);
        // A null result becomes visible text, because building a std::string from a null pointer
        // is undefined. A failed check then prints "<null>", which also differs from an empty
        // value.
        return v != nullptr ? v : "<null>";
    }
};

TEST(PageAttributesTest, TemplateHoldsTheKeysWithTheirDefaults) {
    Db a(page_attributes_new());
    ASSERT_NE(a.db, nullptr);
    // The list below checks only 15 of the keys, so this count is what notices a key added to or
    // dropped from the rest of the template.
    EXPECT_EQ(a.db->count, 46);
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"input_interleave", "pixel"}, {"input_percent100", "255"}, {"format", "tiff"},     {"format_type", "ct"},
        {"resunits", "inches"},        {"bitspersample", "8"},      {"colorspace", "cmyk"}, {"colormask", "0xffffffff"},
        {"interleave", "same"},        {"compression", "none"},     {"strips", "true"},     {"strip_size", "-1"},
        {"byte_order", "cpu"},         {"samplesperpixel", ""},     {"postprocess", ""},
    };
    for (const auto& [key, value] : defaults) EXPECT_EQ(a.Get(key), value) << key;
    // The palette is held as a pointer and not as text, so its type is checked instead of a
    // default value.
    EXPECT_EQ(qbxopt_gettype(a.db, "palette"), qbxopt_pointer);
    EXPECT_STREQ(qbxopt_find(a.db, "compression")->shorthelp, "Set compression format");
}

TEST(PageAttributesTest, CompressionFormatAndColourForms) {
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas in the table capture nothing and can work only on
        // the store they are given.
        void (*put)(QBXopt_db*);
        const char* key;
        const char* value;
    };
    // Each row makes one call and checks one key. A call that writes two keys, such as jpeg with
    // its quality, therefore takes two rows. The rows for a format without a name or out of range
    // expect "tiff" because that is the template's default, left in place; likewise a refused "4"
    // leaves bitspersample at 8.
    const Case cases[] = {
        {"lzw", [](QBXopt_db* d) { page_attributes_put_compression(d, 301, 75); }, "compression", "lzw"},
        {"g4", [](QBXopt_db* d) { page_attributes_put_compression(d, 304, 75); }, "compression", "g4"},
        {"deflate is zip", [](QBXopt_db* d) { page_attributes_put_compression(d, 305, 75); }, "compression", "zip"},
        {"jpeg", [](QBXopt_db* d) { page_attributes_put_compression(d, 306, 60); }, "compression", "jpeg"},
        {"jpeg quality", [](QBXopt_db* d) { page_attributes_put_compression(d, 306, 60); }, "compression_params",
         "jpeg_quality=60"},
        {"tif", [](QBXopt_db* d) { page_attributes_put_format(d, nullptr, 1); }, "format", "tiff"},
        {"tiffit", [](QBXopt_db* d) { page_attributes_put_format(d, nullptr, 7); }, "format", "tiff"},
        {"rmx", [](QBXopt_db* d) { page_attributes_put_format(d, nullptr, 4); }, "format", "native"},
        {"gif", [](QBXopt_db* d) { page_attributes_put_format(d, nullptr, 14); }, "format", "gif"},
        {"jpeg 2000", [](QBXopt_db* d) { page_attributes_put_format(d, nullptr, 17); }, "format", "jp2k"},
        {"no name: key kept", [](QBXopt_db* d) { page_attributes_put_format(d, nullptr, 11); }, "format", "tiff"},
        {"out of range", [](QBXopt_db* d) { page_attributes_put_format(d, nullptr, 40); }, "format", "tiff"},
        {"gray", [](QBXopt_db* d) { page_attributes_put_colour(d, 100); }, "color_names", "Gray"},
        {"rgb", [](QBXopt_db* d) { page_attributes_put_colour(d, 101); }, "colorspace", "rgb"},
        {"cmyk names", [](QBXopt_db* d) { page_attributes_put_colour(d, 103); }, "color_names",
         "Cyan|Magenta|Yellow|Black"},
        {"cmy", [](QBXopt_db* d) { page_attributes_put_colour(d, 113); }, "colorspace", "cmy"},
        {"cmy names", [](QBXopt_db* d) { page_attributes_put_colour(d, 113); }, "color_names", "Cyan|Magenta|Yellow"},
        {"real", [](QBXopt_db* d) { page_attributes_put_real(d, "wres", 300); }, "wres", "300.000000"},
        {"refused choice", [](QBXopt_db* d) { qbxopt_put(d, "bitspersample", "4"); }, "bitspersample", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new template for each row, so that a value put by one row cannot satisfy the next and
        // the kept defaults are really the template's.
        Db a(page_attributes_new());
        c.put(a.db);
        EXPECT_EQ(a.Get(c.key), c.value);
    }
}

TEST(PageAttributesTest, HostStoreForcesFormatAndStripSize) {
    static const QBXopt_entry kHost[] = {
        {"rasFormat", "png", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
        {"strip_size", "16", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr},
        {},
    };
    Db host(qbxopt_initialize(kHost, 0));
    Db a(page_attributes_new());
    // The merge comes before the two puts, so they meet a store that already holds the host's
    // strip size of 16 and must not replace it with 3300.
    ASSERT_EQ(qbxopt_merge(a.db, host.db), 0);
    page_attributes_put_format(a.db, host.db, 14);
    page_attributes_put_strip_size(a.db, host.db, 3300);
    // Format 14 alone would give "gif", as the table above shows. "png" comes from the host's
    // rasFormat, a key with a different name, which the put looks up in the host store it is
    // passed.
    EXPECT_EQ(a.Get("format"), "png");
    EXPECT_EQ(a.Get("strip_size"), "16");
    Db plain(page_attributes_new());
    // The same call without a host store: nothing overrides the computed size, so 3300 replaces
    // the template's -1.
    page_attributes_put_strip_size(plain.db, nullptr, 3300);
    EXPECT_EQ(plain.Get("strip_size"), "3300");
}

}  // namespace
