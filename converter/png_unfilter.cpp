#include "png_unfilter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#define PNG_UNFILTER_SSE2 1
#endif

namespace pngunfilter {
namespace {

enum : unsigned { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

std::uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return std::uint8_t(a);
    return std::uint8_t(pb <= pc ? b : c);
}

#if PNG_UNFILTER_SSE2

// One pixel of `Bpp` bytes in the low bytes of a register. Wide loads also take the bytes up to
// the next 4 or 8 (only where the row goes on that far); the extra lanes are never stored.
// Exact loads assemble the pixel in a register, since a pixel put together in memory and read
// back whole stalls the load.
template <unsigned Bpp>
constexpr std::size_t kWide = Bpp <= 4 ? 4 : 8;

template <unsigned Bpp>
__m128i LoadWide(const std::uint8_t* p) {
    if constexpr (kWide<Bpp> == 4) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    } else {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    }
}

template <unsigned Bpp>
__m128i LoadExact(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (unsigned k = 0; k < Bpp; ++k)
        v |= std::uint64_t(p[k]) << (8 * k);
    return _mm_cvtsi64_si128(static_cast<long long>(v));
}

template <unsigned Bpp>
__m128i Load(const std::uint8_t* p, bool wide) {
    return wide ? LoadWide<Bpp>(p) : LoadExact<Bpp>(p);
}

// Stores exactly the pixel's bytes, from a general register (a copy through memory would stall).
template <unsigned Bpp>
void Store(std::uint8_t* p, __m128i v) {
    if constexpr (Bpp == 4) {
        const std::int32_t bits = _mm_cvtsi128_si32(v);
        std::memcpy(p, &bits, 4);
    } else if constexpr (Bpp == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    } else if constexpr (Bpp == 3) {
        const auto bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
        const auto low = static_cast<std::uint16_t>(bits);
        std::memcpy(p, &low, 2);
        p[2] = static_cast<std::uint8_t>(bits >> 16);
    } else {
        const auto bits = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
        const auto low = static_cast<std::uint32_t>(bits);
        const auto high = static_cast<std::uint16_t>(bits >> 32);
        std::memcpy(p, &low, 4);
        std::memcpy(p + 4, &high, 2);
    }
}

[[gnu::always_inline]] inline __m128i AbsDiff(__m128i x, __m128i y) {
    return _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
}

[[gnu::always_inline]] inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// x >= y, unsigned bytes.
[[gnu::always_inline]] inline __m128i AtLeast(__m128i x, __m128i y) {
    return _mm_cmpeq_epi8(_mm_max_epu8(x, y), x);
}

// x <= y, unsigned bytes.
[[gnu::always_inline]] inline __m128i AtMost(__m128i x, __m128i y) {
    return _mm_cmpeq_epi8(_mm_min_epu8(x, y), x);
}

// One pixel unfiltered: the stored difference plus the filter's prediction from the pixel on the
// left, the one above and the one above left (all already unfiltered). Always inlined: a call
// per pixel would cost as much as the work.
[[gnu::always_inline]] inline __m128i SubStep(__m128i left, __m128i, __m128i, __m128i stored) {
    return _mm_add_epi8(stored, left);
}

[[gnu::always_inline]] inline __m128i AverageStep(__m128i left, __m128i up, __m128i, __m128i stored) {
    // (left + up) >> 1 without overflow: the rounded-up mean minus the lost low bit.
    const __m128i lowBits = _mm_and_si128(_mm_xor_si128(left, up), _mm_set1_epi8(1));
    return _mm_add_epi8(stored, _mm_sub_epi8(_mm_avg_epu8(left, up), lowBits));
}

// Paeth in byte lanes. With p = left + up - upLeft: |p - left| = |up - upLeft| and
// |p - up| = |left - upLeft|; |p - upLeft| is their sum when up and left lie on the same side of
// upLeft, else their difference. The sum saturates at 255, which keeps its order against the
// other two, and order is all the predictor looks at.
[[gnu::always_inline]] inline __m128i PaethStep(__m128i left, __m128i up, __m128i upLeft, __m128i stored) {
    const __m128i pa = AbsDiff(up, upLeft);
    const __m128i pb = AbsDiff(left, upLeft);
    const __m128i sameSide = _mm_cmpeq_epi8(AtLeast(up, upLeft), AtLeast(left, upLeft));
    const __m128i pc = Select(sameSide, _mm_adds_epu8(pa, pb), AbsDiff(pa, pb));
    const __m128i takeLeft = AtMost(pa, _mm_min_epu8(pb, pc));
    const __m128i predictor = Select(takeLeft, left, Select(AtMost(pb, pc), up, upLeft));
    return _mm_add_epi8(stored, predictor);
}

using Step = __m128i (*)(__m128i, __m128i, __m128i, __m128i);

// Each pixel depends on the one on its left, so a row goes one pixel at a time, the pixel's bytes
// side by side in a register. Returns how many bytes it did.
template <unsigned Bpp, Step Filter>
std::size_t RowVector(std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes) {
    __m128i left = _mm_setzero_si128(), upLeft = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + Bpp <= bytes; i += Bpp) {
        const bool wide = i + kWide<Bpp> <= bytes;
        const __m128i up = Load<Bpp>(prev + i, wide);
        left = Filter(left, up, upLeft, Load<Bpp>(row + i, wide));
        Store<Bpp>(row + i, left);
        upLeft = up;
    }
    return i;
}

