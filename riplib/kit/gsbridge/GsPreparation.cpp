#include "riplib/kit/gsbridge/GsPreparation.h"

#include <ghostscript/iapi.h>
#include <sys/stat.h>

#include <vector>

#include "riplib/kit/gsbridge/GsPrologue.h"

namespace gsbridge {

namespace {

// A folder without its trailing '/'.
std::string Trimmed(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The fourteen fonts every PDF reader has, which most jobs name: a spawner loads
// them once (Ghostscript's own fonts), and every job forked from it finds them
// loaded instead of reading and decrypting their files anew.
const char* const kResidentFonts[] = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats",
};

// Each font through its resource, not the kit's findfont (which would report a
// missing one to a host that is not listening); one that fails is left out.
std::string ResidentFontsText() {
    std::string text;
    for (const char* font : kResidentFonts)
        text += std::string("mark { /") + font + " /Font findresource } stopped cleartomark\n";
    return text;
}

}  // namespace

GsPreparation PreparationFor(const std::map<std::string, std::string>& roots) {
    GsPreparation preparation;
    preparation.roots = roots;
    for (const auto& [name, folder] : roots) preparation.key += name + '\0' + folder + '\0';
    struct stat info;
    const std::string file = ProceduresFile(roots);
    preparation.procedures = !file.empty() && ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (preparation.procedures) {
        // A changed file is made anew.
        preparation.key += std::to_string(info.st_size) + '.' + std::to_string(info.st_mtim.tv_sec) + '.' +
                           std::to_string(info.st_mtim.tv_nsec) + '.' + std::to_string(info.st_ino);
    }
    return preparation;
}

std::vector<std::string> ResourceFolders(const GsCommand& command) {
    static const char kQuery[] = "LIBPATH { = } forall currentuserparams /ICCProfilesDir .knownget { = } if flush";
    std::string text;
    if (command(GsFrameType::RunString, std::string_view(kQuery, sizeof kQuery), &text) < 0)  // the NUL ends it
        return {};
    std::vector<std::string> folders;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string folder = Trimmed(text.substr(start, end - start));
        if (!folder.empty()) folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

std::vector<GsFrame> PreparationCommands(const GsPreparation& preparation, const std::vector<std::string>& resources,
                                         bool ahead) {
    std::vector<GsFrame> commands;
    // Ghostscript's other defaults (the system's temporary folder among them) are dropped.
    for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        commands.push_back({GsFrameType::PurgePaths, EncodeInt(type)});
    std::vector<std::string> readable = resources;
    for (const auto& root : preparation.roots) readable.push_back(Trimmed(root.second));
    for (const std::string& folder : readable) {
        // A folder is permitted with everything below it.
        if (!folder.empty())
            commands.push_back({GsFrameType::AddPath, EncodeInt(GS_PERMIT_FILE_READING) + folder + "/*"});
    }
    commands.push_back(
        {GsFrameType::RunString, InterpreterPrologue(preparation.roots, ahead && preparation.procedures)});
    // The save that a job's interpreter makes after its page writer marks every
    // object made since the last save, writing into most pages of the memory it
    // shares with its spawner; one made here leaves it the few made after.
    if (ahead) commands.push_back({GsFrameType::RunString, ResidentFontsText() + "save pop\n"});
    return commands;
}

bool Prepare(const GsCommand& command, const GsPreparation& preparation, bool ahead,
             std::vector<std::string>* resources) {
    const std::vector<std::string> folders = ResourceFolders(command);
    if (resources != nullptr) *resources = folders;
    if (folders.empty()) return false;
    for (const GsFrame& step : PreparationCommands(preparation, folders, ahead)) {
        if (command(step.type, step.payload, nullptr) < 0) return false;
    }
    return true;
}

}  // namespace gsbridge
