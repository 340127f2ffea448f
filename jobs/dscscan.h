/* dscscan: reads a PostScript, EPS or PDF file from its start without interpreting it and
 * collects its document-structure comments into an option database. Each stored value is
 * "<offset:page>" followed by the comment's text, so readers know where it stood; a comment
 * that occurs several times keeps every value, in file order. */
#pragma once
#include <stdio.h>

#include "core/options/qbxopt.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DscScanner {
    QBXopt_db* store; /* keyword -> list of tagged values; replaced by every scan */
    int store_dsc;    /* "%%" comments are stored */
    int store_other;  /* other "%Keyword" comments are stored */

    long offset;         /* current byte offset from the start of the scan */
    long comment_offset; /* offset of the keyword being read */
    long header_start;   /* where a "%PDF" line must stand to give a version */
    int page;            /* page number in force: the ordinal of the last "%%Page:" */

    /* Kept across scans with the same scanner. */
    double ps_level;    /* PostScript language level, 0 when not seen */
    double eps_version; /* EPSF version, 0 when not seen */
    double pdf_version; /* PDF version, 0 when not seen */
    long ps_end;        /* end of the PostScript section of a binary EPS file, -1 when unknown */

    /* The block being skipped. */
    const char* skip_marker; /* "%%EndBinary", "%%EndData", "%%EndPreview" or NULL */
    long skip_count;         /* lines to skip when there is no marker */
    int skip_return;         /* start state to return to */

    int return_state; /* start state after a comment */
    int header_only;  /* the scan ends at "%%EndComments" */
} DscScanner;

/* The longest single token the lexer accepts. */
#define DSCSCAN_TOKEN_MAX 8191

DscScanner* dscscan_create(void);
void dscscan_free(DscScanner* scanner);

/* 1 without scanner or path; 0 without scanning when the file cannot be opened; else the
 * result of dscscan_scan_stream. */
int dscscan_scan_file(DscScanner* scanner, const char* path, int header_only);
/* Scans from the stream's current position: 0 when the scan ends normally, non-zero when it
 * fails (its message is on the standard error stream). */
int dscscan_scan_stream(DscScanner* scanner, FILE* file, int header_only);

int dscscan_ps_version(const DscScanner* scanner, double* level);
int dscscan_eps_version(const DscScanner* scanner, double* version);
int dscscan_pdf_version(const DscScanner* scanner, double* version);
int dscscan_bounding_box(const DscScanner* scanner, double* x1, double* y1, double* x2, double* y2);

#ifdef __cplusplus
}
#endif
