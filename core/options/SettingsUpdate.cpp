// QBXOptsDb::UpdateSettings: brings settings written by older versions up to the current one.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/options/QBXOptsDb.h"
#include "core/units/Quantity.h"
#include "core/units/UnitRegistry.h"

namespace {

// Upgrades a settings database in place: UpdateSettings compares the stored SettingsVersion with
// the current one, runs up to two passes and then writes the new version, which makes later calls
// return early. The first pass gives bare lengths, percentages and resolutions an explicit unit.
// The second moves channel options to their new keys and runs only when the two keys tested for it
// are both present. Both passes read and write through the same QBXOptsDb.
bool IsRegistered(const std::set<std::string>& names, const std::string& key) { return names.count(key) != 0; }

// Older versions stored lengths, percentages and resolutions as bare numbers in the units of
// the time; the registered option names say which unit each one had.
void AddMissingUnits(QBXOptsDb& db) {
    const char* lengthName = db.GetString("prefsLenUnits", nullptr);
    const Ostrel::UnitPair lengthUnits =
        Ostrel::UnitsFromName(lengthName ? lengthName : db.GetString("units", "inches"));
    const char* resolutionName =
        db.Exists("prefsResUnits") ? db.GetString("prefsResUnits", nullptr) : db.GetString("resunits", nullptr);
    // An absent or empty resolution unit falls back to the numerator of the length units, so with
    // lengths in inches a bare 300 becomes 300 pixels per inch.
    const Ostrel::Unit resolutionLength =
        resolutionName && *resolutionName ? Ostrel::UnitsFromName(resolutionName).numerator : lengthUnits.numerator;

    // Copied first: storing a value may release the database's own key strings.
    std::vector<std::string> keys;
    if (auto tags = db.GetKeys())
        for (int i = 0; tags[i]; ++i) keys.emplace_back(tags[i]);

    for (const std::string& key : keys) {
        const int type = qbxopt_gettype(db.GetDb(), key.c_str());
        if (type != qbxopt_float && type != qbxopt_string && type != qbxopt_quantity) continue;
        const bool resolution = IsRegistered(QBXOptsDb::ResolutionOptions(), key);
        const bool length = IsRegistered(QBXOptsDb::LengthOptions(), key);
        const bool percent = IsRegistered(QBXOptsDb::PercentOptions(), key);
        if (type != qbxopt_quantity && !resolution && !length && !percent) continue;

        Ostrel::Quantity value;
        value.FromString(db.GetString(key.c_str(), ""));
        // Text that does not parse stays as it is, and so does a value that already carries a
        // unit.
        if (!value.IsValid() || !value.GetUnits().IsNone()) continue;
        // The first matching set decides. A quantity found in none of them gets no unit but is
        // still rewritten in its exact form.
        if (resolution) value.SetUnits(Ostrel::UnitPair(Ostrel::Unit_Pixel, resolutionLength));
        else if (length) value.SetUnits(lengthUnits);
        else if (percent) value.SetUnits(Ostrel::UnitPair(Ostrel::Unit_Percent, Ostrel::Unit_None));
        db.SetString(key.c_str(), value.ToExactString(true));
    }
}

std::string AsIsForProcessAndSpot(const std::string& handling) {
    std::string joined;
    std::size_t start = 0;
    while (start <= handling.size()) {
        // Without a further bar the end of the text bounds the last part. "Process||Spot|None"
        // gives "as-is|as-is|None": empty parts go, duplicates stay.
        const std::size_t bar = std::min(handling.find('|', start), handling.size());
        std::string part = handling.substr(start, bar - start);
        if (!part.empty()) {
            if (part == "Process" || part == "Spot") part = "as-is";
            if (!joined.empty()) joined += '|';
            joined += part;
        }
        start = bar + 1;
    }
    return joined;
}

// Job settings of older versions kept the channel options under other keys.
void MoveChannelOptions(QBXOptsDb& db) {
    struct Move {
        const char* from;
        const char* to;
        bool lowerCase;
    };
    static const Move kMoves[] = {
        {"input_channel_names", "chanInChannelName", false},
        {"color", "rasterColorSpace", true},
    };
    for (const Move& move : kMoves) {
        if (!db.Exists(move.from)) continue;
        // Held in a string of its own, so the text outlives the option removed next.
        std::string value = db.GetString(move.from, "");
        db.Remove(move.from);
        if (move.lowerCase)
            std::transform(value.begin(), value.end(), value.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        db.SetString(move.to, value);
    }
    // Runs even when the old key is absent; chanHandling then becomes empty.
    const std::string handling = AsIsForProcessAndSpot(db.GetString("output_channel_processing", ""));
    db.Remove("output_channel_processing");
    db.SetString("chanHandling", handling);
}

}  // namespace

void QBXOptsDb::UpdateSettings() {
    // Settings without a version count as version 0 and are therefore updated.
    if (!m_db || !m_valid || GetLong("SettingsVersion", 0L) >= kSettingsVersion) return;
    AddMissingUnits(*this);
    if (Exists("printing_filetype") && Exists("input_channel_names")) MoveChannelOptions(*this);
    SetLong("SettingsVersion", kSettingsVersion);
}
