#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/dlist/kit_dlist_store.h"
#include "tests/support/TempDir.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Bytes that differ from block to block and from place to place in a block.
std::vector<uint8_t> block_bytes(size_t index, size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(index * 131 + i * 7 + (i >> 8));
    return bytes;
}

class KitDlistStoreTest : public ::testing::Test {
  protected:
    void TearDown() override { kit_dlist_store_free(store); }

    void Open(size_t limit) {
        store = kit_dlist_store_new(limit, path.c_str());
        ASSERT_NE(store, nullptr);
    }
    // Appends blocks of the given lengths, remembering what each holds.
    void Append(const std::vector<size_t>& lengths) {
        for (size_t length : lengths) {
            const std::vector<uint8_t> bytes = block_bytes(written.size(), length);
            kit_dlist_block block = 0;
            ASSERT_EQ(kit_dlist_store_append(store, bytes.data(), bytes.size(), &block), 0);
            ASSERT_EQ(block, written.size());
            written.push_back(bytes);
        }
    }
    void ExpectBlock(size_t index) {
        const uint8_t* data = nullptr;
        ASSERT_EQ(kit_dlist_store_read(store, kit_dlist_block(index), &data), 0) << "block " << index;
        ASSERT_EQ(kit_dlist_store_length(store, kit_dlist_block(index)), written[index].size());
        ASSERT_NE(data, nullptr);
        if (!written[index].empty()) {
            EXPECT_EQ(std::memcmp(data, written[index].data(), written[index].size()), 0) << "block " << index;
        }
    }

    tess_test::TempDir dir;
    std::string path = dir.file("page.spill");
    kit_dlist_store* store = nullptr;
    std::vector<std::vector<uint8_t>> written;
};

// Rows of many lengths, from empty to larger than a read-ahead, with a limit that
// keeps a few in memory and sends most to the file.
std::vector<size_t> mixed_lengths() {
    std::vector<size_t> lengths = {0, 1, 7, 8, 4095, 16384, 70000, (1u << 20) + 3, 3u << 20, 0, 5};
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) lengths.push_back(random() % 24000);
    return lengths;
}

