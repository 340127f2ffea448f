// Chain semantics: the order of filters, empty slots, the zero procedure, messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/kit/fake/FakeKit.h"

using fake_kit::FakeKit;
using fake_kit::Recorder;

namespace {

// Checks a chain of devices by installing recorders that write "name:call" lines into one shared
// log, so the order of the lines is the order in which the nodes were reached. Where an output
// recorder is used it goes in first and so lies at the bottom, with later ones stacked over it.
// Installing a recorder logs an init line too, so the tests clear the log between building the
// chain and making the call they compare.
class KitChainTest : public ::testing::Test {
  protected:
    FakeKit kit;
    std::vector<std::string> log;
};

TEST_F(KitChainTest, LaterFilterRunsFirstAndCallsGoDownTheChain) {
    Recorder output("out", &log, false);
    Recorder first("first", &log);
    Recorder second("second", &log);
    ASSERT_EQ(output.Install(&kit.chain), 0);
    ASSERT_EQ(first.Install(&kit.chain), 0);
    ASSERT_EQ(second.Install(&kit.chain), 0);
    log.clear();

    EXPECT_EQ(kit.Fill(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"second:fill", "first:fill", "out:fill"}));
}

TEST_F(KitChainTest, InstallRunsInitAndRemoveRunsFiniOfThatNodeOnly) {
    Recorder output("out", &log, false);
    Recorder filter("filter", &log);
    kit_device* node = nullptr;
    ASSERT_EQ(output.Install(&kit.chain), 0);
    ASSERT_EQ(filter.Install(&kit.chain, &node), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"out:init", "filter:init"}));
    log.clear();
    EXPECT_EQ(kit_remove(&kit.chain, node), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"filter:fini"}));
    // The node left the chain with the first removal, so a second one is answered with rangecheck.
    EXPECT_EQ(kit_remove(&kit.chain, node), KIT_E_rangecheck);
}

TEST_F(KitChainTest, FailingInitLeavesTheChainAsItWas) {
    Recorder output("out", &log, false);
    Recorder refusing("refusing", &log);
    refusing.result = KIT_E_VMerror;
    ASSERT_EQ(output.Install(&kit.chain), 0);
    // Starts as a junk non-null value, so the null check below shows that a failed install
    // overwrites the caller's pointer.
    kit_device* node = reinterpret_cast<kit_device*>(1);
    EXPECT_EQ(refusing.Install(&kit.chain, &node), KIT_E_VMerror);
    EXPECT_EQ(node, nullptr);
    log.clear();
    kit.Fill();
    EXPECT_EQ(log, (std::vector<std::string>{"out:fill"}));
}

TEST_F(KitChainTest, EmptySlotIsSkippedAndZeroProcStopsTheCall) {
    Recorder output("out", &log, false);
    ASSERT_EQ(output.Install(&kit.chain), 0);

    device_procs skipping{};  // no slot set at all
    device_procs stopping{};
    // Only fill and user are stopped here; stroke stays null in this node, so one chain shows both
    // behaviours.
    stopping.fill = kelv_zero_proc;
    stopping.user = kelv_zero_proc;
    Recorder top("top", &log);
    // From the top a call meets top, skipping, stopping and then output, the reverse of the
    // install order.
    ASSERT_EQ(kit_install(&kit.chain, &stopping, nullptr, nullptr), 0);
    ASSERT_EQ(kit_install(&kit.chain, &skipping, nullptr, nullptr), 0);
    ASSERT_EQ(top.Install(&kit.chain), 0);
    log.clear();

    // Only the output answers 77, so the 0 from Fill shows it was not reached, and the 77 from
    // Stroke that its result came back up through top.
    output.result = 77;
    EXPECT_EQ(kit.Fill(), 0);     // stopped by the zero procedure
    EXPECT_EQ(kit.Stroke(), 77);  // skips both empty slots
    EXPECT_EQ(kit.Message(KIT_MSG_COMMENT), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"top:fill", "top:stroke", "out:stroke", "top:user:0x20006"}));
}

