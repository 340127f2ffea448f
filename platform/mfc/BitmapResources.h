// Bitmaps from the program's resources and from files, as LoadBitmap and LoadImage give them.
#pragma once

#include "platform/win32/win32_gdi.h"

#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_LOADFROMFILE 0x00000010u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_SHARED 0x00008000u

// A bitmap resource (BITMAP, else PNG) by number, as a bitmap in the screen's format; null
// with ERROR_RESOURCE_NAME_NOT_FOUND when there is none. The module is ignored: the program
// holds every resource.
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);
// IMAGE_BITMAP from a resource number or, with LR_LOADFROMFILE, from a BMP file; with
// LR_CREATEDIBSECTION the bitmap keeps the file's own format (bits per pixel and colours).
// Width and height 0 keep the natural size; others stretch. Other image types give null.
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