// Two rows in one pass, the second one pixel behind the first: their chains from pixel to pixel
// run side by side, which nearly halves the time of the slow filters. The second row's pixels
// above come straight from the first row's registers.
template <unsigned Bpp, Step First, Step Second>
std::size_t PairVector(std::uint8_t* first, const std::uint8_t* prev, std::uint8_t* second, std::size_t bytes) {
    __m128i left = _mm_setzero_si128(), upLeft = _mm_setzero_si128();
    __m128i secondLeft = _mm_setzero_si128(), secondUpLeft = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + Bpp <= bytes; i += Bpp) {
        const bool wide = i + kWide<Bpp> <= bytes;
        const __m128i up = Load<Bpp>(prev + i, wide);
        left = First(left, up, upLeft, Load<Bpp>(first + i, wide));
        secondLeft = Second(secondLeft, left, secondUpLeft, Load<Bpp>(second + i, wide));
        Store<Bpp>(first + i, left);
        Store<Bpp>(second + i, secondLeft);
        upLeft = up;
        secondUpLeft = left;
    }
    return i;
}

std::size_t UpVector(std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
    }
    return i;
}

template <unsigned Bpp>
std::size_t WithPixels(unsigned filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes) {
    switch (filter) {
    case kSub:
        return RowVector<Bpp, SubStep>(row, prev, bytes);
    case kAverage:
        return RowVector<Bpp, AverageStep>(row, prev, bytes);
    case kPaeth:
        return RowVector<Bpp, PaethStep>(row, prev, bytes);
    default:
        return 0;
    }
}

// Does what it can with vectors and returns how many leading bytes are done.
std::size_t Vector(unsigned filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes, unsigned bpp) {
    if (filter == kUp)
        return UpVector(row, prev, bytes);
    switch (bpp) {
    case 3:
        return WithPixels<3>(filter, row, prev, bytes);
    case 4:
        return WithPixels<4>(filter, row, prev, bytes);
    case 6:
        return WithPixels<6>(filter, row, prev, bytes);
    case 8:
        return WithPixels<8>(filter, row, prev, bytes);
    default:
        return 0;
    }
}

