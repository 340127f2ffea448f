// A fixed, small set-up of the RIP: the configuration record from a few job options, the four
// process plates, the overprint rules of the default job options, and the input file fed as
// PostScript or EPS. The generated set-up of the program takes its place step by step.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/units/Quantity.h"
#include "jobs/rip/PluginRIP.h"
#include "platform/win32/win32_files.h"

namespace {

// How much of the input goes to the library in one call, between two cancel checks.
constexpr size_t kFeedChunk = 64 * 1024;

bool IsEps(const std::string& head) { return head.substr(0, head.find('\n')).find("EPSF") != std::string::npos; }

}  // namespace

int PluginRIP::PopulateConfig(std::vector<std::string>& messages) {
    m_config = kelv_config{};
    m_configTexts.clear();
    auto keep = [this](const std::string& text) { return m_configTexts.emplace_back(text).c_str(); };
    m_configStore.Create();
    m_configStore.SetString("outputColorspace", m_jobOptions.GetString("rasterColorSpace", "cmyk"));

    std::string libdir;
    KelvDLL::LibraryFolder(libdir);
    m_config.libdir = keep(libdir);
    std::string temp = m_jobOptions.GetString("temp", "");
    if (temp.empty()) {
        char buffer[MAX_PATH + 1] = "";
        GetTempPathA(sizeof buffer, buffer);
        temp = buffer;
    }
    while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
    m_config.tmpdir = keep(temp);
    const std::string output = m_jobOptions.GetString("outputFile", "");
    if (output.empty()) messages.push_back("The job has no output file name.");
    m_config.ofn = keep(output);
    m_output = output;

    const Ostrel::Quantity resolution = m_jobOptions.GetQuantity("rasterResolution");
    const double dpi = resolution.ValueIn(Ostrel::UnitsDotsPerInch());
    if (!(dpi >= 1 && dpi <= 10000)) messages.push_back("The raster resolution is out of range.");
    m_config.version = keep("1.6");
    m_config.device = KELV_DEVICE_BAND;
    m_config.lwdpi = m_config.ctdpi = float(dpi);
    m_config.bits = std::strcmp(m_jobOptions.GetString("rasterBitDepth", "1bit"), "8bit") == 0 ? 8 : 1;
    m_config.color = std::strcmp(m_jobOptions.GetString("rasterColorSpace", "cmyk"), "gray") == 0 ? 'd' : 'g';
    m_config.separations = 1;
    m_config.compression = KELV_COMP_NONE;
    m_config.totalsize = m_prefs.GetInt("totalsize", 0);
    m_config.bandsize = m_jobOptions.GetInt("bandsize", 0);
    m_config.preserveOverprint = m_jobOptions.GetBool("rasterPreserveOverprint") ? 1 : 0;
    m_config.forceOverprint = m_jobOptions.GetBool("rasterForceBlackOverprint") ? 1 : 0;
    m_config.optdb = m_configStore.GetDb();
    return messages.empty() ? 0 : -1;
}

int PluginRIP::SetupChannels() {
    return SendPostScript(
        "<<\n/SeparationOrder [/Cyan /Magenta /Yellow /Black]\n/SeparationColorNames [/Cyan /Magenta /Yellow "
        "/Black]\n>>\nsetpagedevice\n");
}

int PluginRIP::SetupScreening() { return 0; }

int PluginRIP::SetupPageDevice() { return 0; }

int PluginRIP::SetupOverprint() {
    const bool force = m_jobOptions.GetBool("rasterForceBlackOverprint");
    const bool preserve = m_jobOptions.GetBool("rasterPreserveOverprint");
    return SendPostScript(std::string("<</BlackOverprint ") + (force ? "true" : "false") + " /CMYKOverprint " +
                          (preserve ? "true" : "false") + ">>setuserparams\n" +
                          "userdict begin /AGMCORE_in_rip_sep true def /AGM_preserve_spots true def end\n" +
                          "userdict begin /EnableOstrelPDFilter true def end\n");
}

int PluginRIP::SendInput() {
    std::ifstream in(m_input, std::ios::binary);
    if (!in) {
        const std::string text = "Cannot open the input file \"" + m_input + "\".\n";
        OnRipStderr(text.c_str(), int(text.size()));
        return -1;
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string prolog, epilog;
    if (IsEps(file)) {
        double box[4] = {0, 0, 612, 792};
        if (const size_t at = file.find("%%BoundingBox:"); at != std::string::npos)
            std::sscanf(file.c_str() + at + 14, "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]);
        char text[256];
        std::snprintf(text, sizeof text,
                      "save mark\n<< /PageSize [%f %f] >> setpagedevice %f %f scale %f %f translate\n", box[2] - box[0],
                      box[3] - box[1], 1.0, 1.0, -box[0], -box[1]);
        prolog = text;
        if (file.find("showpage") == std::string::npos) epilog = "\nsystemdict /showpage get exec\n";
        epilog += "cleartomark restore\n";
    } else {
        prolog = "<< /PageSize [612 792] >> setpagedevice\n";
    }
    if (const int r = SendPostScript(prolog); r != 0) return r;
    for (size_t at = 0; at < file.size(); at += kFeedChunk)
        if (const int r = SendPostScript(file.substr(at, kFeedChunk)); r != 0) return r;
    return SendPostScript(epilog + "\n");
}