TEST_F(KitChainTest, MessagesGoOnUnchanged) {
    Recorder output("out", &log, false);
    Recorder filter("filter", &log);
    ASSERT_EQ(output.Install(&kit.chain), 0);
    ASSERT_EQ(filter.Install(&kit.chain), 0);
    output.result = KIT_REPLY_HANDLED;
    char text[] = "%%PlateColor: Cyan";
    EXPECT_EQ(kit_send_message(KIT_MSG_COMMENT, text, int(sizeof text - 1)), KIT_REPLY_HANDLED);
    ASSERT_EQ(output.messages.size(), 1u);
    EXPECT_EQ(output.messages[0], filter.messages[0]);
    EXPECT_EQ(std::get<2>(output.messages[0]), "%%PlateColor: Cyan");
    EXPECT_EQ(std::get<0>(output.messages[0]), uint32_t(KIT_MSG_COMMENT));
}

TEST_F(KitChainTest, RemovalAndInsertAfterKeepTheOrder) {
    Recorder output("out", &log, false);
    Recorder a("a", &log), b("b", &log), c("c", &log), inserted("inserted", &log);
    kit_device* node_b = nullptr;
    ASSERT_EQ(output.Install(&kit.chain), 0);
    ASSERT_EQ(a.Install(&kit.chain), 0);
    ASSERT_EQ(b.Install(&kit.chain, &node_b), 0);
    ASSERT_EQ(c.Install(&kit.chain), 0);
    // "After" means further down in call order, so the new node comes between b and a.
    ASSERT_EQ(kit_insert_after(&kit.chain, node_b, &inserted.procs, &inserted, nullptr), 0);
    log.clear();
    kit.Clip();
    EXPECT_EQ(log, (std::vector<std::string>{"c:clip", "b:clip", "inserted:clip", "a:clip", "out:clip"}));

    // Taking b out has to join c to the inserted node, not to a, which was below b at first.
    ASSERT_EQ(kit_remove(&kit.chain, node_b), 0);
    log.clear();
    kit.Clip();
    EXPECT_EQ(log, (std::vector<std::string>{"c:clip", "inserted:clip", "a:clip", "out:clip"}));

    Recorder stranger("stranger", &log);
    EXPECT_EQ(kit_insert_after(&kit.chain, node_b, &stranger.procs, &stranger, nullptr), KIT_E_rangecheck);
}

TEST_F(KitChainTest, InsertAboveGoesDirectlyOverItsNode) {
    Recorder output("out", &log, false);
    Recorder a("a", &log), top_above("top", &log), mid_above("mid", &log), stranger("stranger", &log);
    kit_device* node_out = nullptr;
    kit_device* node_a = nullptr;
    ASSERT_EQ(output.Install(&kit.chain, &node_out), 0);
    ASSERT_EQ(a.Install(&kit.chain, &node_a), 0);
    ASSERT_EQ(kit_insert_above(&kit.chain, node_a, &top_above.procs, &top_above, nullptr), 0);  // a is the top
    ASSERT_EQ(kit_insert_above(&kit.chain, node_out, &mid_above.procs, &mid_above, nullptr), 0);
    log.clear();
    kit.Clip();
    EXPECT_EQ(log, (std::vector<std::string>{"top:clip", "a:clip", "mid:clip", "out:clip"}));

    // A zeroed node that was never linked in must be refused as a position.
    kit_device dangling{};
    EXPECT_EQ(kit_insert_above(&kit.chain, &dangling, &stranger.procs, &stranger, nullptr), KIT_E_rangecheck);
}

TEST_F(KitChainTest, NoChainAnswersZero) {
    kit_set_current_chain(nullptr);
    EXPECT_EQ(kit_send_message(KIT_MSG_END_JOB, nullptr, 0), 0);
}

TEST_F(KitChainTest, ContinuationsRunInOrderAfterTheCall) {
    // Static so that the lambda can reach it without a capture and still convert to a plain
    // function pointer; cleared because it outlives one run of the test.
    static std::vector<int> order;
    order.clear();
    auto proc = [](void* data) {
        order.push_back(*static_cast<int*>(data));
        // The size is read after the push, so the second call returns 5 and the others 0. The
        // third must still run, and its 0 must not replace the 5.
        return order.size() == 2 ? 5 : 0;
    };
    int one = 1, two = 2, three = 3;
    kit_schedule_continuation(proc, &one);
    kit_schedule_continuation(proc, &two);
    kit_schedule_continuation(proc, &three);
    EXPECT_EQ(kit_run_continuations(), 5);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // The first run emptied the queue, so nothing is called and the earlier 5 is not reported
    // again.
    EXPECT_EQ(kit_run_continuations(), 0);
}

}  // namespace
