// raster_vertex_avx2.cpp - the vertex stage of raster_vertex.h eight vertices a
// step, built with AVX2 (and no FMA: the same sums as everywhere); taken only
// on the AVX2 span path, so only where the processor has it.
#include "platform/render3d/raster_vertex.h"

namespace plat::r3d::raster {

#if defined(__AVX2__)
namespace {
constexpr VertexFns kWide = {&TransformAll<8>, &TransformListed<8>};
}  // namespace
constinit const VertexFns* const kWideVertexFns = &kWide;
#else
constinit const VertexFns* const kWideVertexFns = nullptr;
#endif

}  // namespace plat::r3d::raster
