/* The raster rescaler: resamples a raster of integer samples to another size
 * with a separable filter, streaming row by row, in 14-bit fixed point.
 *
 * The viewer uses it to turn 1-bit ink planes into 8-bit coverage at the
 * viewing zoom; kelv3nt compiles in its own copy of these sources and uses the
 * "box" filter to reduce contone rasters. Plain C interface, no dependencies
 * beyond the C and C++ runtimes; problems are reported as texts on stderr.
 */
#ifndef TESS_VIEWER_RESCALER_SCALE_H
#define TESS_VIEWER_RESCALER_SCALE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Input modes of scale_create. */
enum { SCALE_INPUT_PACKED = 0, SCALE_INPUT_RUNLENGTH = 1 };

/* A filter: its kernel, the half-width of its window in output samples and
 * whether the kernel is fitted to each window (the argument multiplier then
 * changes while contributors are built, so every scaler keeps its own copy). */
typedef struct scale_filter {
    double (*kernel)(double x);
    char* name;
    float support;
    int fitted;
    float multiplier;
} scale_filter;

typedef struct scaler scaler;

/* A new filter record for one of the names of the filter table ("box",
 * "ptbox", "triangle", "LWbox", "point", "bicubic", "blackman",
 * "blackmanbessel", "blackmansinc", "catrom", "cubic", "gaussian", "hamming",
 * "hanning", "hermite", "lanczos", "mitchell", "quadratic"), or null. */
scale_filter* scale_get_filter(const char* name);
void scale_filter_free(scale_filter* filter);

/* A scaler for one image and geometry, or null (unknown filter, sizes and
 * scales from which no scale follows, a centre outside the input, samples
 * wider than 16 bits, or no memory).
 *
 * Sizes are in samples; an output size of 0 is derived from the scale, a
 * scale of 0 from the sizes. For packed input sample_step_bits is the distance
 * between neighbouring samples of one plane and input_row_bits the distance
 * between rows. For run-length input bits_per_sample covers the values of all
 * planes of a run together, sample_step_bits is the size of a run's value part
 * (plane j's value is its byte j) and run_count_bits the size of the
 * big-endian run count before it. output_step_bits is the distance between
 * neighbouring output pixels of one plane. */
scaler* scale_create(int x_origin, int y_origin, int bits_per_sample, int sample_step_bits, int input_row_bits,
                     int run_count_bits, int input_mode, int input_height, int input_width, int output_height,
                     int output_width, float x_scale, float y_scale, const char* filter_name, int reserved,
                     int first_output_row, int output_bits_per_sample, int output_step_bits, int output_row_bits,
                     int planes);

/* Feeds row_count input rows from first_row on (rows come in order; row 0
 * starts the image over) and writes every output row they complete.
 *
 * With one plane, input_bits is the bit offset of the first sample in each
 * input row and output_bits the bit offset of the value in each output pixel;
 * with several planes, plane j starts j * input_bits bits after each row start
 * and its value lies j * output_bits bits into each output pixel (run-length
 * rows carry all planes in their runs and ignore input_bits). Rows are written
 * from *output on, one output row length apart; when *output is null the
 * scaler stores a buffer of its own there and keeps ownership of it.
 * Returns 1, or 0 on failure (rows already written stay valid). */
int scale_rows(scaler* s, const unsigned char* input, int input_bits, int first_row, int row_count,
               unsigned char** output, int output_bits, int* first_output, int* output_count);

/* After the last input row: writes the output row still in progress (one whose
 * input stopped short of its window), if any, and ends the image. */
int scale_flush(scaler* s, unsigned char** output, int output_bits, int* first_output, int* output_count);

void scale_free(scaler* s);

/* The most output rows one input row can complete: a caller that hands in one
 * row at a time needs room for ceil(this) + 1 output rows. */
float scale_output_rows_per_input_row(const scaler* s);
/* The input height, also when it was derived from the output size. */
int scale_input_height(const scaler* s);
int scale_output_height(const scaler* s);
int scale_output_width(const scaler* s);

#ifdef __cplusplus
}
#endif

#endif
