#pragma once
#include <cstdint>

// Message numbers that travel down the device chain through the `user` slot.

enum kit_message {
    // Kit messages.
    KIT_MSG_RELEASE = 1,  // release what a filter holds back
    KIT_MSG_END_PAGE = 2,
    KIT_MSG_END_JOB = 7,
    KIT_MSG_RASTER_DONE = 0x10104,
    KIT_MSG_CLIP = 0x10502,         // data: kit_clip_reply
    KIT_MSG_PAGE_DEVICE = 0x10503,  // data: kit_page_device_reply (its first word alone will do)
    KIT_MSG_RASTER_FORMAT = 0x10504,
    // An 8-bit contone band beside each 1-bit plane of the page (data: the two
    // bytes 1, 2, the 1-bit band and the contone band), asked for by the output
    // device before its band loop; it holds for that page.
    KIT_MSG_CONTONE_BANDS = 0x10505,
    // data: a uint16_t, 2 while a playback filter passes an image's rows on in
    // contone mode, 1 after them. In contone mode the image is painted into the
    // contone band when its last row arrives, and the filter screens the image's
    // area (its clip within the band and its outline) into the 1-bit band
    // itself before the image's end reaches the painter: those bits are what
    // the plate keeps there, unless later objects paint over them.
    KIT_MSG_CONTONE_MODE = 0x10506,
    // Colour management: a profile embedded in the input (data: kit_icc_profile),
    // the default source profile (data: its int32 index), the rendering intent
    // (data: the intent's name object).
    KIT_MSG_ICC_PROFILE = 0x10602,
    KIT_MSG_ICC_SOURCE_PROFILE = 0x10603,
    KIT_MSG_ICC_INTENT = 0x10604,
    // The page paints with transparency: a constant alpha below 1, a soft mask
    // or a blend mode other than Normal came into force (no data).
    KIT_MSG_TRANSPARENCY = 0x14001,
    // A transparency group or soft mask begins or ends (data: kit_group, length: its size).
    KIT_MSG_GROUP = 0x14002,

    // Library messages.
    KIT_MSG_COMMENT = 0x20006,           // data: the comment text, length: its length
    KIT_MSG_LOWRES_THRESHOLD = 0x20007,  // data: a float
    KIT_MSG_PRESCALE_ON = 0x20100,
    KIT_MSG_PRESCALE_OFF = 0x20101,
    KIT_MSG_SPLIT_CT = 0x20201,
    KIT_MSG_SPLIT_LW = 0x20202,
    KIT_MSG_SPLIT_ON = 0x20203,
    KIT_MSG_SPLIT_OFF = 0x20204,
    // The text-extraction device shares the numbers of the dual-resolution split.
    KIT_MSG_TEXT_FILE = 0x20201,       // data: the file name text
    KIT_MSG_TEXT_FLAGS = 0x20202,      // data: the flag word itself, length 0
    KIT_MSG_TEXT_GET_FLAGS = 0x20203,  // data: an int32 that receives the flag word, length 4
    KIT_MSG_TEXT_ROOT = 0x20204,       // data: the root element name text
    KIT_MSG_COLOUR_FIRST = 0x20300,
    KIT_MSG_COLOUR_LAST = 0x203FF,
};

// A profile embedded in the input, offered to the chain: a colour-management
// device registers it and sets `result` to its index (it stays -1 unanswered).
// The data is the kit's for the duration of the message.
struct kit_icc_profile {
    const uint8_t* data;
    int32_t length;
    int32_t kind;    // colour-space kind of the profile's data: 1 Gray, 3 RGB, 4 CMYK
    int32_t result;  // profile index, -1 when none
    // 1: the profile is the document's output intent, the default source
    // profile from now on (a device that registers it makes it so, as message
    // 0x10603 would with its index); 0: a profile embedded in a space.
    int32_t source;
};
