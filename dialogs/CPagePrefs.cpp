/*
 * Moves a page's settings between an option file, the page's own database and its controls, and
 * turns failures into texts on an ErrStack. Load reads the file into m_db before LoadFromDb of the
 * derived page fills the controls; Save goes the other way, SaveToDb first and the file last. Both
 * need the plug-in to be set, since the file name comes from its preference path.
 */
#include "dialogs/CPagePrefs.h"

#include "core/base/ErrStack.h"
#include "core/base/MessageInserts.h"
#include "core/base/StringResource.h"
#include "core/ui/CStringLoader.h"
#include "jobs/Plugin.h"

namespace {
// Paths of the plug-ins are short; a buffer of a path's size holds any.
constexpr int kPathSize = 520;
}  // namespace

CPagePrefs::CPagePrefs(UINT templateId) : CPropertyPage(templateId) {}

BOOL CPagePrefs::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    LoadStrings();
    return TRUE;
}

void CPagePrefs::LoadStrings() {
    const CStringLoader::Entry entries[] = {{&m_strNoPlugin, 545}, {&m_strLoadError, 546}, {&m_strSaveError, 547}};
    CStringLoader::LoadTable(this, entries, static_cast<int>(std::size(entries)));
}

void CPagePrefs::GetPrefsPath(char* out) {
    if (m_pPlugin) m_pPlugin->GetPrefsPath(out);
    else *out = '\0';
}

// Without a backslash the whole path is the name; null or empty input gives just ".prf".
std::string CPagePrefs::PrefsFileName(const char* path) {
    const std::string whole = path ? path : "";
    const size_t slash = whole.rfind('\\');
    return (slash == std::string::npos ? whole : whole.substr(slash + 1)) + ".prf";
}

std::string CPagePrefs::FileName() {
    char path[kPathSize] = "";
    GetPrefsPath(path);
    return PrefsFileName(path);
}

// In the format, %1 becomes the plug-in's display name and %2 the file name. The code comes back
// unchanged, so callers return this call directly; a null errors only drops the text.
int CPagePrefs::Report(ErrStack* errors, int code, const char* head, const CString& text, UINT id,
                       const char* fallback) {
    // A page whose window was never made has not loaded its texts yet.
    const std::string format = text.IsEmpty() ? LoadStringText(id, fallback) : text.str();
    const std::string who = m_pPlugin ? m_pPlugin->GetDisplayName() : LoadStringText(136, "Tessaline");
    if (errors) errors->Push(code, (std::string(head) + FormatInserts(format, {who, FileName()})).c_str());
    return code;
}

int CPagePrefs::Load(ErrStack* errors) {
    if (!m_pPlugin) return Report(errors, -1, "[CPagePrefs::Load] ", m_strNoPlugin, 545, "No plugin available.");
    const int result = m_db.LoadRes(FileName().c_str());
    // SetDefaults must fill m_db before LoadFromDb reads it, or the controls would show no
    // defaults.
    if (result == QBXOptsDb::kNoFile) {
        SetDefaults(nullptr);
        LoadFromDb(&m_db);
        return 0;
    }
    if (result != 0)
        return Report(errors, result, "[CPagePrefs::Load] ", m_strLoadError, 546,
                      "%1 error loading preferences from %2.");
    LoadFromDb(&m_db);
    return 0;
}

int CPagePrefs::Save(ErrStack* errors) {
    // A refusal by the page ends the save before the file is touched, and nothing is pushed for
    // it.
    if (const int refused = SaveToDb(&m_db)) return refused;
    if (!m_pPlugin) return Report(errors, -1, "[CPagePrefs::Save] ", m_strNoPlugin, 545, "No plugin available.");
    const int result = m_db.SaveRes(FileName().c_str());
    if (result != 0)
        return Report(errors, result, "[CPagePrefs::Save] ", m_strSaveError, 547,
                      "%1 error saving preferences from %2.");
    return 0;
}
