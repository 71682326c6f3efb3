// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/DecodeRuns.h"

#include "text/Cp1251.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define QUORVIT_FAST_RUNS 1
#include <immintrin.h>
#endif

namespace quorvit::text::detail {

namespace {

#ifdef QUORVIT_FAST_RUNS

// The letters U+0400 to U+047F, by their offset from U+0400 (0 to 127), in
// eight groups of sixteen. Where a group maps onto consecutive Windows-1251
// bytes one addition decodes it; a group that does not is looked up whole.
// All of it is made from the code page's table, so that it cannot differ
// from fromUnicode.
constexpr char32_t kFirst = 0x400;
constexpr std::size_t kGroups = 8;

using Vector16 = std::array<std::uint8_t, 16>;

struct RunTables {
    bool usable = false;
    alignas(16) Vector16 delta{};                      // by group: what an offset adds to become its byte
    alignas(16) Vector16 affine{};                     // by group: 0xFF where the addition holds
    std::size_t lookedUp = 0;                          // groups in group and table
    alignas(16) std::array<Vector16, kGroups> group{}; // the group's number in every byte
    alignas(16) std::array<Vector16, kGroups> table{}; // its bytes, 0 for none
    // For a mask of bytes to keep out of eight: where each kept byte comes
    // from, in the first eight bytes of sixteen and in the second.
    alignas(8) std::array<std::uint64_t, 256> pack{};
    alignas(8) std::array<std::uint64_t, 256> packHigh{};
};

std::uint8_t windows1251(char32_t codePoint)
{
    const auto byte = fromUnicode(codePoint);
    // 0 is no byte; 0x1A ends the text and takes the slow way.
    return byte && *byte != 0x1A ? *byte : 0;
}

const RunTables &runTables()
{
    static const RunTables tables = [] {
        RunTables t;
        // ASCII passes as it is; a code page that moved it would need more.
        for (char32_t cp = 0; cp < 0x80; ++cp)
            if (cp != 0 && cp != 0x1A && windows1251(cp) != cp)
                return t;
        for (std::size_t g = 0; g < kGroups; ++g) {
            Vector16 bytes{};
            bool none = true;
            bool consecutive = true;
            for (std::size_t i = 0; i < 16; ++i) {
                const std::size_t offset = g * 16 + i;
                bytes[i] = windows1251(kFirst + static_cast<char32_t>(offset));
                none = none && bytes[i] == 0;
                consecutive = consecutive && bytes[i] != 0 && bytes[i] - bytes[0] == static_cast<int>(i);
            }
            if (none)
                continue; // neither added nor looked up: 0, refused
            if (consecutive) {
                t.delta[g] = static_cast<std::uint8_t>(bytes[0] - g * 16);
                t.affine[g] = 0xFF;
                continue;
            }
            t.group[t.lookedUp].fill(static_cast<std::uint8_t>(g));
            t.table[t.lookedUp] = bytes;
            ++t.lookedUp;
        }
        for (unsigned mask = 0; mask < 256; ++mask) {
            std::array<std::uint8_t, 8> low{};
            std::array<std::uint8_t, 8> high{};
            std::size_t k = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if (mask >> bit & 1) {
                    low[k] = static_cast<std::uint8_t>(bit);
                    high[k] = static_cast<std::uint8_t>(bit + 8);
                    ++k;
                }
            }
            std::memcpy(&t.pack[mask], low.data(), 8);
            std::memcpy(&t.packHigh[mask], high.data(), 8);
        }
        t.usable = true;
        return t;
    }();
    return tables;
}

FastRuns processorHas()
{
    if (!runTables().usable)
        return FastRuns::None;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return FastRuns::Avx2;
    if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"))
        return FastRuns::Ssse3;
    return FastRuns::None;
}

#define QUORVIT_SSSE3 __attribute__((target("ssse3,popcnt")))
#define QUORVIT_AVX2 __attribute__((target("avx2,popcnt")))

QUORVIT_SSSE3 inline __m128i load16(const Vector16 &bytes)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(bytes.data()));
}

QUORVIT_SSSE3 inline __m128i bytes16(int byte)
{
    return _mm_set1_epi8(static_cast<char>(byte));
}

