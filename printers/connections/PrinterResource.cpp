/*
 * Settles at construction whether the printer can be queried, reading m_type because the parameter
 * has been moved from by then.
 */
#include "printers/connections/PrinterResource.h"

#include <strings.h>

PrinterResource::PrinterResource(std::string type, std::string name)
    : m_type(std::move(type)),
      m_name(std::move(name)),
      m_canQuery(strcasecmp(m_type.c_str(), "USB") == 0 || strcasecmp(m_type.c_str(), "Ethernet") == 0) {}
