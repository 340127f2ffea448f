#pragma once
#include "jobs/PluginResources.h"

#include <string>

// One configured printer as an exclusive resource: a job holds it while it prints, and a
// connection takes it before it asks the printer for its status.
class PrinterResource : public PluginResources::Resource {
  public:
    PrinterResource(std::string type, std::string name);

    const std::string& GetDestinationType() const { return m_type; }
    const std::string& GetPrinterName() const { return m_name; }
    // The type is "USB" or "Ethernet", ignoring case: a printer whose status can be asked.
    bool CanQuery() const { return m_canQuery; }

  private:
    std::string m_type;
    std::string m_name;
    bool m_canQuery;
};