// The Windows-1251 byte of each offset from U+0400 (below 128), 0 for none.
QUORVIT_SSSE3 inline __m128i cyrillic(const RunTables &t, __m128i offsets)
{
    const __m128i groups = _mm_and_si128(_mm_srli_epi16(offsets, 4), bytes16(0x07));
    const __m128i delta = _mm_shuffle_epi8(load16(t.delta), groups);
    const __m128i affine = _mm_shuffle_epi8(load16(t.affine), groups);
    __m128i bytes = _mm_and_si128(_mm_add_epi8(offsets, delta), affine);
    for (std::size_t k = 0; k < t.lookedUp; ++k) {
        // An offset below 128 looks up by its low four bits.
        const __m128i found = _mm_shuffle_epi8(load16(t.table[k]), offsets);
        bytes = _mm_or_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(groups, load16(t.group[k])), found));
    }
    return bytes;
}

QUORVIT_AVX2 inline __m256i load32(const Vector16 &bytes)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(bytes.data())));
}

QUORVIT_AVX2 inline __m256i bytes32(int byte)
{
    return _mm256_set1_epi8(static_cast<char>(byte));
}

QUORVIT_AVX2 inline __m256i cyrillic(const RunTables &t, __m256i offsets)
{
    const __m256i groups = _mm256_and_si256(_mm256_srli_epi16(offsets, 4), bytes32(0x07));
    const __m256i delta = _mm256_shuffle_epi8(load32(t.delta), groups);
    const __m256i affine = _mm256_shuffle_epi8(load32(t.affine), groups);
    __m256i bytes = _mm256_and_si256(_mm256_add_epi8(offsets, delta), affine);
    for (std::size_t k = 0; k < t.lookedUp; ++k) {
        const __m256i found = _mm256_shuffle_epi8(load32(t.table[k]), offsets);
        bytes = _mm256_or_si256(bytes, _mm256_and_si256(_mm256_cmpeq_epi8(groups, load32(t.group[k])), found));
    }
    return bytes;
}

// UTF-8: D0 and D1 lead U+0400 to U+047F; each must be followed by one
// continuation byte and each continuation byte follow one of them. A letter
// may start in the last byte of a block: its lead stays unwritten until the
// next block brings its second byte, and is decoded again if that block is
// refused.

QUORVIT_SSSE3 const unsigned char *utf8Ssse3(const RunTables &t, const unsigned char *&from, const unsigned char *end,
                                             char *&to)
{
    constexpr std::ptrdiff_t kBlock = 16;
    // Locals, so that the stores through q cannot be taken to change them.
    const unsigned char *u = from;
    char *q = to;
    __m128i last = _mm_setzero_si128();
    unsigned pending = 0;
    while (end - u >= kBlock) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
        const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bytes16(0x1A))));
        if ((high | pending) == 0) {
            if (ends != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(q), v);
            u += kBlock;
            q += kBlock;
            continue;
        }
        const __m128i trailBytes = _mm_cmpeq_epi8(_mm_and_si128(v, bytes16(0xC0)), bytes16(0x80));
        const auto leads =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, bytes16(0xFE)), bytes16(0xD0))));
        const auto trails = static_cast<unsigned>(_mm_movemask_epi8(trailBytes));
        if (((~high & ~ends) | leads | trails) != ~0u || trails != (((leads << 1) | pending) & 0xFFFF))
            break;
        // Each continuation byte with the lead before it: its offset from U+0400.
        const __m128i before = _mm_alignr_epi8(v, last, 15);
        const __m128i offsets =
            _mm_or_si128(_mm_and_si128(v, bytes16(0x3F)), _mm_slli_epi16(_mm_and_si128(before, bytes16(0x01)), 6));
        const __m128i letters = cyrillic(t, offsets);
        if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(letters, _mm_setzero_si128()))) & trails) != 0)
            break;
        const __m128i bytes = _mm_or_si128(_mm_and_si128(trailBytes, letters), _mm_andnot_si128(trailBytes, v));
        // Every byte but the leads, in order.
        const unsigned keep = ~leads;
        const unsigned first = keep & 0xFF;
        const unsigned second = keep >> 8 & 0xFF;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(q),
                         _mm_shuffle_epi8(bytes, _mm_cvtsi64_si128(static_cast<long long>(t.pack[first]))));
        q += _mm_popcnt_u32(first);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(q),
                         _mm_shuffle_epi8(bytes, _mm_cvtsi64_si128(static_cast<long long>(t.packHigh[second]))));
        q += _mm_popcnt_u32(second);
        u += kBlock;
        last = v;
        pending = leads >> 15;
    }
    const unsigned char *slowUntil = end - u >= kBlock ? u + kBlock : end;
    from = u - pending;
    to = q;
    return slowUntil;
}

