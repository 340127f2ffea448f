#pragma once
#include <cstddef>

#include "riplib/kit/api/kit_interpreter.h"

// The hooks the kit calls, and the kit configuration that carries them.

void kelv_out_hook(const char* text, int length);
void kelv_err_hook(const char* text, int length);
int kelv_status_hook(int code);
void kelv_poll100_hook();
void kelv_poll10_hook();
void kelv_panic_hook(const char* text);
void kelv_memsize_hook(size_t* main, size_t* band, size_t* third, size_t* fourth);
const char* kelv_initfile_hook();
int kelv_ctx_out_hook(void* context, const char* text, int length);
void kelv_ctx_status_hook(void* context, int code);
void kelv_ctx_end_hook(void* context);
void kelv_null_hook();

// The progress callback of the host; 0 when none is set.
int kelv_progress(const char* name, int page, int percent);
// The base name of output files when the job gives none.
const char* kelv_default_output_name();

// "OSTREL_RIP_DEBUG" greater than 0: the page and band devices print their option string.
bool kelv_rip_debug();

// Interpreter memory in 4096-byte pages from the environment, with its default and floor.
size_t kelv_env_pages(const char* variable, size_t default_pages, size_t minimum_pages);

// What the kit reads: product string, roots, device table and hooks.
extern kit_config kelv_kit_config;
