// The baseline JFIF file: markers, table segments, frame and scan headers, and the scan itself.
#pragma once
#include "win/types.h"

struct JpegEncodeParams;
struct JpegStream;

namespace jpeg {

// Encodes the checked parameters from the input stream into the output stream (a memory stream or
// a counting sink). Returns the size of the file, or 0 after a failure whose stage and stream bits
// are then in *error.
ULONGLONG Encode(const JpegEncodeParams& params, JpegStream* input, JpegStream* output, WORD* error);

}  // namespace jpeg
