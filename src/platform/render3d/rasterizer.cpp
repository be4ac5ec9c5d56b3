// rasterizer.cpp - the frame of the software rasterizer: clearing, transforming a
// mesh's vertices to camera space, culling, lighting and fog per face or vertex,
// handing faces to clipping and fill, and the back-to-front pass of blended faces.
#include "platform/render3d/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "platform/render3d/key_mask.h"
#include "platform/render3d/math3d.h"
#include "platform/render3d/raster_light.h"
#include "platform/render3d/raster_local.h"
#include "platform/render3d/raster_pool.h"

namespace plat::r3d {

using namespace raster;

namespace {

// A material as this frame draws it.
struct MatState {
    FaceState fill;
    float diffuse[3];
    SurfaceLight light;
    bool blended;
    bool invisible;  // alpha 0: nothing to draw
    uint32_t alpha8;
};

// A fill recorded for the bands of a threaded frame: a polygon (its corners in
// the frame's vertex list), a line or a point, with the rows it can touch.
struct Command {
    enum Kind : uint8_t { kPoly, kLine, kPoint } kind;
    int n;
    uint32_t first;
    uint32_t rgb;
    int alpha;
    FaceState s;
};

// The rows a command can touch, kept beside the commands so that a band looks
// over a compact array for the few that reach it.
struct RowSpan {
    int64_t lo, hi;
};

// Rows of a band of a threaded frame. Bands only decide which rows a triangle
// fills; every pixel is made exactly as the single-threaded frame makes it.
constexpr int kBandRows = 16;

// The pool is woken only for frames that need it. Sharing a frame costs more
// CPU in all than making it on one thread (the wake-ups, the waits, every band
// setting its triangles up again: a fifth more for the title), so frames are
// shared only while drawing them on the calling thread alone would keep it busy
// more than a quarter of the time (a benchmark's frames back to back; a large
// picture at a high rate), and made alone again once it would be busy less than
// an eighth (a 640 x 480 race at 20 pictures a second takes a few per cent).
// Measured over windows of a tenth of a second: the frames' work (on one
// thread, or added up over the pool's tasks) against the time that passed, so
// that two views drawn one after the other in a frame count as one frame's work.
constexpr double kShareAbove = 0.25, kAloneBelow = 0.125;
constexpr double kWindowMs = 100.0;
// Below this many faces in all (every Draw of the frame) a frame is too small
// to share whatever the rate: the title (3,084 faces) has the fewest faces a
// band can be given before the wake-ups outweigh it. A course (13,000 faces and
// more) is decided by its cost.
constexpr size_t kAloneBelowFaces = 4096;

using Clock = std::chrono::steady_clock;
double MsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Below this many faces a mesh is walked whole: its boxes would save little.
constexpr size_t kCullMinFaces = 64;

// Faces (by index in the mesh) a geometry task of a threaded frame walks; a
// multiple of 64, the words of the face bits. Most chunks of a course are out
// of view and cost a few words.
constexpr uint32_t kChunkFaces = 256;

// A blended face waiting for the back-to-front pass; its place in the queue is
// the order it was drawn in.
struct Queued {
    FaceState s;
    float key;
    int n;
    ScreenVert v[kMaxPolyVerts];
};

// Mesh -> camera. The camera space of every frame so far summed each element
// from +0 (0 + p0 + p1 + p2 + p3), where Mul starts from p0: the two differ only
// in the sign of a zero, and adding +0 to Mul's result gives exactly the old
// sum, so every vertex keeps its bits.
Mat4 MeshToCamera(const Mat4& world, const Mat4& view) {
    Mat4 r = Mul(world, view);
    for (auto& row : r.m)
        for (float& e : row) e += 0.0f;
    return r;
}

// Matrix taking mesh normals to camera space: the cofactors of the linear part
// (the inverse transpose up to scale), sign-corrected for mirroring; normals go
// through it with TransformVector, which reads only its 3 x 3 part.
void NormalMatrix(const Mat4& m, Mat4& normals) {
    const auto& a = m.m;
    auto& n = normals.m;
    n[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    n[0][1] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    n[0][2] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    n[1][0] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    n[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    n[1][2] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    n[2][0] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    n[2][1] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    n[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const float det = a[0][0] * n[0][0] + a[0][1] * n[0][1] + a[0][2] * n[0][2];
    if (det < 0.0f)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) n[i][j] = -n[i][j];
}

inline float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN -> 0

inline int Alpha256(uint32_t a8) { return static_cast<int>(a8 + (a8 >> 7)); }

// Whether the box of a projected triangle holds any pixel centre of the clip
// rectangle; far down a course most triangles are slivers that hold none.
// Inlined into the face walk: as a call it cost the walk a tenth more.
__attribute__((always_inline)) inline bool CoversPixelCentre(const CamVert& a, const CamVert& b, const CamVert& c,
                                                             const Target& t) {
    constexpr int32_t half = kSub / 2;
    const int32_t x0 = std::min({a.X, b.X, c.X}) - half, x1 = std::max({a.X, b.X, c.X}) - half;
    const int32_t y0 = std::min({a.Y, b.Y, c.Y}) - half, y1 = std::max({a.Y, b.Y, c.Y}) - half;
    // ceil(lo / kSub) <= floor(hi / kSub), both clamped to the rectangle.
    const int32_t px0 = std::max(-((-x0) >> kSubBits), t.left), px1 = std::min(x1 >> kSubBits, t.right - 1);
    const int32_t py0 = std::max(-((-y0) >> kSubBits), t.top), py1 = std::min(y1 >> kSubBits, t.bottom - 1);
    return px0 <= px1 && py0 <= py1;
}

// n pixels of one colour, eight a step: the compiler leaves the plain loop at
// one pixel a step, and a frame clears 300,000 of them.
void FillPixels(uint32_t* p, int n, uint32_t rgb) {
    typedef uint32_t U4 __attribute__((vector_size(16)));
    const U4 v = {rgb, rgb, rgb, rgb};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __builtin_memcpy(p + i, &v, sizeof v);
        __builtin_memcpy(p + i + 4, &v, sizeof v);
    }
    for (; i < n; ++i) p[i] = rgb;
}

// The rows of t into a 16-bit surface.
void ConvertRows(Surface& surface, const Target& t) {
    const bool is565 = surface.Format() == PixelFormat::Rgb565;
    for (int y = t.top; y < t.bottom; ++y) {
        uint16_t* row = surface.Row16(y);
        const uint32_t* src = t.colour + static_cast<size_t>(y) * t.colourPitch;
        for (int x = t.left; x < t.right; ++x) {
            const uint32_t c = src[x], r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            row[x] = static_cast<uint16_t>(is565 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                                 : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        }
    }
}

inline uint32_t PackRgb(float r, float g, float b) {  // 0..255 floats
    auto c = [](float v) { return static_cast<uint32_t>(v > 0.0f ? (v < 255.0f ? v + 0.5f : 255.0f) : 0.0f); };
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

const Material kDefaultMaterial;

// Where the fills of a run of faces go: drawn at once into direct, or (direct
// null) recorded for the bands of a threaded frame. Blended faces are queued
// for the end of the frame either way.
struct Fills {
    const Target* direct = nullptr;
    std::vector<Command> commands;
    std::vector<RowSpan> rows;  // of each command
    std::vector<ScreenVert> verts;
    std::vector<Queued> queued;
    uint64_t triangles = 0;

    void Clear() {
        commands.clear();
        rows.clear();
        verts.clear();
        queued.clear();
        triangles = 0;
    }
    Command& Record(Command::Kind kind, const ScreenVert* v, int n) {
        Command& c = commands.emplace_back();
        c.kind = kind;
        c.n = n;
        c.first = static_cast<uint32_t>(verts.size());
        int64_t lo = v[0].Y, hi = v[0].Y;
        for (int i = 1; i < n; ++i) {
            lo = std::min(lo, v[i].Y);
            hi = std::max(hi, v[i].Y);
        }
        // A row or so of slack: the fills decide the exact rows themselves.
        rows.push_back(RowSpan{(lo >> kSubBits) - 1, (hi >> kSubBits) + 1});
        verts.insert(verts.end(), v, v + n);
        return c;
    }
    void Polygon(const FaceState& s, const ScreenVert* v, int n) {
        if (direct != nullptr) DrawPolygon(*direct, s, v, n);
        else Record(Command::kPoly, v, n).s = s;
    }
    void Line(const ScreenVert& a, const ScreenVert& b, uint32_t rgb, int alpha) {
        if (direct != nullptr) {
            DrawLine(*direct, a, b, rgb, alpha);
            return;
        }
        const ScreenVert v[2] = {a, b};
        Command& c = Record(Command::kLine, v, 2);
        c.rgb = rgb;
        c.alpha = alpha;
    }
    void Point(const ScreenVert& a, uint32_t rgb, int alpha) {
        if (direct != nullptr) {
            DrawPoint(*direct, a, rgb, alpha);
            return;
        }
        Command& c = Record(Command::kPoint, &a, 1);
        c.rgb = rgb;
        c.alpha = alpha;
    }
    // Plays the recorded fills that can reach the rows of t.
    void Play(const Target& t) const {
        for (size_t i = 0; i < commands.size(); ++i) {
            if (rows[i].hi < t.top || rows[i].lo >= t.bottom) continue;
            const Command& c = commands[i];
            const ScreenVert* v = verts.data() + c.first;
            switch (c.kind) {
            case Command::kPoly: DrawPolygon(t, c.s, v, c.n); break;
            case Command::kLine: DrawLine(t, v[0], v[1], c.rgb, c.alpha); break;
            case Command::kPoint: DrawPoint(t, v[0], c.rgb, c.alpha); break;
            }
        }
    }
};

// One Draw of a frame: the mesh and its placement, and what the frame works
// out for it before its faces are walked. Its buffers only grow, from frame to
// frame; what an earlier mesh left in them is never read.
struct MeshPass {
    const Mesh* mesh = nullptr;
    const PickTree* boxes = nullptr;
    Mat4 world;
    Mat4 toCamera;
    Mat4 nmat;
    int fill = 0;
    bool lit = false, gouraud = false, hasNormals = false, hasUvs = false;
    bool listed = false;  // only the faces of faceBits are walked (the boxes passed the others over)
    size_t nv = 0, nm = 0;
    SceneLights lights;   // the frame's, with this mesh's parallel-point directions
    std::vector<CamVert> verts;
    std::vector<MatState> mats;
    std::vector<uint64_t> faceBits;
    // A byte per vertex and per material (1: used by a listed face): marking
    // one is a plain store, where a bit would wait on the one set before it in
    // the same word. The marked vertices, in the order their faces first use
    // them, are the first vertCount of vertIndex.
    std::vector<uint8_t> vertMarks, matMarks;
    std::vector<uint32_t> vertIndex;
    size_t vertCount = 0;
    // A threaded frame's: 1 once prepared; its chunks, and the next one to walk.
    std::atomic<int> ready{0};
    uint32_t firstChunk = 0, chunkTotal = 0;
    std::atomic<uint32_t> cursor{0};

    size_t FaceCount() const { return mesh->positions.empty() ? 0 : mesh->faces.size(); }
};

// Faces [begin, end) of a pass, walked by one task of a threaded frame.
struct Chunk {
    uint32_t pass = 0, begin = 0, end = 0;
    Fills fills;
};

}  // namespace

struct Rasterizer::Impl {
    Surface* surface = nullptr;
    bool inFrame = false;
    RenderView view;
    Frustum fr{};
    Target tgt;
    std::vector<float> depth;
    std::vector<uint32_t> scratch;  // colour rows when the target is not 32-bit
    uint64_t triangles = 0;
    SceneLights lights;
    float fogScale = 0, fogOffset = 1;  // fog factor f = clamp(z * fogScale + fogOffset)
    std::vector<uint32_t> order;

    // With more than one thread a frame's fills are recorded and played back
    // band by band on the pool at End; with one they are drawn at once.
    int threads = DefaultRenderThreads();
    std::unique_ptr<BandPool> pool;
    size_t aloneBelow = kAloneBelowFaces;
    bool deferred = false;
    // The need rule: the work of the frames of the window that began at
    // windowStart, and whether frames are shared now.
    double windowCostMs = 0;
    Clock::time_point windowStart{};
    bool shared = false;
    std::atomic<int64_t> taskNs{0};  // work of the pool's tasks in this frame
    bool ShareThisFrame(size_t faces) const;
    void Measure(double frameCostMs);
    uint32_t background = 0;

    // The frame's Draws. A one-thread frame prepares and walks each at once
    // in the first pass, its fills drawn as they come (direct). A threaded one
    // keeps them all for End: there the passes are prepared side by side,
    // their faces walked in chunks side by side, each chunk recording its
    // fills, and the bands play the chunks in the order of the Draws, then the
    // blended faces (tail).
    std::vector<std::unique_ptr<MeshPass>> passes;
    size_t passCount = 0;
    std::vector<std::unique_ptr<Chunk>> chunks;
    size_t chunkCount = 0;
    Fills direct, tail;
    std::vector<const Queued*> queued;
    std::atomic<int> walksLeft{0}, walked{0};  // chunks not yet walked; 1 once all are and tail is made
    std::atomic<int> prepared{0};              // passes prepared

    void DrawBand(int band);
    float FogFactor(float z) const { return view.fogOn ? Clamp01(z * fogScale + fogOffset) : 1.0f; }
    void Finish();
    void FinishThreaded();
    void FinishAlone();
    void FinishWalks();
    void Prepare(MeshPass& p) const;
    void Walk(const MeshPass& p, size_t begin, size_t end, Fills& out) const;
    bool VisibleFaces(MeshPass& p) const;
};

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;

uint64_t Rasterizer::TrianglesDrawn() const { return impl_->triangles; }

void Rasterizer::SetThreads(int threads) {
    if (impl_->inFrame) return;
    impl_->threads = std::clamp(threads, 1, 64);
    impl_->pool.reset();
}

int Rasterizer::Threads() const { return impl_->threads; }

void Rasterizer::SetAloneBelowFaces(size_t faces) {
    if (!impl_->inFrame) impl_->aloneBelow = faces;
}

// One band of a threaded frame: its rows cleared, every recorded fill that can
// reach them played in order, then the rows converted for a 16-bit target.
void Rasterizer::Impl::DrawBand(int band) {
    Target bt = tgt;
    bt.top = tgt.top + band * kBandRows;
    bt.bottom = std::min(bt.top + kBandRows, tgt.bottom);
    const int w = tgt.right - tgt.left;
    for (int y = bt.top; y < bt.bottom; ++y) {
        FillPixels(bt.colour + static_cast<size_t>(y) * bt.colourPitch + bt.left, w, background);
        std::fill_n(bt.depth + static_cast<size_t>(y) * bt.depthPitch + bt.left, w, 0.0f);
    }
    for (size_t i = 0; i < chunkCount; ++i) chunks[i]->fills.Play(bt);
    tail.Play(bt);
    if (surface->Format() != PixelFormat::Xrgb8888) ConvertRows(*surface, bt);
}

void Rasterizer::Begin(Surface& target, const RenderView& view, const std::vector<Light>& lights) {
    Impl& m = *impl_;
    m.surface = &target;
    m.view = view;
    m.passCount = 0;
    m.chunkCount = 0;
    if (m.windowStart == Clock::time_point{}) m.windowStart = Clock::now();
    m.direct.Clear();
    m.tail.Clear();
    m.inFrame = false;

    // A broken view draws nothing rather than garbage.
    RenderView& v = m.view;
    if (!(v.front > 1e-4f) || !std::isfinite(v.front)) v.front = 1e-4f;
    if (!(v.back > v.front) || !std::isfinite(v.back)) v.back = std::max(v.front * 2.0f, 1000.0f);
    if (!(v.field > 1e-6f) || !std::isfinite(v.field)) v.field = 0.5f;
    // Past this size the 1/256-pixel grid would leave 32-bit range.
    constexpr int kMaxViewSide = 16384;
    const int w = std::min(v.width, target.Width()), h = std::min(v.height, target.Height());
    if (w <= 0 || h <= 0 || v.width > kMaxViewSide || v.height > kMaxViewSide) return;

    m.fr.cx = v.width * 0.5f;
    m.fr.cy = v.height * 0.5f;
    m.fr.scale = (v.width * 0.5f) / v.field;
    m.fr.front = v.front;
    m.fr.back = v.back;
    m.fr.width = static_cast<float>(v.width);
    m.fr.height = static_cast<float>(v.height);

    Target& t = m.tgt;
    t.left = 0;
    t.top = 0;
    t.right = w;
    t.bottom = h;
    const uint32_t bg = v.backgroundArgb & 0xFFFFFFu;
    m.background = bg;
    // A threaded frame clears its rows band by band at End.
    m.deferred = m.threads > 1 && h > kBandRows;
    m.direct.direct = m.deferred ? nullptr : &m.tgt;
    if (target.Format() == PixelFormat::Xrgb8888) {
        t.colour = target.Row32(0);
        t.colourPitch = target.Pitch() / 4;
    } else {
        m.scratch.resize(static_cast<size_t>(w) * h);  // cleared below, or band by band
        t.colour = m.scratch.data();
        t.colourPitch = w;
    }
    if (m.deferred) m.depth.resize(static_cast<size_t>(w) * h);
    else m.depth.assign(static_cast<size_t>(w) * h, 0.0f);
    t.depth = m.depth.data();
    t.depthPitch = w;
    if (!m.deferred)
        for (int y = 0; y < h; ++y) FillPixels(t.colour + static_cast<size_t>(y) * t.colourPitch, w, bg);

    m.lights.Set(lights, v.view);
    if (v.fogOn) {
        const float span = v.fogEnd - v.fogStart;
        if (span > 1e-6f && std::isfinite(span)) {
            m.fogScale = -1.0f / span;
            m.fogOffset = v.fogEnd / span;
        } else {  // no ramp: fully fogged from the end on
            m.fogScale = 0.0f;
            m.fogOffset = 1.0f;
        }
    }
    m.inFrame = true;
}

void Rasterizer::Draw(const Mesh& mesh, const Mat4& world, const PickTree* boxes) {
    Impl& m = *impl_;
    if (!m.inFrame) return;
    const size_t slot = m.deferred ? m.passCount++ : 0;
    if (m.passes.size() <= slot) m.passes.push_back(std::make_unique<MeshPass>());
    MeshPass& p = *m.passes[slot];
    p.mesh = &mesh;
    p.world = world;
    p.boxes = boxes;
    // Here, on the caller's thread, before any fill may read them.
    for (const Material& mat : mesh.materials)
        if (mat.texture != nullptr) UpdateKeyMask(*mat.texture);
    if (m.deferred) return;  // prepared and walked at End, on the pool
    m.Prepare(p);
    m.Walk(p, 0, p.FaceCount(), m.direct);
}

void Rasterizer::End() {
    if (!impl_->inFrame) return;
    impl_->Finish();
    impl_->inFrame = false;
}

// Blended faces back to front (greater depth first); ties keep the order they
// were drawn in, so the result never depends on the sort.
void SortBackToFront(const std::vector<const Queued*>& q, std::vector<uint32_t>& order) {
    order.resize(q.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&q](uint32_t a, uint32_t b) {
        if (q[a]->key != q[b]->key) return q[a]->key > q[b]->key;
        return a < b;
    });
}

// Whether this frame goes to the pool: always when every frame is asked to;
// never below the faces worth sharing; otherwise as the need rule last decided.
bool Rasterizer::Impl::ShareThisFrame(size_t faces) const {
    if (aloneBelow == 0) return true;
    return faces >= aloneBelow && shared;
}

// Adds a frame's work to the window; at the window's end, decides whether the
// next frames are shared, with room between the two bounds so that a load near
// one does not flip every window.
void Rasterizer::Impl::Measure(double frameCostMs) {
    windowCostMs += frameCostMs;
    const Clock::time_point now = Clock::now();
    const double elapsed = MsBetween(windowStart, now);
    if (elapsed < kWindowMs) return;
    const double load = windowCostMs / elapsed;
    shared = load > (shared ? kAloneBelow : kShareAbove);
    windowCostMs = 0;
    windowStart = now;
}

void Rasterizer::Impl::Finish() {
    const Clock::time_point start = Clock::now();
    if (deferred) {
        size_t faces = 0;
        for (size_t i = 0; i < passCount; ++i) faces += passes[i]->FaceCount();
        if (ShareThisFrame(faces)) {
            taskNs.store(0, std::memory_order_relaxed);
            FinishThreaded();
            Measure(double(taskNs.load(std::memory_order_relaxed)) * 1e-6);
            return;
        }
        FinishAlone();
    }
    queued.clear();
    for (const Queued& q : direct.queued) queued.push_back(&q);
    SortBackToFront(queued, order);
    for (uint32_t i : order) direct.Polygon(queued[i]->s, queued[i]->v, queued[i]->n);
    triangles += direct.triangles;
    direct.Clear();
    if (surface->Format() != PixelFormat::Xrgb8888) ConvertRows(*surface, tgt);
    if (deferred) Measure(MsBetween(start, Clock::now()));
}

// A deferred frame of few faces as a one-thread frame makes it: the target
// cleared whole, then every Draw prepared and walked in order, its fills drawn
// at once; Finish goes on with the blended faces.
void Rasterizer::Impl::FinishAlone() {
    const int w = tgt.right - tgt.left, h = tgt.bottom - tgt.top;
    for (int y = 0; y < h; ++y) FillPixels(tgt.colour + static_cast<size_t>(y) * tgt.colourPitch, w, background);
    std::fill_n(tgt.depth, static_cast<size_t>(w) * h, 0.0f);
    direct.Clear();
    direct.direct = &tgt;
    for (size_t i = 0; i < passCount; ++i) {
        MeshPass& p = *passes[i];
        Prepare(p);
        Walk(p, 0, p.FaceCount(), direct);
    }
}

// One run of the pool makes the whole frame, its tasks taken in this order:
// the passes prepared, the chunks of faces walked (those of passes ready
// first), the bands filled (once every chunk is walked and the blended faces,
// sorted by whoever walked the last chunk, recorded). A task waits only for
// tasks taken before it, by threads that are running, so the frame always
// finishes; the workers are woken once a frame.
void Rasterizer::Impl::FinishThreaded() {
    if (!pool) pool = std::make_unique<BandPool>(threads - 1);
    chunkCount = 0;
    for (size_t i = 0; i < passCount; ++i) {
        MeshPass& p = *passes[i];
        p.ready.store(0, std::memory_order_relaxed);
        p.cursor.store(0, std::memory_order_relaxed);
        p.firstChunk = static_cast<uint32_t>(chunkCount);
        const size_t n = p.FaceCount();
        p.chunkTotal = static_cast<uint32_t>((n + kChunkFaces - 1) / kChunkFaces);
        for (size_t b = 0; b < n; b += kChunkFaces) {
            if (chunks.size() <= chunkCount) chunks.push_back(std::make_unique<Chunk>());
            Chunk& c = *chunks[chunkCount++];
            c.pass = static_cast<uint32_t>(i);
            c.begin = static_cast<uint32_t>(b);
            c.end = static_cast<uint32_t>(std::min<size_t>(n, b + kChunkFaces));
        }
    }
    const int prepares = static_cast<int>(passCount), walks = static_cast<int>(chunkCount);
    const int bands = (tgt.bottom - tgt.top + kBandRows - 1) / kBandRows;
    walksLeft.store(walks, std::memory_order_relaxed);
    walked.store(0, std::memory_order_relaxed);
    prepared.store(0, std::memory_order_relaxed);
    if (walks == 0) FinishWalks();
    const auto waitFor = [](const std::atomic<int>& flag) {
        while (flag.load(std::memory_order_acquire) == 0) flag.wait(0, std::memory_order_acquire);
    };
    // Each task's own work, without its waits, added up as the frame's cost.
    const auto timed = [this](auto&& work) {
        const Clock::time_point t0 = Clock::now();
        work();
        taskNs.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count(),
                         std::memory_order_relaxed);
    };
    pool->Run(prepares + walks + bands, [&](int task) {
        if (task < prepares) {
            MeshPass& p = *passes[static_cast<size_t>(task)];
            timed([&] { Prepare(p); });
            p.ready.store(1, std::memory_order_release);
            prepared.fetch_add(1, std::memory_order_release);
            prepared.notify_all();
        } else if (task < prepares + walks) {
            // One chunk, of any pass that is ready: the faces of the small
            // meshes need not wait behind the preparation of the big one.
            // There are as many of these tasks as chunks, so each finds one.
            for (bool done = false; !done;) {
                const int seen = prepared.load(std::memory_order_acquire);
                for (size_t i = 0; i < passCount && !done; ++i) {
                    MeshPass& p = *passes[i];
                    if (p.ready.load(std::memory_order_acquire) == 0 ||
                        p.cursor.load(std::memory_order_relaxed) >= p.chunkTotal)
                        continue;
                    const uint32_t k = p.cursor.fetch_add(1, std::memory_order_relaxed);
                    if (k >= p.chunkTotal) continue;
                    Chunk& c = *chunks[p.firstChunk + k];
                    timed([&] {
                        c.fills.Clear();
                        Walk(p, c.begin, c.end, c.fills);
                    });
                    done = true;
                }
                if (!done) prepared.wait(seen, std::memory_order_acquire);
            }
            if (walksLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) FinishWalks();
        } else {
            waitFor(walked);
            timed([&] { DrawBand(task - prepares - walks); });
        }
    });
    tail.Clear();
}

// After the last chunk: the triangles counted and the blended faces, back to
// front, recorded to be played after every chunk. Then the bands may start.
void Rasterizer::Impl::FinishWalks() {
    queued.clear();
    for (size_t i = 0; i < chunkCount; ++i) {
        const Fills& f = chunks[i]->fills;
        triangles += f.triangles;
        for (const Queued& q : f.queued) queued.push_back(&q);
    }
    SortBackToFront(queued, order);
    for (uint32_t i : order) tail.Polygon(queued[i]->s, queued[i]->v, queued[i]->n);
    walked.store(1, std::memory_order_release);
    walked.notify_all();
}

// Marks in faceBits the faces of the boxes that the view may see, in vertMarks
// their vertices (listed in vertIndex) and in matMarks their materials. A box
// is passed over only when all of it lies outside one of the planes that
// reject a face, by a margin far beyond the rounding of the vertex transform:
// each of its faces would have had all three corners outside that plane, and
// been dropped. False when nothing can be passed over (the caller then walks
// every face).
bool Rasterizer::Impl::VisibleFaces(MeshPass& pass) const {
    const Mesh& mesh = *pass.mesh;
    // The reject planes a x + b y + c z + e >= 0 in camera space, as Outcode
    // writes them, taken to mesh coordinates.
    const double planes[6][4] = {{0, 0, 1, -double(fr.front)},
                                 {0, 0, -1, double(fr.back)},
                                 {double(fr.scale), 0, double(fr.cx), 0},
                                 {-double(fr.scale), 0, double(fr.width - fr.cx), 0},
                                 {0, -double(fr.scale), double(fr.cy), 0},
                                 {0, double(fr.scale), double(fr.height - fr.cy), 0}};
    const auto& m = pass.toCamera.m;
    struct MeshPlane {
        double n[3], k, weight[4];
    } mp[6];
    for (int p = 0; p < 6; ++p) {
        const double* c = planes[p];
        for (int i = 0; i < 3; ++i) mp[p].n[i] = c[0] * m[i][0] + c[1] * m[i][1] + c[2] * m[i][2];
        mp[p].k = c[0] * m[3][0] + c[1] * m[3][1] + c[2] * m[3][2] + c[3];
        for (int j = 0; j < 3; ++j) mp[p].weight[j] = std::fabs(c[j]);
        mp[p].weight[3] = std::fabs(c[3]);
    }
    // The planes two by two (near and far, left and right, top and bottom) in
    // the lanes of a vector: lane by lane the same sums, in the same order, as
    // one plane at a time, for half the steps.
    typedef double D2 __attribute__((vector_size(16)));
    struct PlanePair {
        D2 n[3], k, weight[4];
    } pp[3];
    for (int p = 0; p < 3; ++p) {
        const MeshPlane &e = mp[2 * p], &o = mp[2 * p + 1];
        for (int i = 0; i < 3; ++i) pp[p].n[i] = D2{e.n[i], o.n[i]};
        pp[p].k = D2{e.k, o.k};
        for (int j = 0; j < 4; ++j) pp[p].weight[j] = D2{e.weight[j], o.weight[j]};
    }
    // |m| for the margin: columns 0 and 1 side by side, column 2 alone.
    D2 scale01[3];
    double scale2[3];
    for (int i = 0; i < 3; ++i) {
        scale01[i] = D2{std::fabs(double(m[i][0])), std::fabs(double(m[i][1]))};
        scale2[i] = std::fabs(double(m[i][2]));
    }
    const D2 base01 = {std::fabs(double(m[3][0])), std::fabs(double(m[3][1]))};
    const double base2 = std::fabs(double(m[3][2]));
    const auto test = [&](const float lo[3], const float hi[3]) {
        // Largest magnitudes of the camera coordinates over the box, for the margin.
        double big[3];
        for (int i = 0; i < 3; ++i) big[i] = std::max(std::fabs(double(lo[i])), std::fabs(double(hi[i])));
        D2 mag01 = base01;
        double mag2 = base2;
        for (int i = 0; i < 3; ++i) {
            mag01 += big[i] * scale01[i];
            mag2 += big[i] * scale2[i];
        }
        const double mag0 = mag01[0], mag1 = mag01[1];
        bool inside = true;
        for (const PlanePair& q : pp) {
            D2 most = q.k, least = q.k;
            for (int i = 0; i < 3; ++i) {
                const D2 a = q.n[i] * double(lo[i]), b = q.n[i] * double(hi[i]);
                most += a < b ? b : a;   // std::max(a, b)
                least += b < a ? b : a;  // std::min(a, b)
            }
            const D2 margin =
                1e-5 * (q.weight[0] * mag0 + q.weight[1] * mag1 + q.weight[2] * mag2 + q.weight[3]) + 1e-30;
            const auto out = most < -margin;
            if ((out[0] | out[1]) != 0) return PickTree::Overlap::Out;
            const auto in = least > margin;
            inside = inside && (in[0] & in[1]) != 0;
        }
        return inside ? PickTree::Overlap::In : PickTree::Overlap::Partly;
    };
    const size_t nf = mesh.faces.size(), nv = mesh.positions.size();
    const size_t nm = std::max<size_t>(mesh.materials.size(), 1);
    std::vector<uint64_t>& faceBits = pass.faceBits;
    std::vector<uint8_t>& vertMarks = pass.vertMarks;
    std::vector<uint8_t>& matMarks = pass.matMarks;
    faceBits.assign((nf + 63) / 64, 0);
    vertMarks.assign(nv, 0);
    matMarks.assign(nm, 0);
    size_t marked = 0;
    pass.boxes->Faces(test, [&](uint32_t f) {
        faceBits[f >> 6] |= uint64_t(1) << (f & 63);
        ++marked;
    });
    if (marked == nf) return false;
    // Their vertices and materials in the order of the faces, which reads the
    // faces front to back rather than in the order of the boxes. A vertex is
    // listed on its first use without a branch: written past the end of the
    // list every time (hence the one spare place), counted only the first time.
    if (pass.vertIndex.size() < nv + 1) pass.vertIndex.resize(nv + 1);
    uint32_t* index = pass.vertIndex.data();
    uint8_t* marks = vertMarks.data();
    size_t count = 0;
    for (size_t w = 0; w < faceBits.size(); ++w)
        for (uint64_t bits = faceBits[w]; bits != 0; bits &= bits - 1) {
            const Face& face = mesh.faces[w * 64 + static_cast<size_t>(__builtin_ctzll(bits))];
            for (uint32_t v : face.v) {
                if (v >= nv) continue;
                index[count] = v;
                count += marks[v] ^ 1u;
                marks[v] = 1;
            }
            const size_t mi = face.material < nm ? face.material : 0;
            matMarks[mi] = 1;
        }
    pass.vertCount = count;
    return true;
}

// Everything of a pass that its faces share: the camera-space vertices, the
// materials, the lights. Reads only the frame's state, writes only the pass.
void Rasterizer::Impl::Prepare(MeshPass& p) const {
    const Mesh& mesh = *p.mesh;
    const size_t nv = mesh.positions.size();
    p.nv = nv;
    if (nv == 0 || mesh.faces.empty()) return;  // nothing to walk
    p.toCamera = MeshToCamera(p.world, view.view);
    const Mat4& toCamera = p.toCamera;
    NormalMatrix(toCamera, p.nmat);

    // Quality bits; a value that names no fill is drawn as lit flat.
    const int q = mesh.quality >= 0 ? mesh.quality : (kFillSolid | kLightOn);
    p.fill = q & 0xC0;
    p.lit = (q & kLightOn) != 0;
    p.gouraud = (q & kShadeMask) >= kShadeGouraud;
    p.hasNormals = mesh.normals.size() >= nv;
    p.hasUvs = mesh.uvs.size() >= 2 * nv;
    const bool lit = p.lit, gouraud = p.gouraud;

    // Vertices to camera space, with outcodes; unclipped ones projected once.
    // With the mesh's boxes, only faces in boxes that the view may see are
    // walked, and only their vertices transformed (and read: the array only
    // grows, what other meshes left in it is never looked at).
    if (p.verts.size() < nv) p.verts.resize(nv);
    const bool visible = p.boxes != nullptr && mesh.faces.size() >= kCullMinFaces && p.boxes->BuiltFrom(mesh) &&
                         VisibleFaces(p);
    p.listed = visible;
    if (visible) {
        TransformVerticesAt(toCamera, fr, mesh.positions.data(), p.vertIndex.data(), p.vertCount, p.verts.data());
    } else {
        TransformVertices(toCamera, fr, mesh.positions.data(), nv, p.verts.data());
    }

    // Materials of this mesh as this frame draws them: with the boxes, only
    // those of the faces walked (a course has hundreds).
    const size_t nm = std::max<size_t>(mesh.materials.size(), 1);
    p.nm = nm;
    if (p.mats.size() < nm) p.mats.resize(nm);
    for (size_t i = 0; i < nm; ++i) {
        if (visible && p.matMarks[i] == 0) continue;
        const Material& mat = mesh.materials.empty() ? kDefaultMaterial : mesh.materials[i];
        MatState& ms = p.mats[i];
        ms.diffuse[0] = ((mat.faceArgb >> 16) & 0xFF) / 255.0f;
        ms.diffuse[1] = ((mat.faceArgb >> 8) & 0xFF) / 255.0f;
        ms.diffuse[2] = (mat.faceArgb & 0xFF) / 255.0f;
        ms.alpha8 = mat.faceArgb >> 24;
        ms.blended = ms.alpha8 < 255;
        ms.invisible = ms.alpha8 == 0;
        ms.light = lights.ForMaterial(mat, ms.diffuse);
        FaceState& s = ms.fill;
        s = FaceState{};
        const Texture* tex = mat.texture.get();
        if (tex != nullptr && tex->width > 0 && tex->height > 0 &&
            tex->argb.size() >= size_t(tex->width) * size_t(tex->height)) {
            s.texture = tex;
            s.texMode = view.filter == TextureFilter::Linear ? TexMode::Linear : TexMode::Nearest;
            s.perspective = mesh.perspective;
            s.colourKey = tex->transparencyOn;
            s.keyRgb = tex->transparentArgb & 0xFFFFFFu;
        }
        s.fog = view.fogOn;
        s.smooth = view.fogOn || (lit && gouraud && lights.HasDirectional());
        s.fogRgb = view.fogArgb & 0xFFFFFFu;
        s.alpha = ms.blended ? Alpha256(ms.alpha8) : 256;
    }

    p.lights = lights;
    p.lights.BeginMesh(Vec3{toCamera.m[3][0], toCamera.m[3][1], toCamera.m[3][2]});
}

// Faces [begin, end) of a prepared pass (those of them its boxes did not pass
// over) in their order: culled, lit, clipped and handed to out. Reads only the frame and
// the pass, writes only out.
void Rasterizer::Impl::Walk(const MeshPass& pass, size_t begin, size_t end, Fills& out) const {
    const Mesh& mesh = *pass.mesh;
    const size_t nv = pass.nv, nm = pass.nm;
    const int fill = pass.fill;
    const bool lit = pass.lit, gouraud = pass.gouraud, hasNormals = pass.hasNormals, hasUvs = pass.hasUvs;
    const CamVert* verts = pass.verts.data();
    const MatState* mats = pass.mats.data();
    const SceneLights& lights = pass.lights;
    const auto& nmat = pass.nmat;
    uint64_t& triangles = out.triangles;
    const float fogRgb[3] = {float((view.fogArgb >> 16) & 0xFF), float((view.fogArgb >> 8) & 0xFF),
                             float(view.fogArgb & 0xFF)};

    // Inlined into both loops below: as a call, every face paid for it and
    // reloaded what the walk keeps in registers.
    auto drawFace = [&](const Face& face) __attribute__((always_inline)) {
        const uint32_t i0 = face.v[0], i1 = face.v[1], i2 = face.v[2];
        if (i0 >= nv || i1 >= nv || i2 >= nv) return;
        const CamVert& a = verts[i0];
        const CamVert& b = verts[i1];
        const CamVert& c = verts[i2];
        if ((a.out | b.out | c.out) & kInvalid) return;
        if (a.out & b.out & c.out & kRejectMask) return;

        const uint32_t clip = (a.out | b.out | c.out) & kClipMask;
        if (clip == 0) {
            // On screen already: the winding of the snapped corners decides,
            // exactly as the fill will see it (clockwise = front).
            const int64_t area2 = int64_t(b.X - a.X) * (c.Y - a.Y) - int64_t(c.X - a.X) * (b.Y - a.Y);
            if (area2 <= 0) return;
            if ((fill & kFillSolid) && !CoversPixelCentre(a, b, c, tgt)) {
                ++triangles;  // drawn, but between pixel centres
                return;
            }
        } else {
            // One-sided faces: front when clockwise as the camera sees it.
            const double e1x = double(b.x) - a.x, e1y = double(b.y) - a.y, e1z = double(b.z) - a.z;
            const double e2x = double(c.x) - a.x, e2y = double(c.y) - a.y, e2z = double(c.z) - a.z;
            const double nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
            if (!(nx * a.x + ny * a.y + nz * a.z < 0.0)) return;
        }

        const MatState& ms = mats[face.material < nm ? face.material : 0];
        if (ms.invisible) {
            ++triangles;
            return;
        }

        // Colours at the three corners.
        float col[3][3];
        const uint32_t idx[3] = {i0, i1, i2};
        const CamVert* cv[3] = {&a, &b, &c};
        if (!lit) {
            for (auto& cc : col)
                for (int k = 0; k < 3; ++k) cc[k] = ms.diffuse[k];
        } else if (!lights.HasDirectional()) {
            for (auto& cc : col)
                for (int k = 0; k < 3; ++k) cc[k] = Clamp01(ms.light.base[k]);
        } else if (gouraud) {
            const Vec3 fn = TransformVector(face.normal, nmat);
            for (int j = 0; j < 3; ++j) {
                const Vec3 n = hasNormals ? TransformVector(mesh.normals[idx[j]], nmat) : fn;
                lights.Shade(ms.light, Vec3{cv[j]->x, cv[j]->y, cv[j]->z}, n, col[j]);
            }
        } else {
            const Vec3 centre{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
            lights.Shade(ms.light, centre, TransformVector(face.normal, nmat), col[0]);
            for (int k = 0; k < 3; ++k) col[1][k] = col[2][k] = col[0][k];
        }

        // Corner attributes straight into screen vertices; the camera-space
        // positions join them only when the face must be clipped.
        ScreenVert sv[kMaxPolyVerts];
        const bool textured = ms.fill.texture != nullptr;
        for (int j = 0; j < 3; ++j) {
            ScreenVert& p = sv[j];
            p.X = cv[j]->X;
            p.Y = cv[j]->Y;
            p.w = cv[j]->w;
            p.u = hasUvs ? mesh.uvs[2 * idx[j]] : 0.0f;
            p.v = hasUvs ? mesh.uvs[2 * idx[j] + 1] : 0.0f;
            const float f = FogFactor(cv[j]->z);
            p.r = col[j][0] * (255.0f * f);
            p.g = col[j][1] * (255.0f * f);
            p.b = col[j][2] * (255.0f * f);
            p.fog = 1.0f - f;
            if (!textured && view.fogOn) {  // fold the fog colour in: it is linear too
                p.r += fogRgb[0] * p.fog;
                p.g += fogRgb[1] * p.fog;
                p.b += fogRgb[2] * p.fog;
            }
            p.edge = true;
        }

        if (fill == 0) {  // points: the face's own corners that are on screen
            bool any = false;
            for (int j = 0; j < 3; ++j) {
                if (cv[j]->out & kClipMask) continue;
                out.Point(sv[j], PackRgb(sv[j].r, sv[j].g, sv[j].b), ms.fill.alpha);
                any = true;
            }
            triangles += any;
            return;
        }

        int n = 3;
        if (clip != 0) {
            ClipPoly poly;
            poly.n = 3;
            for (int j = 0; j < 3; ++j) {
                const ScreenVert& s = sv[j];
                poly.v[j] = ClipVert{cv[j]->x, cv[j]->y, cv[j]->z, s.u, s.v, s.r, s.g, s.b, s.fog, true,
                                     static_cast<int8_t>(j)};
            }
            ClipPolygon(fr, clip, poly);
            if (poly.n < 3) return;
            // Corners that survive keep the position every other face sharing
            // them was drawn with; only the new points are projected here.
            const ScreenVert orig[3] = {sv[0], sv[1], sv[2]};
            for (int j = 0; j < poly.n; ++j) {
                const ClipVert& p = poly.v[j];
                if (p.src >= 0 && (cv[p.src]->out & kClipMask) == 0) {
                    sv[j] = orig[p.src];
                    sv[j].edge = p.edge;
                } else {
                    sv[j] = Project(fr, p);
                }
            }
            n = poly.n;
        }
        ++triangles;

        if (fill == kFillWireframe) {
            for (int j = 0; j < n; ++j) {
                if (!sv[j].edge) continue;
                const ScreenVert& e = sv[(j + 1) % n];
                out.Line(sv[j], e, PackRgb(sv[j].r, sv[j].g, sv[j].b), ms.fill.alpha);
            }
        } else if (ms.blended) {
            Queued& qd = out.queued.emplace_back();
            qd.s = ms.fill;
            qd.key = (a.z + b.z + c.z) * (1.0f / 3.0f);
            qd.n = n;
            std::copy(sv, sv + n, qd.v);
        } else {
            out.Polygon(ms.fill, sv, n);
        }
    };

    if (!pass.listed) {
        for (size_t i = begin; i < end; ++i) drawFace(mesh.faces[i]);
        return;
    }
    // begin is a multiple of 64; faces past end in its last word are left alone.
    for (size_t w = begin / 64; w * 64 < end; ++w) {
        uint64_t bits = pass.faceBits[w];
        if (end - w * 64 < 64) bits &= (uint64_t(1) << (end - w * 64)) - 1;
        for (; bits != 0; bits &= bits - 1) drawFace(mesh.faces[w * 64 + static_cast<size_t>(__builtin_ctzll(bits))]);
    }
}

bool ProjectPoint(const RenderView& view, const Vec3& p, float* x, float* y) {
    const Vec3 c = TransformPoint(p, view.view);
    *x = 0.0f;
    *y = 0.0f;
    if (!(c.z > 0.0f) || !(view.field > 0.0f)) return false;
    const float scale = (view.width * 0.5f) / view.field;
    const float sx = view.width * 0.5f + c.x / c.z * scale;
    const float sy = view.height * 0.5f - c.y / c.z * scale;
    if (!std::isfinite(sx) || !std::isfinite(sy)) return false;
    *x = sx;
    *y = sy;
    return true;
}

}  // namespace plat::r3d
