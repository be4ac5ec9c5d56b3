// raster_vertex.cpp - the vertex stage of the rasterizer (raster_vertex.h), four
// vertices per step with the compiler's vector types, or eight with AVX2 where
// the span path is AVX2's (or AVX-512's).
#include "platform/render3d/raster_vertex.h"

namespace plat::r3d::raster {

void TransformVertices(const Mat4& m, const Frustum& f, const Vec3* p, size_t n, CamVert* out) {
    if (kWideVertexFns != nullptr && ActiveSpanPath() >= SpanPath::Avx2) {
        kWideVertexFns->all(m, f, p, n, out);
        return;
    }
    TransformAll<4>(m, f, p, n, out);
}

void TransformVerticesAt(const Mat4& m, const Frustum& f, const Vec3* p, const uint32_t* index, size_t n,
                         CamVert* out) {
    if (kWideVertexFns != nullptr && ActiveSpanPath() >= SpanPath::Avx2) {
        kWideVertexFns->listed(m, f, p, index, n, out);
        return;
    }
    TransformListed<4>(m, f, p, index, n, out);
}

}  // namespace plat::r3d::raster