TEST_F(KitDlistStoreTest, BlocksOfMixedLengthsReadBackInOrderAndOutOfOrder) {
    Open(100000);
    Append(mixed_lengths());
    size_t total = 0;
    for (const auto& w : written) total += w.size();
    EXPECT_LE(kit_dlist_store_memory_bytes(store), size_t(100000));
    EXPECT_GT(kit_dlist_store_memory_bytes(store), size_t(0));
    EXPECT_EQ(kit_dlist_store_memory_bytes(store) + kit_dlist_store_spilled_bytes(store), total);
    EXPECT_EQ(kit_dlist_store_count(store), written.size());
    // The file's name goes once it is open.
    EXPECT_FALSE(exists(path));

    // Band after band: every block in order, twice over.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < written.size(); ++i) ExpectBlock(i);
    std::vector<size_t> order(written.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (size_t i : order) ExpectBlock(i);

    // Blocks appended after reading follow on in the file.
    Append({30000, 5, 2u << 20, 60000});
    for (size_t i = 0; i < written.size(); ++i) ExpectBlock(i);
}

TEST_F(KitDlistStoreTest, SpilledPointersOutliveAWindowOfReads) {
    Open(0);
    // Two images' rows read interleaved, as two images in one band are, with
    // blocks far apart in the file so that every read misses the others' buffers.
    std::vector<size_t> lengths(40, 50000);
    Append(lengths);
    ASSERT_EQ(kit_dlist_store_memory_bytes(store), size_t(0));
    std::vector<const uint8_t*> held;
    std::vector<size_t> held_index;
    for (size_t step = 0; step < 20; ++step) {
        const size_t index = step % 2 == 0 ? step / 2 : 20 + step / 2;
        const uint8_t* data = nullptr;
        ASSERT_EQ(kit_dlist_store_read(store, kit_dlist_block(index), &data), 0);
        held.push_back(data);
        held_index.push_back(index);
        // Every pointer of the window is still good.
        const size_t first = held.size() > size_t(KIT_DLIST_STORE_WINDOW) ? held.size() - KIT_DLIST_STORE_WINDOW : 0;
        for (size_t h = first; h < held.size(); ++h)
            ASSERT_EQ(std::memcmp(held[h], written[held_index[h]].data(), 50000), 0) << "step " << step;
    }
}

// Bands rendered on several threads read the sealed store at once, each through
// a reader of its own, in orders of their own; a reader kept from one page to the
// next reads the next page's blocks, not what its buffers held of the last one.
TEST_F(KitDlistStoreTest, ReadersOnSeveralThreadsReadTheSealedStoreAtOnce) {
    Open(100000);
    Append(mixed_lengths());
    ASSERT_GT(kit_dlist_store_spilled_bytes(store), size_t(0));
    const uint8_t* data = nullptr;
    kit_dlist_reader* early = kit_dlist_reader_new();
    // A block still waiting to be written cannot be read around the seal.
    EXPECT_EQ(kit_dlist_store_read_with(store, early, kit_dlist_block(written.size() - 1), &data), KIT_E_ioerror);
    kit_dlist_reader_free(early);
    ASSERT_EQ(kit_dlist_store_seal(store), 0);

    constexpr int kThreads = 6;
    std::vector<kit_dlist_reader*> readers;
    for (int t = 0; t < kThreads; ++t) readers.push_back(kit_dlist_reader_new());
    const auto read_all = [&](int t, std::vector<int>* bad) {
        std::vector<size_t> order(written.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        if (t % 2 == 1) std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(t)));
        for (int pass = 0; pass < 3; ++pass) {
            for (size_t i : order) {
                const uint8_t* bytes = nullptr;
                const int rc = kit_dlist_store_read_with(store, readers[size_t(t)], kit_dlist_block(i), &bytes);
                if (rc != 0 || (!written[i].empty() && std::memcmp(bytes, written[i].data(), written[i].size()) != 0))
                    bad->push_back(int(i));
            }
        }
    };
    std::vector<std::vector<int>> bad(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(read_all, t, &bad[size_t(t)]);
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(bad[size_t(t)].empty()) << "reader " << t;

    // The next page: other bytes at the same places in the file.
    kit_dlist_store_clear(store);
    written.clear();
    for (size_t length : {size_t(0), size_t(200000), size_t(200000), size_t(300000)}) {
        const std::vector<uint8_t> bytes(length, uint8_t(0xA0 + written.size()));
        kit_dlist_block block = 0;
        ASSERT_EQ(kit_dlist_store_append(store, bytes.data(), bytes.size(), &block), 0);
        written.push_back(bytes);
    }
    ASSERT_EQ(kit_dlist_store_seal(store), 0);
    std::vector<int> stale;
    read_all(0, &stale);
    EXPECT_TRUE(stale.empty());
    for (kit_dlist_reader* r : readers) kit_dlist_reader_free(r);
}

TEST_F(KitDlistStoreTest, NothingIsLeftAfterFree) {
    const size_t live_before = kit_alloc_live_blocks();
    Open(1000);
    Append({900, 900, 900});
    EXPECT_EQ(kit_dlist_store_spilled_bytes(store), size_t(1800));
    kit_dlist_store_free(store);
    store = nullptr;
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(kit_alloc_live_blocks(), live_before);
}

TEST_F(KitDlistStoreTest, ClearStartsTheNextPageAndReusesTheFile) {
    Open(1000);
    Append({800, 5000, 70000});
    kit_dlist_store_clear(store);
    EXPECT_EQ(kit_dlist_store_count(store), size_t(0));
    EXPECT_EQ(kit_dlist_store_memory_bytes(store) + kit_dlist_store_spilled_bytes(store), size_t(0));
    const uint8_t* data = nullptr;
    EXPECT_EQ(kit_dlist_store_read(store, 0, &data), KIT_E_rangecheck);
    written.clear();
    Append({3000, 600, 2500});
    for (size_t i = 0; i < written.size(); ++i) ExpectBlock(i);
    EXPECT_EQ(kit_dlist_store_spilled_bytes(store), size_t(5500));
}

TEST_F(KitDlistStoreTest, UnusableFileFailsTheSpillAndKeepsWhatIsInMemory) {
    kit_dlist_store_free(store);
    store = kit_dlist_store_new(1000, dir.file("missing/page.spill").c_str());
    Append({400, 500});
    const std::vector<uint8_t> big = block_bytes(99, 2000);
    kit_dlist_block block = 77;
    EXPECT_EQ(kit_dlist_store_append(store, big.data(), big.size(), &block), KIT_E_ioerror);
    EXPECT_EQ(block, 77u);
    EXPECT_EQ(kit_dlist_store_count(store), size_t(2));
    EXPECT_EQ(kit_dlist_store_spilled_bytes(store), size_t(0));
    Append({50});
    for (size_t i = 0; i < written.size(); ++i) ExpectBlock(i);
}

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(KitDlistStoreTest, TakenOrTemplateNamesSpillUnderAUniqueNameAndLeaveOthersAlone) {
    // A file someone else made, a link planted at the name, a name to be made unique.
    const std::string theirs = dir.file("theirs");
    std::ofstream(theirs) << "theirs";
    const std::string planted = dir.file("planted");
    ASSERT_EQ(::symlink(theirs.c_str(), planted.c_str()), 0);
    const std::vector<std::string> before = folder_entries(dir.path());
    for (const std::string& name : {theirs, planted, dir.file("spillXXXXXX")}) {
        SCOPED_TRACE(name);
        kit_dlist_store_free(store);
        written.clear();
        store = kit_dlist_store_new(1000, name.c_str());
        Append({400, 2000, 3000});
        EXPECT_EQ(kit_dlist_store_spilled_bytes(store), size_t(5000));
        for (size_t i = 0; i < written.size(); ++i) ExpectBlock(i);
        EXPECT_EQ(folder_entries(dir.path()), before);
    }
    kit_dlist_store_free(store);
    store = nullptr;
    EXPECT_EQ(folder_entries(dir.path()), before);
    std::string text;
    std::ifstream(theirs) >> text;
    EXPECT_EQ(text, "theirs");
}

TEST_F(KitDlistStoreTest, FullDiskFailsTheAppendAndLosesNoStoredBlock) {
    Open(0);
    // Writes past 3 MiB fail as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 3u << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int rc = 0;
    while (rc == 0 && written.size() < 200) {
        const std::vector<uint8_t> bytes = block_bytes(written.size(), 100000);
        kit_dlist_block block = 0;
        rc = kit_dlist_store_append(store, bytes.data(), bytes.size(), &block);
        if (rc == 0) written.push_back(bytes);
    }
    EXPECT_EQ(rc, KIT_E_ioerror);
    EXPECT_GE(written.size(), size_t(30));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    // With room again, every block acknowledged before the failure reads back.
    for (size_t i = 0; i < written.size(); ++i) ExpectBlock(i);
}

TEST_F(KitDlistStoreTest, NoMemoryIsVMerrorAndUnknownBlocksAreRangecheck) {
    Open(1u << 20);
    Append({100, 200});
    kit_alloc_fail_at(1);
    const std::vector<uint8_t> bytes = block_bytes(5, 90000);
    kit_dlist_block block = 0;
    EXPECT_EQ(kit_dlist_store_append(store, bytes.data(), bytes.size(), &block), KIT_E_VMerror);
    kit_alloc_fail_at(0);
    const uint8_t* data = nullptr;
    EXPECT_EQ(kit_dlist_store_read(store, 2, &data), KIT_E_rangecheck);
    EXPECT_EQ(kit_dlist_store_length(store, 2), size_t(0));
    for (size_t i = 0; i < written.size(); ++i) ExpectBlock(i);
}

// A page of many small rows (bitmap glyphs are images of a few dozen rows
// each) keeps each of them: the store's index grows by half again as it
// fills, not row by row (which copied it whole at every row and took the
// page hours).
TEST(KitDlistStore, APageOfManySmallRowsKeepsEveryOne) {
    kit_dlist_store* store = kit_dlist_store_new(0, nullptr);
    constexpr size_t kRows = 400000;
    const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    kit_dlist_block block = 0;
    for (size_t i = 0; i < kRows; ++i) ASSERT_EQ(kit_dlist_store_append(store, row, 1 + i % 8, &block), 0);
    EXPECT_EQ(kit_dlist_store_count(store), kRows);
    EXPECT_EQ(kit_dlist_store_length(store, kit_dlist_block(kRows - 1)), size_t(8));
    kit_dlist_store_free(store);
}

TEST(KitDlistStore, WithoutAFileEverythingStaysInMemory) {
    kit_dlist_store* store = kit_dlist_store_new(10, nullptr);
    const std::vector<uint8_t> bytes = block_bytes(1, 5000);
    kit_dlist_block block = 0;
    ASSERT_EQ(kit_dlist_store_append(store, bytes.data(), bytes.size(), &block), 0);
    EXPECT_EQ(kit_dlist_store_memory_bytes(store), size_t(5000));
    const uint8_t* data = nullptr;
    ASSERT_EQ(kit_dlist_store_read(store, block, &data), 0);
    EXPECT_EQ(std::memcmp(data, bytes.data(), bytes.size()), 0);
    kit_dlist_store_free(store);
}

}  // namespace
