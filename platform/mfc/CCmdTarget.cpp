/*
 * Finds message map entries and runs the handlers for commands and update requests. A search
 * starts at the map it is given, reads its entries up to the End marker and then moves on to the
 * base class's map, so a derived class's entry is met before its base's. For an update request
 * OnCmdMsg looks first for an update handler, then for a command handler, whose presence is enough
 * to enable the command.
 */
#include "platform/mfc/CCmdTarget.h"

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/Cursors.h"

namespace tess_mfc {

namespace {

// Range ends are inclusive: with firstId 100 and lastId 110, ids 100 and 110 both match. A Message
// entry is compared without the id.
bool Matches(const MessageMapEntry& e, MsgKind kind, UINT message, UINT id) {
    switch (kind) {
    case MsgKind::Message: return e.kind == MsgKind::Message && e.message == message;
    case MsgKind::Command:
        return (e.kind == MsgKind::Command && e.message == message && e.firstId == id) ||
               ((e.kind == MsgKind::CommandRange || e.kind == MsgKind::CommandEx) && e.message == message &&
                e.firstId <= id && id <= e.lastId);
    case MsgKind::UpdateUI:
        return (e.kind == MsgKind::UpdateUI && e.firstId == id) ||
               (e.kind == MsgKind::UpdateUIRange && e.firstId <= id && id <= e.lastId);
    case MsgKind::Notify:
        return e.message == message &&
               ((e.kind == MsgKind::Notify && e.firstId == id) ||
                ((e.kind == MsgKind::NotifyRange || e.kind == MsgKind::NotifyEx) && e.firstId <= id && id <= e.lastId));
    case MsgKind::NotifyReflect:
    case MsgKind::ControlReflect: return e.kind == kind && e.message == message;
    default: return false;
    }
}

}  // namespace

const MessageMapEntry* FindEntry(const MessageMap* map, MsgKind kind, UINT message, UINT id) {
    for (; map; map = map->base ? map->base() : nullptr)
        for (const MessageMapEntry* e = map->entries; e && e->kind != MsgKind::End; ++e)
            if (Matches(*e, kind, message, id)) return e;
    return nullptr;
}

std::vector<const MessageMapEntry*> FindEntries(const MessageMap* map, MsgKind kind, UINT message, UINT id) {
    std::vector<const MessageMapEntry*> found;
    for (; map; map = map->base ? map->base() : nullptr)
        for (const MessageMapEntry* e = map->entries; e && e->kind != MsgKind::End; ++e)
            if (Matches(*e, kind, message, id)) found.push_back(e);
    return found;
}

}  // namespace tess_mfc

const tess_mfc::MessageMap* CCmdTarget::GetThisMessageMap() {
    static const tess_mfc::MessageMapEntry entries[] = {{tess_mfc::MsgKind::End, 0, 0, 0, nullptr}};
    // The null base ends the walk up the chain, and the lone End entry gives the search loops
    // nothing to match.
    static const tess_mfc::MessageMap map = {nullptr, entries};
    return &map;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    using tess_mfc::MsgKind;
    if (code == CN_UPDATE_COMMAND_UI) {
        if (!ui) return FALSE;
        if (const auto* e = tess_mfc::FindEntry(GetMessageMap(), MsgKind::UpdateUI, 0, id)) {
            ui->m_bEnableChanged = TRUE;  // a handler decides: no automatic disabling
            // Cleared before the call because the handler may set it through ContinueRouting.
            ui->m_bContinueRouting = FALSE;
            e->handler(this, id, reinterpret_cast<LPARAM>(ui));
            if (!ui->m_bContinueRouting) return TRUE;
            // Cleared again so that DoUpdate can still disable the command if no later target
            // answers.
            ui->m_bEnableChanged = FALSE;
            return FALSE;
        }
        // A command with a handler but no update handler counts as enabled.
        if (tess_mfc::FindEntry(GetMessageMap(), MsgKind::Command, CN_COMMAND, id)) {
            ui->Enable(TRUE);
            return TRUE;
        }
        return FALSE;
    }
    if (const auto* e = tess_mfc::FindEntry(GetMessageMap(), MsgKind::Command, static_cast<UINT>(code), id)) {
        LRESULT handled = e->handler(this, id, 0);
        // A CommandEx handler that returns 0 leaves the command unhandled; the other kinds count
        // as handled once they have run.
        return e->kind == MsgKind::CommandEx ? handled != 0 : TRUE;
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor() { AfxBeginWaitCursor(); }
void CCmdTarget::EndWaitCursor() { AfxEndWaitCursor(); }