// Pairs of the two slow filters (Average, Paeth) go through PairVector; 0 for the others.
template <unsigned Bpp>
std::size_t PairWithPixels(unsigned first, std::uint8_t* row, const std::uint8_t* prev, unsigned second,
                           std::uint8_t* next, std::size_t bytes) {
    const bool firstPaeth = first == kPaeth, secondPaeth = second == kPaeth;
    if ((first != kAverage && !firstPaeth) || (second != kAverage && !secondPaeth))
        return 0;
    if (firstPaeth && secondPaeth)
        return PairVector<Bpp, PaethStep, PaethStep>(row, prev, next, bytes);
    if (firstPaeth)
        return PairVector<Bpp, PaethStep, AverageStep>(row, prev, next, bytes);
    if (secondPaeth)
        return PairVector<Bpp, AverageStep, PaethStep>(row, prev, next, bytes);
    return PairVector<Bpp, AverageStep, AverageStep>(row, prev, next, bytes);
}

std::size_t PairVector(unsigned first, std::uint8_t* row, const std::uint8_t* prev, unsigned second,
                       std::uint8_t* next, std::size_t bytes, unsigned bpp) {
    switch (bpp) {
    case 3:
        return PairWithPixels<3>(first, row, prev, second, next, bytes);
    case 4:
        return PairWithPixels<4>(first, row, prev, second, next, bytes);
    case 6:
        return PairWithPixels<6>(first, row, prev, second, next, bytes);
    case 8:
        return PairWithPixels<8>(first, row, prev, second, next, bytes);
    default:
        return 0;
    }
}

#endif

// Plain loops from byte `from` on; bytes before it are already unfiltered.
void PlainFrom(unsigned filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes, unsigned bpp,
               std::size_t from) {
    std::size_t i = from;
    switch (filter) {
    case kSub:
        for (i = i < bpp ? bpp : i; i < bytes; ++i)
            row[i] = std::uint8_t(row[i] + row[i - bpp]);
        break;
    case kUp:
        for (; i < bytes; ++i)
            row[i] = std::uint8_t(row[i] + prev[i]);
        break;
    case kAverage:
        for (; i < bytes && i < bpp; ++i)
            row[i] = std::uint8_t(row[i] + (prev[i] >> 1));
        for (; i < bytes; ++i)
            row[i] = std::uint8_t(row[i] + ((row[i - bpp] + prev[i]) >> 1));
        break;
    case kPaeth:
        for (; i < bytes && i < bpp; ++i)
            row[i] = std::uint8_t(row[i] + prev[i]);
        for (; i < bytes; ++i)
            row[i] = std::uint8_t(row[i] + PaethPredictor(row[i - bpp], prev[i], prev[i - bpp]));
        break;
    default:
        break;
    }
}

#if PNG_UNFILTER_SSE2
[[gnu::target("avx")]] void ZeroUpper() {
    _mm256_zeroupper();
}
#endif

}  // namespace

void ClearUpperVectorHalves() {
#if PNG_UNFILTER_SSE2
    static const bool hasAvx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    if (hasAvx)
        ZeroUpper();
#endif
}

void UnfilterPlain(unsigned filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes, unsigned bpp) {
    PlainFrom(filter, row, prev, bytes, bpp, 0);
}

void Unfilter(unsigned filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes, unsigned bpp) {
    if (filter == kNone)
        return;
    std::size_t done = 0;
#if PNG_UNFILTER_SSE2
    done = Vector(filter, row, prev, bytes, bpp);
#endif
    PlainFrom(filter, row, prev, bytes, bpp, done);
}

void UnfilterPair(unsigned firstFilter, std::uint8_t* first, const std::uint8_t* prev, unsigned secondFilter,
                  std::uint8_t* second, std::size_t bytes, unsigned bpp) {
    std::size_t done = 0;
#if PNG_UNFILTER_SSE2
    done = PairVector(firstFilter, first, prev, secondFilter, second, bytes, bpp);
#endif
    if (done == 0) {
        Unfilter(firstFilter, first, prev, bytes, bpp);
        Unfilter(secondFilter, second, first, bytes, bpp);
        return;
    }
    PlainFrom(firstFilter, first, prev, bytes, bpp, done);
    PlainFrom(secondFilter, second, first, bytes, bpp, done);
}

}  // namespace pngunfilter
