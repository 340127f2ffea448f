#pragma once
// Message numbers that travel down the device chain through the `user` slot.

enum kit_message {
    // Kit messages.
    KIT_MSG_RELEASE = 1,           // release what a filter holds back
    KIT_MSG_END_PAGE = 2,
    KIT_MSG_END_JOB = 7,
    KIT_MSG_RASTER_DONE = 0x10104,
    KIT_MSG_PAGE_DEVICE = 0x10503, // reply's first word: the page device's private record
    KIT_MSG_RASTER_FORMAT = 0x10504,

    // Library messages.
    KIT_MSG_COMMENT = 0x20006,            // data: the comment text, length: its length
    KIT_MSG_LOWRES_THRESHOLD = 0x20007,   // data: a float
    KIT_MSG_PRESCALE_ON = 0x20100,
    KIT_MSG_PRESCALE_OFF = 0x20101,
    KIT_MSG_SPLIT_CT = 0x20201,
    KIT_MSG_SPLIT_LW = 0x20202,
    KIT_MSG_SPLIT_ON = 0x20203,
    KIT_MSG_SPLIT_OFF = 0x20204,
    KIT_MSG_COLOUR_FIRST = 0x20300,
    KIT_MSG_COLOUR_LAST = 0x203FF,
};
