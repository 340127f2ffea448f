// The status broadcast: who hears what, addressed tile notifications, the requestor table and
// the two state sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/PResolution.h"
#include "platform/win32/win32_messagebox.h"
#include "tests/support/RecordingStatus.h"
#include "viewer/engine/ZSubImageInfo.h"
#include "viewer/engine/ZoomerStatusMgr.h"

namespace {

using viewer_test::RecordingStatus;
using Calls = std::vector<std::string>;

// Captures message boxes for the test's lifetime.
class BoxCapture {
  public:
    BoxCapture()
        : m_previous(Win32SetMessageBoxSink([this](HWND, const char* text, const char* caption, unsigned type) {
              m_boxes.push_back(std::string(caption) + ": " + text);
              m_types.push_back(type);
              return IDOK;
          })) {}
    ~BoxCapture() { Win32SetMessageBoxSink(m_previous); }
    std::vector<std::string> m_boxes;
    std::vector<unsigned> m_types;

  private:
    MessageBoxSink m_previous;
};

TEST(ZoomerStatus, BroadcastReachesEveryOtherRegisteredNodeOnly) {
    ZoomerStatusMgr manager;
    RecordingStatus a, b, c, outsider(&manager);
    manager.AddStatus(&a);
    EXPECT_EQ(a.GetManager(), &manager);
    a.SetZoom(2);
    EXPECT_TRUE(a.Calls().empty());  // alone: nobody is called

    manager.AddStatus(&b);
    manager.AddStatus(&c);
    manager.AddStatus(&b);  // twice: still one entry
    a.SetUnits(3);
    EXPECT_EQ(a.Calls(), Calls{});
    EXPECT_EQ(b.Calls(), Calls{"OnUnits 3"});
    EXPECT_EQ(c.Calls(), Calls{"OnUnits 3"});
    EXPECT_TRUE(outsider.Calls().empty());  // knows the manager, is not registered
    outsider.SetMode(ZoomerMode_Pan);       // an unregistered node with a manager still sends
    EXPECT_EQ(a.Calls(), Calls{"OnMode 3"});

    manager.RemoveStatus(&b);
    EXPECT_EQ(b.GetManager(), nullptr);
    b.SetZoom(1);  // silent without manager
    EXPECT_EQ(c.Calls(), (Calls{"OnUnits 3", "OnMode 3"}));
    EXPECT_FALSE(manager.Contains(&b));
    RecordingStatus never(&manager);
    manager.RemoveStatus(&never);  // not registered: only the manager is cleared
    EXPECT_EQ(never.GetManager(), nullptr);
    EXPECT_TRUE(manager.Contains(&a) && manager.Contains(&c));

    // Removing the head moves the list on.
    manager.RemoveStatus(&a);
    b.SetManager(&manager);
    b.SetZoom(0.5);
    EXPECT_EQ(c.Calls().back(), "OnZoom 0.5");
    EXPECT_EQ(a.Calls().size(), 1u);
}

TEST(ZoomerStatus, TileNotificationsAreAddressed) {
    ZoomerStatusMgr manager;
    RecordingStatus source(&manager), registered, unregistered(&manager), stranger(&manager);
    manager.AddStatus(&registered);
    manager.AddRequestor(&registered);
    manager.AddRequestor(&unregistered);
    manager.AddRequestor(&unregistered);
    ZSubImageInfo tile;

    // A registered requestor hears it once, through the list.
    source.SubImageReady(&tile, &registered);
    EXPECT_EQ(registered.Calls(), Calls{"OnSubImageReady set me"});
    // An unregistered one once per slot that holds it; the observers hear it too and ignore it.
    registered.ClearCalls();
    source.SubImageReady(&tile, &unregistered);
    EXPECT_EQ(unregistered.Calls(), (Calls{"OnSubImageReady set me", "OnSubImageReady set me"}));
    EXPECT_EQ(registered.Calls(), Calls{"OnSubImageReady set other"});
    // Neither registered nor in the table: only the observers.
    registered.ClearCalls();
    source.SubImageReady(&tile, &stranger);
    EXPECT_TRUE(stranger.Calls().empty());
    EXPECT_EQ(registered.Calls(), Calls{"OnSubImageReady set other"});

    unregistered.ClearCalls();
    EXPECT_EQ(source.SubImageProgress(&tile, 40, "half", &unregistered), 0);
    EXPECT_EQ(unregistered.Calls(), (Calls{"OnSubImageProgress set 40 half me", "OnSubImageProgress set 40 half me"}));
    manager.RemoveRequestor(&unregistered);  // frees one slot
    unregistered.ClearCalls();
    source.SubImageReady(&tile, &unregistered);
    EXPECT_EQ(unregistered.Calls().size(), 1u);
}

TEST(ZoomerStatus, ProgressAnswerIsTheFirstNonZeroReplyOfAnObserver) {
    ZoomerStatusMgr manager;
    RecordingStatus source(&manager), zero(nullptr, 0), five(nullptr, 5), seven(nullptr, 7), tabled(&manager, 9);
    for (RecordingStatus* node : {&zero, &five, &seven}) manager.AddStatus(node);
    manager.AddRequestor(&tabled);
    ZSubImageInfo tile;
    EXPECT_EQ(source.SubImageProgress(&tile, 10, nullptr, &five), 5);
    for (RecordingStatus* node : {&zero, &five, &seven}) EXPECT_EQ(node->Calls().size(), 1u);
    // A reply through the requestor table is not the observers' answer.
    RecordingStatus quiet;
    manager.AddStatus(&quiet);
    for (RecordingStatus* node : {&five, &seven}) manager.RemoveStatus(node);
    EXPECT_EQ(source.SubImageProgress(&tile, 10, nullptr, &tabled), 0);
    EXPECT_EQ(tabled.Calls().size(), 1u);
    RecordingStatus lonely;
    EXPECT_EQ(lonely.SubImageProgress(&tile, 10, nullptr, &tabled), 0);  // no manager
}

TEST(ZoomerStatus, RequestorTableHoldsThirty) {
    BoxCapture boxes;
    ZoomerStatusMgr manager;
    std::vector<RecordingStatus> nodes(31);
    for (int i = 0; i < 30; ++i) manager.AddRequestor(&nodes[i]);
    EXPECT_TRUE(boxes.m_boxes.empty());
    manager.AddRequestor(&nodes[30]);
    ASSERT_EQ(boxes.m_boxes, std::vector<std::string>{"Logic Error: Too many ZoomerRequestors."});
    EXPECT_EQ(boxes.m_types[0], MB_ICONERROR | MB_SYSTEMMODAL | MB_OK);
    RecordingStatus sender(&manager);
    ZSubImageInfo tile;
    sender.SubImageReady(&tile, &nodes[30]);
    EXPECT_TRUE(nodes[30].Calls().empty());  // not stored

    manager.RemoveRequestor(&nodes[7]);
    manager.AddRequestor(&nodes[30]);
    EXPECT_EQ(boxes.m_boxes.size(), 1u);
    sender.SubImageReady(&tile, &nodes[30]);
    EXPECT_EQ(nodes[30].Calls().size(), 1u);
}

TEST(ZoomerStatus, ModeNames) {
    ZoomerStatusMgr manager;
    const char* names[] = {"", "Measure", "", "Pan", "Dragging", "SetOrigin", "Zoom", ""};
    for (int mode = 0; mode < 8; ++mode) EXPECT_STREQ(manager.GetModeName(mode), names[mode]) << mode;
    EXPECT_STREQ(manager.GetModeName(-1), "");
}

TEST(ZoomerStatus, StateSequences) {
    ZoomerStatusMgr manager;
    RecordingStatus node, listener;
    manager.AddStatus(&node);
    manager.AddStatus(&listener);
    const std::string none = std::to_string(kZoomerNoPosition);
    const std::string noSelection = "-2.14748e+09";

    node.ClearState();  // mode and resolution stay unannounced
    EXPECT_EQ(listener.Calls(),
              (Calls{"OnChannels null", "OnCursorPos " + none + " " + none, "OnImageInfo null",
                     "OnOrigin " + none + " " + none, "OnOriginScreenPos " + none + " " + none, "OnViewRect 0 0 0 0",
                     "OnCursorImagePos " + none + " " + none,
                     "OnSelection " + noSelection + " " + noSelection + " " + noSelection + " " + noSelection,
                     "OnUnits 0", "OnZoom 0"}));

    listener.ClearCalls();
    node.BroadcastState();
    EXPECT_EQ(listener.Calls(),
              (Calls{"OnCursorPos " + none + " " + none, "OnChannels null", "OnImageInfo null", "OnMode 0",
                     "OnOrigin " + none + " " + none, "OnOriginScreenPos " + none + " " + none, "OnViewRect 0 0 0 0",
                     "OnCursorImagePos " + none + " " + none, "OnResolution 0 1 0 1",
                     "OnSelection " + noSelection + " " + noSelection + " " + noSelection + " " + noSelection,
                     "OnUnits 0", "OnZoom 0"}));
    EXPECT_TRUE(node.Calls().empty());

    RecordingStatus unmanaged;
    unmanaged.BroadcastState();  // nothing, and no crash
}

// A sender that overrides a sender operation: ClearState goes through the override.
class MutedZoom : public RecordingStatus {
  public:
    using RecordingStatus::RecordingStatus;
    void SetZoom(double) override {}
};

TEST(ZoomerStatus, ClearStateUsesTheNodesOwnSenders) {
    ZoomerStatusMgr manager;
    MutedZoom node;
    RecordingStatus listener;
    manager.AddStatus(&node);
    manager.AddStatus(&listener);
    node.ClearState();
    EXPECT_EQ(listener.Calls().back(), "OnUnits 0");
}

TEST(ZoomerStatus, DestroyedNodesLeaveListAndTable) {
    ZoomerStatusMgr manager;
    RecordingStatus listener;
    manager.AddStatus(&listener);
    {
        RecordingStatus gone;
        manager.AddStatus(&gone);
        manager.AddRequestor(&gone);
    }
    RecordingStatus sender(&manager);
    sender.SetZoom(3);
    EXPECT_EQ(listener.Calls(), Calls{"OnZoom 3"});
    // An inactive viewer's window is unregistered (no manager) but still in the table when it
    // goes: its slots are freed all the same.
    {
        RecordingStatus inactive;
        manager.AddStatus(&inactive);
        manager.AddRequestor(&inactive);
        manager.AddRequestor(&inactive);
        manager.RemoveStatus(&inactive);
    }
    BoxCapture boxes;
    std::vector<RecordingStatus> thirty(30);
    for (RecordingStatus& node : thirty) manager.AddRequestor(&node);
    EXPECT_TRUE(boxes.m_boxes.empty());
    // A manager that goes first leaves its nodes without one.
    auto early = std::make_unique<ZoomerStatusMgr>();
    RecordingStatus survivor, tabled(early.get());
    early->AddStatus(&survivor);
    early->AddRequestor(&tabled);
    early.reset();
    EXPECT_EQ(survivor.GetManager(), nullptr);
    EXPECT_EQ(tabled.GetManager(), nullptr);
}

}  // namespace
