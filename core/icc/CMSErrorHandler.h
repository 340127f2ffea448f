#pragma once

namespace LCMSLib {

// Silences Little CMS's error reports for its lifetime, so that reading a bad profile shows no
// message. At its end reports are shown again, whatever was in force before; the setting is
// process-wide.
class CMSErrorHandler {
  public:
    CMSErrorHandler();
    virtual ~CMSErrorHandler();
    CMSErrorHandler(const CMSErrorHandler&) = delete;
    CMSErrorHandler& operator=(const CMSErrorHandler&) = delete;
};

}  // namespace LCMSLib
