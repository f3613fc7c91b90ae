#pragma once
// Undoing the PNG row filters (None, Sub, Up, Average, Paeth). Rows of 3, 4, 6 and 8 bytes per
// pixel take SSE2 code on x86-64; everything else, and other machines, the plain loops.

#include <cstddef>
#include <cstdint>

namespace pngunfilter {

// Undoes filter 0..4 on one row in place. `prev` is the previous row already unfiltered (all zeros
// above the first row), `bytes` the row's length without its filter byte, `bpp` the distance to
// the byte of the pixel on the left (1 for rows of fewer than 8 bits per pixel).
void Unfilter(unsigned filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes, unsigned bpp);

// Two consecutive rows (`second` lies below `first`), faster than one after the other where both
// filters are Average or Paeth.
void UnfilterPair(unsigned firstFilter, std::uint8_t* first, const std::uint8_t* prev, unsigned secondFilter,
                  std::uint8_t* second, std::size_t bytes, unsigned bpp);

// ISA-L's code for newer machines (AVX2, AVX-512: its CRC, its checksums) can return with the
// upper halves of the vector registers in use, and the SSE2 code here then runs up to twice as
// long. Call this after ISA-L and before unfiltering: it clears them (nothing on older machines).
void ClearUpperVectorHalves();

// One row byte by byte; the reference the vector code is tested against.
void UnfilterPlain(unsigned filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t bytes, unsigned bpp);

}  // namespace pngunfilter
