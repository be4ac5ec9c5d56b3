// raster_tri_avx512.cpp - the eight-pixel span loops of raster_tri_avx2.cpp
// built once more for processors that also have AVX-512 (F, BW, VL, DQ), still
// eight pixels a step and no FMA: the same sums, with 32 vector registers and
// mask instructions for the compiler (a 1080p race frame's spans about a
// twelfth faster). raster_tri.cpp takes them only once the processor is known
// to have that set.
#include "platform/render3d/raster_span.h"

namespace plat::r3d::raster {

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__AVX512DQ__)
namespace {
constexpr std::array<RasterFn, kFnCount> kWide512 = MakeWideTable(std::make_integer_sequence<int, kFnCount>{});
}  // namespace

constinit const RasterFn* const kWide512Fns = kWide512.data();
#else
constinit const RasterFn* const kWide512Fns = nullptr;
#endif

}  // namespace plat::r3d::raster
