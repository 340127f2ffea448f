// Errors, allocator, counted objects, names, the operand stack and the operator table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_sanitizer.h"
#include "riplib/kit/fake/FakeKit.h"

using fake_kit::FakeKit;

namespace {

TEST(KitErrors, CodesFollowTheirPlaceInTheNameList) {
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {26, "configurationerror"}, {58, "interrupt"},   {66, "invalidaccess"},   {114, "ioerror"},
        {122, "limitcheck"},        {146, "rangecheck"}, {162, "stackunderflow"}, {170, "syntaxerror"},
        {186, "typecheck"},         {234, "VMerror"},    {10, "dictfull"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(kit_error_name(c.code), nullptr) << c.code;
        EXPECT_STREQ(kit_error_name(c.code), c.name) << c.code;
    }
    for (int bad : {0, 9, 11, 27, 8 * kit_error_count + 10}) EXPECT_EQ(kit_error_name(bad), nullptr) << bad;
}

TEST(KitMemory, CountsBlocksFailsOnRequestAndReleasesAtReset) {
    FakeKit kit;
    size_t before = kit_alloc_live_blocks();
    void* a = kit_zalloc(16);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(a)[15], 0);
    char* copy = static_cast<char*>(kit_memdup("abc", 4));
    EXPECT_STREQ(copy, "abc");
    EXPECT_EQ(kit_alloc_live_blocks(), before + 2);
    kit_free(copy);
    kit_free(nullptr);
    EXPECT_EQ(kit_alloc_live_blocks(), before + 1);

    kit_alloc_fail_at(2);
    void* ok = kit_alloc(8);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(kit_alloc(8), nullptr);
    EXPECT_NE(kit_alloc(8), nullptr);  // only the one allocation fails

    kit_shutdown(0, 1);  // releasing the kit memory frees every block left
    EXPECT_EQ(kit_alloc_live_blocks(), 0u);
}

// The interpreter's memory sizes bound what the allocator hands out at a time
// and the band memory block.
TEST(KitMemory, LimitsBoundLiveBytesAndTheBandBlock) {
    FakeKit kit;
    kit_memory_set_limits(1000, 500);
    void* a = kit_alloc(600);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(kit_alloc(600), nullptr);
    void* b = kit_alloc(400);
    EXPECT_NE(b, nullptr);
    kit_free(a);
    void* c = kit_alloc(600);  // freed bytes count again
    EXPECT_NE(c, nullptr);
    kit_free(b);
    kit_free(c);
    EXPECT_EQ(kit_band_memory(501), nullptr);
    EXPECT_NE(kit_band_memory(500), nullptr);
    kit_memory_set_limits(0, 0);
    EXPECT_NE(kit_alloc(2000), nullptr);
    EXPECT_NE(kit_band_memory(5000), nullptr);
    kit_shutdown(0, 1);
}

// A block in a mapping of its own is kit memory as any other: zero, writable to
// its end, within the limit with the other blocks, failed on request, and freed
// by kit_free or by the kit's release at shutdown.
TEST(KitMemory, MappedAllocationsAreKitMemoryLikeTheOthers) {
    FakeKit kit;
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t before = kit_alloc_live_blocks();
    auto* big = static_cast<uint8_t*>(kit_alloc_mapped(kHuge));
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(std::all_of(big, big + kHuge, [](uint8_t b) { return b == 0; }));
    std::memset(big, 0x3C, kHuge);
    EXPECT_EQ(kit_alloc_live_blocks(), before + 1);
    kit_free(big);
    EXPECT_EQ(kit_alloc_live_blocks(), before);

    kit_memory_set_limits(1000, 0);
    void* mapped = kit_alloc_mapped(600);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(kit_alloc(600), nullptr);
    void* plain = kit_alloc(400);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(kit_alloc_mapped(1), nullptr);
    kit_free(plain);
    kit_memory_set_limits(0, 0);

    kit_alloc_fail_at(1);
    EXPECT_EQ(kit_alloc_mapped(8), nullptr);
    EXPECT_NE(kit_alloc_mapped(8), nullptr);  // left for the release
    kit_shutdown(0, 1);
    EXPECT_EQ(kit_alloc_live_blocks(), 0u);
    (void)mapped;
}

