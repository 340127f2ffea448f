/*
 * Sets Little CMS's global error action to ignore on construction, to show on destruction.
 */
#include "core/icc/CMSErrorHandler.h"

#include "platform/lcms1/lcms1.h"

namespace LCMSLib {

CMSErrorHandler::CMSErrorHandler() { lcms1::cmsErrorAction(lcms1::LCMS_ERROR_IGNORE); }

CMSErrorHandler::~CMSErrorHandler() { lcms1::cmsErrorAction(lcms1::LCMS_ERROR_SHOW); }

}  // namespace LCMSLib