QUORVIT_AVX2 const unsigned char *utf8Avx2(const RunTables &t, const unsigned char *&from, const unsigned char *end,
                                           char *&to)
{
    constexpr std::ptrdiff_t kBlock = 32;
    const unsigned char *u = from;
    char *q = to;
    __m256i last = _mm256_setzero_si256();
    std::uint32_t pending = 0;
    while (end - u >= kBlock) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(u));
        const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
        const auto ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, bytes32(0x1A))));
        if ((high | pending) == 0) {
            if (ends != 0)
                break;
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(q), v);
            u += kBlock;
            q += kBlock;
            continue;
        }
        const __m256i trailBytes = _mm256_cmpeq_epi8(_mm256_and_si256(v, bytes32(0xC0)), bytes32(0x80));
        const auto leads = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_and_si256(v, bytes32(0xFE)), bytes32(0xD0))));
        const auto trails = static_cast<std::uint32_t>(_mm256_movemask_epi8(trailBytes));
        if (((~high & ~ends) | leads | trails) != ~std::uint32_t{0} || trails != ((leads << 1) | pending))
            break;
        // The byte before each: the last of the block before for the first.
        const __m256i before = _mm256_alignr_epi8(v, _mm256_permute2x128_si256(last, v, 0x21), 15);
        const __m256i offsets = _mm256_or_si256(_mm256_and_si256(v, bytes32(0x3F)),
                                                _mm256_slli_epi16(_mm256_and_si256(before, bytes32(0x01)), 6));
        const __m256i letters = cyrillic(t, offsets);
        if ((static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(letters, _mm256_setzero_si256()))) &
             trails) != 0)
            break;
        const __m256i bytes = _mm256_blendv_epi8(v, letters, trailBytes);
        // Every byte but the leads, in order, eight at a time.
        const std::uint32_t keep = ~leads;
        const unsigned k0 = keep & 0xFF;
        const unsigned k1 = keep >> 8 & 0xFF;
        const unsigned k2 = keep >> 16 & 0xFF;
        const unsigned k3 = keep >> 24;
        const __m256i order =
            _mm256_set_epi64x(static_cast<long long>(t.packHigh[k3]), static_cast<long long>(t.pack[k2]),
                              static_cast<long long>(t.packHigh[k1]), static_cast<long long>(t.pack[k0]));
        const __m256i packed = _mm256_shuffle_epi8(bytes, order);
        const __m128i low = _mm256_castsi256_si128(packed);
        const __m128i high16 = _mm256_extracti128_si256(packed, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(q), low);
        q += _mm_popcnt_u32(k0);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(q), _mm_unpackhi_epi64(low, low));
        q += _mm_popcnt_u32(k1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(q), high16);
        q += _mm_popcnt_u32(k2);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(q), _mm_unpackhi_epi64(high16, high16));
        q += _mm_popcnt_u32(k3);
        u += kBlock;
        last = v;
        pending = leads >> 31;
    }
    const unsigned char *slowUntil = end - u >= kBlock ? u + kBlock : end;
    from = u - pending;
    to = q;
    return slowUntil;
}

// UTF-16: above its low seven bits a unit is 0 for ASCII and 8 for U+0400
// to U+047F; the low seven bits are then the ASCII byte or the letter's
// offset from U+0400.

QUORVIT_SSSE3 inline __m128i units16(const unsigned char *at, bool bigEndian)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    return bigEndian ? _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)) : v;
}

// 0xFFFF for each unit that is ASCII but U+001A, or a letter.
QUORVIT_SSSE3 inline __m128i asciiUnits(__m128i units)
{
    return _mm_andnot_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(0x1A)),
                            _mm_cmpeq_epi16(_mm_srli_epi16(units, 7), _mm_setzero_si128()));
}

QUORVIT_SSSE3 inline __m128i letterUnits(__m128i units)
{
    return _mm_cmpeq_epi16(_mm_srli_epi16(units, 7), _mm_set1_epi16(8));
}

