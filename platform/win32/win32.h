/* The Win32 subset that Tessaline's code calls, implemented on POSIX. */
#ifndef TESS_WIN32_H
#define TESS_WIN32_H

#include "platform/win32/win32_env.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_memory.h"
#include "platform/win32/win32_messagebox.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_module.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_resources.h"
#include "platform/win32/win32_sync.h"
#include "platform/win32/win32_types.h"

#endif
