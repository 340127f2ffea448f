/*
 * Checks string helpers on a scripted kit: cutting a path to its folder, duplicating text, making
 * a path absolute and reading a ps2ps option list. Each test builds its FakeKit before the first
 * helper call, and take frees the strings handed back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "riplib/api/opt_helpers.h"
#include "riplib/kit/fake/FakeKit.h"

namespace {

std::string take(char* text) {
    // Copying first lets the buffer be freed below; a null result turns into "(null)", which fails
    // the comparison instead of reaching the std::string constructor.
    std::string result = text != nullptr ? text : "(null)";
    kit_free(text);
    return result;
}

TEST(OptHelpers, DirnameAndStrdup) {
    fake_kit::FakeKit kit;
    EXPECT_EQ(take(opt_dirname("/data/jobs/a.ps")), "/data/jobs");
    EXPECT_EQ(take(opt_dirname("C:\\jobs\\a.ps")), "C:\\jobs");
    EXPECT_EQ(take(opt_dirname("a.ps")), ".");
    EXPECT_EQ(take(opt_dirname("/a.ps")), "");
    EXPECT_EQ(take(opt_strdup("text")), "text");
    EXPECT_EQ(opt_strdup(nullptr), nullptr);
}

TEST(OptHelpers, AbspathWritesSlashPathsAndNeverOverflows) {
    fake_kit::FakeKit kit;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        std::string path;
        std::string expected;
    };
    // Joined to the working folder this exceeds 3000 characters, so the result must be sized from
    // its input.
    const std::string long_name(3000, 'n');
    const Case cases[] = {
        {"/abs/out.tif", "/abs/out.tif"},
        {"\\\\server\\share\\out.tif", "\\\\server\\share\\out.tif"},
        {"C:\\out.tif", "C:\\out.tif"},
        {"/top.tif", "/top.tif"},
        {"out.tif", std::string(cwd) + "/out.tif"},
        {"sub/out.tif", std::string(cwd) + "/sub/out.tif"},
        {long_name, std::string(cwd) + "/" + long_name},
    };
    for (const auto& c : cases) EXPECT_EQ(take(opt_abspath(c.path.c_str())), c.expected) << c.path;
}

TEST(OptHelpers, Ps2psListOfNullChangesNothing) {
    fake_kit::FakeKit kit;
    kelv_config config{};
    config.ps2ps_pslevel = 2;
    opt_parse_ps2ps(nullptr, &config);
    EXPECT_EQ(config.ps2ps_pslevel, 2);
    // Empty items between and after commas are passed over.
    opt_parse_ps2ps("level3,,multipage,", &config);
    EXPECT_EQ(config.ps2ps_pslevel, 3);
    EXPECT_EQ(config.ps2ps_multipage, 1);
}

}  // namespace