TEST(KitMemory, BandMemoryKeepsOneBlockAndGrowsOnlyWhenAsked) {
    FakeKit kit;
    void* first = kit_band_memory(1000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(kit_band_memory(500), first);
    void* larger = kit_band_memory(1 << 20);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(kit_band_memory(1000), larger);
}

// Working memory is mapped on its own: zero and writable to its last byte, a
// large block on a huge-page boundary with nothing of its mapping lost at either end.
TEST(KitMemory, MappedBlocksAreZeroWritableAndLargeOnesHugePageAligned) {
    constexpr size_t kHuge = size_t(2) << 20;
    for (size_t size : {size_t(0), size_t(1), size_t(4097), kHuge, 5 * kHuge + 123}) {
        SCOPED_TRACE(size);
        auto* block = static_cast<uint8_t*>(kit_map_zeroed(size));
        ASSERT_NE(block, nullptr);
        const size_t used = std::max<size_t>(size, 1);
        EXPECT_TRUE(std::all_of(block, block + used, [](uint8_t b) { return b == 0; }));
        std::memset(block, 0xA5, used);
        EXPECT_EQ(block[used - 1], 0xA5);
#ifndef TESS_ADDRESS_SANITIZER  // there the blocks come from calloc
        if (size >= kHuge) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHuge, 0u);
        }
#endif
        kit_unmap(block, size);
    }
}

#ifndef TESS_ADDRESS_SANITIZER  // there the blocks come from calloc
// The process's resident bytes, as its page tables have them (the statistics of
// /proc/self/statm are kept per processor and may lag by a megabyte).
size_t resident_bytes() {
    FILE* rollup = std::fopen("/proc/self/smaps_rollup", "r");
    if (rollup == nullptr) return 0;
    char line[256];
    unsigned long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, rollup) != nullptr)
        found = std::sscanf(line, "Rss: %lu kB", &kib) == 1;
    std::fclose(rollup);
    return found ? size_t(kib) * 1024 : 0;
}

// A block written to its last byte takes its size in pages and no more: the
// huge pages it is given lie within it (where the system gives none, small
// pages take exactly that anyway).
TEST(KitMemory, MappedBlocksWrittenWholeTakeNoMoreThanTheirPages) {
    constexpr size_t kHuge = size_t(2) << 20, kPage = 4096;
    for (size_t size : {kHuge + kPage, kHuge + kHuge / 4, 5 * kHuge + 123}) {
        SCOPED_TRACE(size);
        const size_t before = resident_bytes();
        ASSERT_NE(before, 0u);
        auto* block = static_cast<uint8_t*>(kit_map_zeroed(size));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, size);
        const size_t grown = resident_bytes() - before;
        kit_unmap(block, size);
        // A little room for the test's own memory; a huge page past the end is 2 MiB.
        EXPECT_LE(grown, (size + kPage - 1) / kPage * kPage + 64 * kPage);
        EXPECT_GE(grown, size / 2);  // the measure sees the block at all
    }
}
#endif

TEST(KitObjects, CountedObjectsLiveUntilTheLastReference) {
    FakeKit kit;
    size_t before = kit_alloc_live_blocks();
    kit_string_object* s = kit_string("hello");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length, 5u);
    EXPECT_EQ(s->access, KIT_ACCESS_READ | KIT_ACCESS_WRITE);
    kit_ref(&s->header);
    kit_destroy(&s->header);
    EXPECT_STREQ(s->bytes, "hello");
    kit_destroy(&s->header);
    EXPECT_EQ(kit_alloc_live_blocks(), before);

    kit_path* path = kit_path_new(3);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->nsegments, 3);
    kit_destroy(&path->header);
    EXPECT_EQ(kit_alloc_live_blocks(), before);
}

