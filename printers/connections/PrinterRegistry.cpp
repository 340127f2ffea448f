// Every connection of the process, by destination type and printer name, made on first demand
// and kept until the process ends.
#include "core/base/ErrStack.h"
#include "printers/connections/VeltoFilePrinter.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printers/connections/VeltoPortPrinter.h"
#include "printers/connections/VeltoUSBPrinter.h"
#include "printers/connections/VeltoWindowsPrinter.h"

#include <strings.h>

#include <map>
#include <shared_mutex>

namespace {

struct Maker {
    const char* type;
    VeltoPrinter* (*make)(const std::string& name);
};

template <class T>
VeltoPrinter* Make(const std::string& name) {
    return new T(name);
}

constexpr Maker kMakers[] = {{"ethernet", Make<VeltoIPPrinter>},
                             {"port", Make<VeltoPortPrinter>},
                             {"file", Make<VeltoFilePrinter>},
                             {"USB", Make<VeltoUSBPrinter>},
                             {"Windows printer", Make<VeltoWindowsPrinter>}};

struct Registry {
    std::shared_mutex mutex;
    std::map<std::string, std::map<std::string, VeltoPrinterPtr>> printers;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

VeltoPrinterPtr GetPrinter(ErrStack* errs, const std::string& type, const std::string& name) {
    Registry& registry = TheRegistry();
    {
        std::shared_lock<std::shared_mutex> lock(registry.mutex);
        auto byType = registry.printers.find(type);
        if (byType != registry.printers.end()) {
            auto byName = byType->second.find(name);
            if (byName != byType->second.end()) return byName->second;
        }
    }
    const Maker* maker = nullptr;
    for (const Maker& m : kMakers)
        if (strcasecmp(m.type, type.c_str()) == 0) maker = &m;
    if (!maker) {
        if (errs) errs->Push(-1, "Bad destination type");
        return {};
    }
    std::unique_lock<std::shared_mutex> lock(registry.mutex);
    VeltoPrinterPtr& printer = registry.printers[type][name];
    // The connection reports to whoever attaches to it, not to the error stack of its first
    // caller, which may end long before the connection does.
    if (!printer) printer.reset(maker->make(name));
    return printer;
}

void RegisterPrinter(const std::string& type, const std::string& name, VeltoPrinterPtr printer) {
    Registry& registry = TheRegistry();
    std::unique_lock<std::shared_mutex> lock(registry.mutex);
    if (printer) registry.printers[type][name] = std::move(printer);
    else if (auto byType = registry.printers.find(type); byType != registry.printers.end()) byType->second.erase(name);
}
