// raster_tri_avx2.cpp - the span loops of raster_span.h built with AVX2: where
// the colour is the texel or a constant they step eight pixels at a time. Only
// this file is built with -mavx2 (and no FMA: the same sums as everywhere), and
// raster_tri.cpp takes its loops only once the processor is known to have AVX2.
#include "platform/render3d/raster_span.h"

namespace plat::r3d::raster {

#if defined(__AVX2__)
namespace {
constexpr std::array<RasterFn, kFnCount> kWide = MakeWideTable(std::make_integer_sequence<int, kFnCount>{});
}  // namespace

constinit const RasterFn* const kWideFns = kWide.data();
#else
constinit const RasterFn* const kWideFns = nullptr;
#endif

}  // namespace plat::r3d::raster