TEST(KitObjects, NamesAreInternedAndSystemNamesAreNames) {
    FakeKit kit;
    EXPECT_EQ(kit_name("DeviceCMYK"), kit_name("DeviceCMYK"));
    EXPECT_NE(kit_name("Cyan"), kit_name("cyan"));
    EXPECT_EQ(kit_system_name(KIT_SN_DeviceCMYK), kit_name("DeviceCMYK"));
    EXPECT_STREQ(kit_system_name(KIT_SN_Black)->text, "Black");
    EXPECT_EQ(kit_system_name(-1), nullptr);
    EXPECT_EQ(kit_system_name(KIT_SN_count), nullptr);
}

TEST(KitOperators, StackHoldsEveryKindAndOperatorsRunOnIt) {
    FakeKit kit;
    kit_operand_stack* stack = kit_operands();
    EXPECT_EQ(kit_push_boolean(stack, 7), 0);
    EXPECT_EQ(kit_push_integer(stack, -3), 0);
    EXPECT_EQ(kit_push_name(stack, kit_name("DeviceGray")), 0);
    EXPECT_EQ(kit_push_string(stack, kit_string("text")), 0);
    EXPECT_EQ(kit_push_pdfdoc(stack, kit_pdfdoc_new(nullptr)), 0);
    ASSERT_EQ(kit_stack_count(stack), 5);
    EXPECT_EQ(kit_stack_top(stack, 0)->type, KIT_VAL_PDFDOC);
    EXPECT_STREQ(kit_stack_top(stack, 1)->u.string->bytes, "text");
    EXPECT_EQ(kit_stack_top(stack, 2)->u.name, kit_name("DeviceGray"));
    EXPECT_EQ(kit_stack_top(stack, 3)->u.integer, -3);
    EXPECT_EQ(kit_stack_top(stack, 4)->u.boolean, 1);
    EXPECT_EQ(kit_stack_top(stack, 5), nullptr);

    auto add_one = [](void* argument) {
        kit_operand_stack* s = kit_operands();
        if (kit_stack_count(s) == 0) return int(KIT_E_stackunderflow);
        kit_value* top = kit_stack_top(s, 0);
        if (top->type != KIT_VAL_INTEGER) return int(KIT_E_typecheck);
        top->u.integer += *static_cast<int*>(argument);
        return 0;
    };
    int step = 1;
    ASSERT_EQ(kit_define_operator(kit_name("addone"), add_one, &step), 0);
    EXPECT_EQ(kit.RunOperator("addone"), KIT_E_typecheck);
    EXPECT_EQ(kit_stack_count(stack), 5);  // the operand stays on error
    kit_stack_pop(stack);
    kit_stack_pop(stack);
    kit_stack_pop(stack);
    EXPECT_EQ(kit.RunOperator("addone"), 0);
    EXPECT_EQ(kit_stack_top(stack, 0)->u.integer, -2);
    EXPECT_EQ(kit.RunOperator("nosuchop"), KIT_E_undefined);
    EXPECT_EQ(kit_operator_count(), 1);
    EXPECT_EQ(kit_operator_name(0), kit_name("addone"));
    kit_stack_clear(stack);
    EXPECT_EQ(kit.RunOperator("addone"), KIT_E_stackunderflow);
}

TEST(KitOperators, StackOverflowIsAnErrorNotAGrowth) {
    FakeKit kit;
    int rc = 0;
    int pushed = 0;
    while ((rc = kit_push_integer(kit_operands(), pushed)) == 0 && pushed < 100000) ++pushed;
    EXPECT_EQ(rc, KIT_E_stackoverflow);
    EXPECT_GT(pushed, 0);
}