QUORVIT_SSSE3 const unsigned char *utf16Ssse3(const RunTables &t, bool bigEndian, const unsigned char *&from,
                                              const unsigned char *end, char *&to)
{
    constexpr std::ptrdiff_t kBlock = 32;
    const unsigned char *u = from;
    char *q = to;
    while (end - u >= kBlock) {
        const __m128i first = units16(u, bigEndian);
        const __m128i second = units16(u + 16, bigEndian);
        const __m128i ascii = _mm_packs_epi16(asciiUnits(first), asciiUnits(second));
        const __m128i letter = _mm_packs_epi16(letterUnits(first), letterUnits(second));
        if (_mm_movemask_epi8(_mm_or_si128(ascii, letter)) != 0xFFFF)
            break;
        const __m128i low =
            _mm_packus_epi16(_mm_and_si128(first, _mm_set1_epi16(0x7F)), _mm_and_si128(second, _mm_set1_epi16(0x7F)));
        const __m128i letters = cyrillic(t, low);
        if (_mm_movemask_epi8(_mm_and_si128(letter, _mm_cmpeq_epi8(letters, _mm_setzero_si128()))) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q),
                         _mm_or_si128(_mm_and_si128(letter, letters), _mm_andnot_si128(letter, low)));
        u += kBlock;
        q += kBlock / 2;
    }
    from = u;
    to = q;
    return end - u >= kBlock ? u + kBlock : end;
}

QUORVIT_AVX2 inline __m256i units32(const unsigned char *at, bool bigEndian)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    return bigEndian ? _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8)) : v;
}

QUORVIT_AVX2 inline __m256i asciiUnits(__m256i units)
{
    return _mm256_andnot_si256(_mm256_cmpeq_epi16(units, _mm256_set1_epi16(0x1A)),
                               _mm256_cmpeq_epi16(_mm256_srli_epi16(units, 7), _mm256_setzero_si256()));
}

QUORVIT_AVX2 inline __m256i letterUnits(__m256i units)
{
    return _mm256_cmpeq_epi16(_mm256_srli_epi16(units, 7), _mm256_set1_epi16(8));
}

// The packing works within each half of sixteen bytes: this puts the
// halves back in the order of the units.
QUORVIT_AVX2 inline __m256i inOrder(__m256i packed)
{
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

QUORVIT_AVX2 const unsigned char *utf16Avx2(const RunTables &t, bool bigEndian, const unsigned char *&from,
                                            const unsigned char *end, char *&to)
{
    constexpr std::ptrdiff_t kBlock = 64;
    const unsigned char *u = from;
    char *q = to;
    while (end - u >= kBlock) {
        const __m256i first = units32(u, bigEndian);
        const __m256i second = units32(u + 32, bigEndian);
        const __m256i ascii = inOrder(_mm256_packs_epi16(asciiUnits(first), asciiUnits(second)));
        const __m256i letter = inOrder(_mm256_packs_epi16(letterUnits(first), letterUnits(second)));
        if (_mm256_movemask_epi8(_mm256_or_si256(ascii, letter)) != -1)
            break;
        const __m256i low = inOrder(_mm256_packus_epi16(_mm256_and_si256(first, _mm256_set1_epi16(0x7F)),
                                                        _mm256_and_si256(second, _mm256_set1_epi16(0x7F))));
        const __m256i letters = cyrillic(t, low);
        if (_mm256_movemask_epi8(_mm256_and_si256(letter, _mm256_cmpeq_epi8(letters, _mm256_setzero_si256()))) != 0)
            break;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(q), _mm256_blendv_epi8(low, letters, letter));
        u += kBlock;
        q += kBlock / 2;
    }
    from = u;
    to = q;
    return end - u >= kBlock ? u + kBlock : end;
}

#else

FastRuns processorHas()
{
    return FastRuns::None;
}

#endif

std::atomic<FastRuns> &level()
{
    static std::atomic<FastRuns> chosen{processorHas()};
    return chosen;
}

} // namespace

FastRuns fastRuns()
{
    return level().load(std::memory_order_relaxed);
}

void limitFastRuns(FastRuns most)
{
    level().store(std::min(most, processorHas()), std::memory_order_relaxed);
}

const unsigned char *utf8Runs(const unsigned char *&u, const unsigned char *end, char *&q)
{
    switch (fastRuns()) {
#ifdef QUORVIT_FAST_RUNS
    case FastRuns::Avx2: return utf8Avx2(runTables(), u, end, q);
    case FastRuns::Ssse3: return utf8Ssse3(runTables(), u, end, q);
#endif
    default: return end;
    }
}

const unsigned char *utf16Runs(bool bigEndian, const unsigned char *&u, const unsigned char *end, char *&q)
{
    switch (fastRuns()) {
#ifdef QUORVIT_FAST_RUNS
    case FastRuns::Avx2: return utf16Avx2(runTables(), bigEndian, u, end, q);
    case FastRuns::Ssse3: return utf16Ssse3(runTables(), bigEndian, u, end, q);
#endif
    default: return end;
    }
}

} // namespace quorvit::text::detail
