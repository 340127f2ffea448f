/*
 * Builds a printer resource that can be queried only when its type is USB or Ethernet.
 */
#include "printers/PrinterResource.h"

#include <strings.h>

// m_strType must be declared before m_bCanQuery, whose initialiser reads it.
PrinterResource::PrinterResource(std::string type, std::string name)
    : m_strType(std::move(type)),
      m_strName(std::move(name)),
      m_bCanQuery(strcasecmp(m_strType.c_str(), "USB") == 0 || strcasecmp(m_strType.c_str(), "Ethernet") == 0) {}