TEST(KitInterpreter, StartReportsStatusAndRunsTheInitFileCommand) {
    FakeKit kit;
    static std::vector<int> statuses;
    statuses.clear();
    static const char* initfile = nullptr;
    kit_root roots[] = {{"%lib%", "/opt/lib/", {0, 0}, KIT_FS_OS}, {nullptr, nullptr, {0, 0}, 0}};
    kit_config config{};
    config.roots = roots;
    config.hooks.status = [](int code) {
        statuses.push_back(code);
        return 0;
    };
    config.hooks.initfile = [] { return initfile; };
    kit_set_config(&config);

    EXPECT_EQ(kit_start(), 0);
    EXPECT_EQ(kit.init_command,
              "{(%lib%init.ps) run} stopped { errordict begin {handleerror} stopped {errorbackstop} if end } if");
    EXPECT_EQ(statuses, (std::vector<int>{0, 1}));

    initfile = "%distlib%distinit.ps";
    kit.script.start = [](const std::string&) { return -1; };
    statuses.clear();
    EXPECT_LT(kit_start(), 0);
    EXPECT_NE(kit.init_command.find("(%distlib%distinit.ps) run"), std::string::npos);
    EXPECT_EQ(statuses, (std::vector<int>{0, 8}));

    EXPECT_STREQ(kit_find_root("%lib%")->path, "/opt/lib/");
    EXPECT_EQ(kit_find_root("%font%"), nullptr);
}

// Each job is a context of its own from its first input to its end: its text and
// its flush go through the context hooks, the kit's own states and the text
// outside a job through the plain ones.
TEST(KitInterpreter, EachJobHasAContextForItsTextAndStates) {
    FakeKit kit;
    static std::vector<std::string> log;
    static std::vector<void*> contexts;
    log.clear();
    contexts.clear();
    // Contexts by the order they first appear in.
    static auto context_id = [](void* context) {
        auto it = std::find(contexts.begin(), contexts.end(), context);
        if (it == contexts.end()) it = contexts.insert(it, context);
        return std::to_string(it - contexts.begin());
    };
    kit_config config{};
    config.hooks.out = [](const char* text, int length) { log.push_back("out:" + std::string(text, size_t(length))); };
    config.hooks.status = [](int code) {
        log.push_back("status:" + std::to_string(code));
        return 0;
    };
    config.hooks.ctx_out = [](void* c, const char* text, int length) {
        log.push_back("ctx_out:" + context_id(c) + ":" + std::string(text, size_t(length)));
        return length;
    };
    config.hooks.ctx_status = [](void* c, int code) {
        log.push_back("ctx_status:" + context_id(c) + ":" + std::to_string(code));
    };
    config.hooks.ctx_end = [](void* c) { log.push_back("ctx_end:" + context_id(c)); };
    kit_set_config(&config);
    kit.script.input = [](const std::string& data) {
        if (data == "flush") kit_status(KIT_STATUS_FLUSHED);
        else kit_out(data.c_str(), int(data.size()));
        return 0;
    };

    ASSERT_EQ(kit_start(), 0);
    kit_input("", 0);  // the init file runs in no job
    kit_out("banner", 6);
    kit_input("one", 3);
    kit_input("flush", 5);
    kit_end_job();
    kit_end_job();  // no job: nothing to end
    kit_input("two", 3);
    kit_shutdown(0, 0);
    EXPECT_EQ(log,
              (std::vector<std::string>{"status:0", "status:1", "out:", "out:banner", "ctx_status:0:6", "ctx_out:0:one",
                                        "ctx_status:0:5", "ctx_status:0:7", "ctx_end:0", "ctx_status:1:6",
                                        "ctx_out:1:two", "ctx_status:1:7", "ctx_end:1", "status:8"}));
}

TEST(KitInterpreter, DeviceIsFoundByTheNameBeforeTheFirstSemicolon) {
    FakeKit kit;
    kit_device_entry devices[] = {{"qbxband", nullptr}, {"qbxpage", nullptr}, {nullptr, nullptr}};
    kit_config config{};
    config.devices = devices;
    kit_set_config(&config);
    EXPECT_EQ(kit_find_device("qbxpage;bits=1"), &devices[1]);
    EXPECT_EQ(kit_find_device("qbxband"), &devices[0]);
    EXPECT_EQ(kit_find_device("qbx;band"), nullptr);
    EXPECT_EQ(kit_find_device("distill;temp=x"), nullptr);
}

}  // namespace
