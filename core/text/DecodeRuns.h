// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace quorvit::text::detail {

// Runs of a UTF-8 or UTF-16 source that hold only ASCII (without U+001A) and
// the Cyrillic letters Windows-1251 holds (U+0400 to U+047F), the bulk of a
// Russian text, decoded a block at a time with the processor's vector
// instructions (SSSE3 or AVX2, as the processor running the program has
// them). Everything else is left to SourceDecoder's own loops, which decide
// what is valid.

enum class FastRuns {
    None, // the decoder's own loops only
    Ssse3,
    Avx2,
};

// What decodes the runs: the best this processor has, unless lowered.
FastRuns fastRuns();
// Lowers it, for tests of every way on one machine; never above what the
// processor has. Not for use while a decoder runs.
void limitFastRuns(FastRuns most);

// Decodes whole blocks from u on while every one is such a run, and stops at
// the first that is not or where too few bytes are left; u and q are moved
// on. Returns how far the caller should decode its own way before trying
// again: to the end of the block refused, or end. u never stops inside a
// character. The output is never longer than the bytes taken, though a
// block may overwrite what lies within its own length past q.
const unsigned char *utf8Runs(const unsigned char *&u, const unsigned char *end, char *&q);
const unsigned char *utf16Runs(bool bigEndian, const unsigned char *&u, const unsigned char *end, char *&q);

} // namespace quorvit::text::detail
