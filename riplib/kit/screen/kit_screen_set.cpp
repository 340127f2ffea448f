#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/screen/kit_screen.h"

// The screens of a page by colorant. The job's screens come from sethalftone and
// its kin (captured while screens are not locked); what the job left unset takes
// the program's default screening text.

namespace {

struct ScreenDeleter {
    void operator()(kit_screen* screen) const { kit_screen_free(screen); }
};

// A screen as the job set it, holding its own texts and samples.
struct StoredSpec {
    double frequency = 0, angle = 0;
    std::string spot;
    std::vector<double> samples;
    int sample_size = 0;
    std::unique_ptr<kit_screen, ScreenDeleter> built;

    kit_screen_spec view() const {
        return {frequency, angle, spot.empty() ? nullptr : spot.c_str(), samples.empty() ? nullptr : samples.data(),
                sample_size};
    }
};

struct DefaultScreen {
    const char* colorant;
    double angle;
};

// "(Cyan) 50lpi 108 Ellipse;(Magenta) 50lpi 162 Ellipse;(Yellow) 50lpi 90 Ellipse;
// (Black) 50lpi 45 Ellipse;(*) 50lpi 45 Ellipse", with Red, Green and Blue on the
// screens of their complements.
constexpr DefaultScreen kDefaultScreens[] = {
    {"Cyan", 108}, {"Magenta", 162}, {"Yellow", 90}, {"Black", 45},
    {"Red", 108},  {"Green", 162},   {"Blue", 90},   {"Default", 45},
};
constexpr double kDefaultFrequency = 50;
constexpr const char* kDefaultSpot = "Ellipse";

}  // namespace

struct kit_screen_set {
    double xres, yres;
    std::map<std::string, StoredSpec> specs;     // the job's
    std::map<std::string, StoredSpec> defaults;  // the program's, as used
};

kit_screen_set* kit_screen_set_new(double xres, double yres) {
    return new (std::nothrow) kit_screen_set{xres, yres, {}, {}};
}

void kit_screen_set_free(kit_screen_set* set) { delete set; }

void kit_screen_set_resolution(kit_screen_set* set, double xres, double yres) {
    if (set == nullptr || (set->xres == xres && set->yres == yres)) return;
    set->xres = xres;
    set->yres = yres;
    for (auto* specs : {&set->specs, &set->defaults}) {
        for (auto& entry : *specs) entry.second.built.reset();
    }
}

int kit_screen_set_add(kit_screen_set* set, const char* colorant, const kit_screen_spec* spec) {
    if (colorant == nullptr || spec == nullptr) return KIT_E_typecheck;
    try {
        StoredSpec stored;
        stored.frequency = spec->frequency;
        stored.angle = spec->angle;
        if (spec->spot != nullptr) stored.spot = spec->spot;
        if (spec->samples != nullptr && spec->sample_size > 0) {
            stored.samples.assign(spec->samples, spec->samples + size_t(spec->sample_size) * size_t(spec->sample_size));
            stored.sample_size = spec->sample_size;
        }
        set->specs[colorant] = std::move(stored);
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    return 0;
}

kit_screen* kit_screen_set_find(kit_screen_set* set, const char* colorant, int* error) {
    *error = 0;
    try {
        const std::string name = colorant != nullptr ? colorant : "";
        StoredSpec* spec = nullptr;
        for (const std::string& key : {name, std::string("Default")}) {
            auto found = set->specs.find(key);
            if (found != set->specs.end()) {
                spec = &found->second;
                break;
            }
        }
        if (spec == nullptr) {
            const DefaultScreen* screen = &kDefaultScreens[std::size(kDefaultScreens) - 1];
            for (const DefaultScreen& entry : kDefaultScreens) {
                if (name == entry.colorant) screen = &entry;
            }
            spec = &set->defaults[screen->colorant];
            spec->frequency = kDefaultFrequency;
            spec->angle = screen->angle;
            spec->spot = kDefaultSpot;
        }
        if (!spec->built) {
            const kit_screen_spec view = spec->view();
            spec->built.reset(kit_screen_new(&view, set->xres, set->yres, error));
        }
        return spec->built.get();
    } catch (const std::bad_alloc&) {
        *error = KIT_E_VMerror;
        return nullptr;
    }
}
