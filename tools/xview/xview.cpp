// xview - renders one or more .x files into a PNG through the game's own 3D path
// (headless display, Scene3D, LoadMesh, Object3D, RenderScene), so a mesh looks
// exactly as the game will show it. Textures are found beside the first file.
//
//   xview FILE.x [FILE2.x ...] --out PIC.png [--scale S] [--quality Q]
//         [--camera X,Y,Z] [--look X,Y,Z] [--background 0xAARRGGBB] [--ambient 0xAARRGGBB]
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/engine.h"
#include "app/start_up.h"
#include "display/display.h"
#include "platform/backend.h"
#include "platform/surface.h"
#include "scene/object3d.h"
#include "scene/scene3d.h"

namespace fs = std::filesystem;

namespace {

// Renders mesh files into one PNG without a window: the command line is read in full, then the
// meshes are loaded and placed at the origin, a camera is set and a single frame is drawn and
// saved. The Parse helpers return false on a null or malformed argument, and main turns that into
// a message. The order in main matters, since paths are made absolute before the working folder
// changes, and the camera is placed from the joint box of all the models. The exit code is 0 on
// success, 1 when the run fails and 2 for a bad command line.
const char* kUsage =
    "usage: xview FILE.x [FILE2.x ...] --out PIC.png [--scale S] [--quality Q]\n"
    "             [--camera X,Y,Z] [--look X,Y,Z] [--background 0xAARRGGBB] [--ambient 0xAARRGGBB]\n"
    "  --quality  flat (0x88, default), gouraud (0x89), unlit (0x80), wireframe (0x40) or a number\n"
    "  --camera   eye position; default: placed to frame every model\n"
    "  --look     point looked at; default: the centre of the models\n";

// A bad command line: exit code 2.
int Fail(const char* fmt, const char* arg = "") {
    std::fprintf(stderr, "xview: ");
    // fmt is used as a printf format with one text argument. A message without %s is fine, because
    // printf ignores surplus arguments.
    std::fprintf(stderr, fmt, arg);
    std::fprintf(stderr, "\n");
    return 2;
}

// A failure of the run itself (a file, the scene): exit code 1.
int FailRun(const char* fmt, const char* arg = "") {
    Fail(fmt, arg);
    return 1;
}

bool ParseFloat(const char* s, float* out) {
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    // errno was cleared first because strtod sets it on a range error but never resets it. The end
    // test refuses trailing text such as "2x", and isfinite refuses "inf" and "nan", which strtod
    // accepts.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *out = static_cast<float>(v);
    return true;
}

bool ParseVec(const char* s, Vec3* out) {
    if (s == nullptr) return false;
    std::string t(s);
    float v[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t comma = t.find(',', start);
        // A comma must follow the first two parts and must not follow the third, so "1,2" fails at
        // the second part and "1,2,3,4" at the third. out is written only once all three have
        // parsed.
        if ((i < 2) != (comma != std::string::npos)) return false;
        std::string part = t.substr(start, i < 2 ? comma - start : std::string::npos);
        if (!ParseFloat(part.c_str(), &v[i])) return false;
        start = comma + 1;
    }
    *out = {v[0], v[1], v[2]};
    return true;
}

bool ParseColour(const char* s, uint32_t* out) {
    if (s == nullptr || *s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(s, &end, 0);
    // strtoul accepts a minus sign and wraps the value round, hence the test for '-'. The upper
    // limit matters where unsigned long has 64 bits. Base 0 lets both 0x and decimal forms
    // through.
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFul || s[0] == '-') return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool ParseQuality(const char* s, int* out) {
    if (s == nullptr) return false;
    struct Named { const char* name; int value; } names[] = {
        {"flat", kRenderFlat}, {"gouraud", kRenderGouraud}, {"unlit", kRenderUnlitFlat},
        {"wireframe", kRenderWireframe}};
    // Names are tried first, and whatever matches none must be a whole number from -1 to 0xFFFF,
    // in decimal or with 0x.
    for (const Named& n : names)
        if (std::strcmp(s, n.name) == 0) {
            *out = n.value;
            return true;
        }
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 0);
    // The test for an empty string is needed because strtol then stops at once, on the closing
    // zero, which the end test alone would accept.
    if (errno != 0 || *s == '\0' || *end != '\0' || v < -1 || v > 0xFFFF) return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::string out;
    float scale = 1.0f;
    int quality = kRenderFlat;
    bool haveCamera = false, haveLook = false;
    Vec3 camera, look;
    uint32_t background = 0xFF000000u, ambient = 0xFF666666u;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Null when the option is the last word. The parsers refuse null, and the messages below
        // replace it with "" before printing.
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--out") {
            if (next == nullptr) return Fail("--out needs a file name");
            out = next, ++i;
        } else if (a == "--scale") {
            // Tested after the narrowing to float: 1e-60 is a valid double but becomes 0 as a
            // float, and is refused here.
            if (!ParseFloat(next, &scale) || !(scale > 0.0f)) return Fail("--scale needs a positive number, not '%s'", next ? next : "");
            ++i;
        } else if (a == "--quality") {
            if (!ParseQuality(next, &quality)) return Fail("--quality needs flat, gouraud, unlit, wireframe or a number, not '%s'", next ? next : "");
            ++i;
        } else if (a == "--camera") {
            if (!ParseVec(next, &camera)) return Fail("--camera needs X,Y,Z, not '%s'", next ? next : "");
            haveCamera = true, ++i;
        } else if (a == "--look") {
            if (!ParseVec(next, &look)) return Fail("--look needs X,Y,Z, not '%s'", next ? next : "");
            haveLook = true, ++i;
        } else if (a == "--background") {
            if (!ParseColour(next, &background)) return Fail("--background needs a colour 0xAARRGGBB, not '%s'", next ? next : "");
            ++i;
        } else if (a == "--ambient") {
            if (!ParseColour(next, &ambient)) return Fail("--ambient needs a colour 0xAARRGGBB, not '%s'", next ? next : "");
            ++i;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            std::fputs(kUsage, stderr);
            return Fail("unknown option '%s'", a.c_str());
        } else {
            // Only words that begin with two dashes are refused as options, so a name such as
            // -part.x is taken as a file.
            files.push_back(a);
        }
    }
    if (files.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return Fail(files.empty() ? "no .x file given" : "no --out PIC.png given");
    }
    // A file's place in the list is also its mesh number in LoadMesh, so these numbers stay within
    // 0 to 255.
    if (files.size() > 256) return Fail("at most 256 files");

    // Paths are taken before moving to the first file's folder (the data folder,
    // where its textures are searched).
    std::error_code ec;
    const fs::path outPath = fs::absolute(out, ec);
    std::vector<fs::path> abs;
    for (const std::string& f : files) {
        fs::path p = fs::absolute(f, ec);
        if (ec || !fs::is_regular_file(p, ec)) return FailRun("cannot read '%s'", f.c_str());
        abs.push_back(p);
    }
    const fs::path folder = abs[0].parent_path();
    fs::current_path(folder, ec);
    if (ec) return FailRun("cannot enter the folder of '%s'", files[0].c_str());

    StartWindowlessEngine(WithScene::Yes);
    // The display is set up before the scene, and when it fails the scene is not tried.
    if (!display->Setup() || !scene3D->Create()) return FailRun("the 3D scene could not be set up");

    std::vector<std::unique_ptr<Object3D>> objects;
    // The box starts inside out, so the first model's limits replace the infinities whatever their
    // sign.
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t i = 0; i < abs.size(); ++i) {
        // A file in another folder gets a path such as ../other/b.x. When no relative path can be
        // formed, the absolute one is used.
        std::string rel = fs::relative(abs[i], folder, ec).string();
        if (ec || rel.empty()) rel = abs[i].string();
        if (!LoadMesh(static_cast<int>(i), rel.c_str(), scale, quality, 1))
            return FailRun("'%s' did not load (see the log above)", files[i].c_str());
        auto o = std::make_unique<Object3D>();
        if (!o->Create(static_cast<int>(i), 0, 0, 0, nullptr)) return FailRun("cannot show '%s'", files[i].c_str());
        // box holds the three low corner values first and the three high ones after them, so k + 3
        // is the high end of the same axis.
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], o->box[k]);
            hi[k] = std::fmax(hi[k], o->box[k + 3]);
        }
        std::printf("%s: box (%g, %g, %g) .. (%g, %g, %g)\n", files[i].c_str(), o->box[0], o->box[1], o->box[2],
                    o->box[3], o->box[4], o->box[5]);
        objects.push_back(std::move(o));
    }

    const Vec3 centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    // Half the diagonal of the joint box, which is the radius of a sphere around it: sides of 2, 2
    // and 1 give a diagonal of 3 and a radius of 1.5.
    const float radius = 0.5f * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                                          (hi[2] - lo[2]) * (hi[2] - lo[2]));
    if (!haveLook) look = centre;
    if (!haveCamera) {
        // From above, front and left, far enough that the bounding sphere fits the
        // narrower (vertical) field: half height 0.375 at the front plane 1.0.
        const double halfAngle = std::atan(0.375);
        // A sphere touches the edges of the view at radius / sin, not radius / tan. sin(halfAngle)
        // is about 0.351, so a radius of 1.5 gives 4.27, and 4.49 with the 5 percent margin. The
        // minimum of 2 keeps small models behind the front plane at 1.0.
        const double dist = std::fmax(radius / std::sin(halfAngle) * 1.05, 2.0);
        const double d[3] = {-0.45, 0.55, -0.70};
        // d is not of unit length, so it is divided by n to make dist the true distance from the
        // point looked at.
        const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        camera = {static_cast<float>(look.x + d[0] / n * dist), static_cast<float>(look.y + d[1] / n * dist),
                  static_cast<float>(look.z + d[2] / n * dist)};
        // Only a warning: the picture is still drawn, though its far parts may be cut off.
        if (dist + radius > 1000.0)
            std::fprintf(stderr, "xview: the models reach beyond the back plane (1000) from this camera; try a smaller --scale\n");
    }
    Vec3 dir{look.x - camera.x, look.y - camera.y, look.z - camera.z};
    // A zero direction cannot orient a camera. Both points may come from the command line, so this
    // counts as a bad command line, exit code 2.
    if (dir.x == 0 && dir.y == 0 && dir.z == 0) return Fail("--camera and --look are the same point");
    Vec3 up{0, 1, 0};
    // An up vector along the line of sight leaves the camera's roll undefined, so the z axis takes
    // its place.
    if (dir.x == 0 && dir.z == 0) up = {0, 0, 1};  // looking straight up or down
    SetCameraPosition(camera.x, camera.y, camera.z);
    SetCameraOrientation(dir.x, dir.y, dir.z, up.x, up.y, up.z);
    SetBackgroundColor(background);
    SetAmbientColor(ambient);
    RenderScene();
    std::printf("camera (%g, %g, %g) looking at (%g, %g, %g)\n", camera.x, camera.y, camera.z, look.x, look.y, look.z);

    // The picture is taken from the back surface while the scene still exists. The result is kept
    // rather than acted on, so the teardown below runs even when writing fails.
    const bool written = plat::WritePng(outPath.c_str(), *display->BackSurface());
    // The objects are hidden and released before the scene they stand in is destroyed.
    for (auto& o : objects) {
        o->Hide();
        o->Release();
    }
    scene3D->Destroy();
    if (!written) return FailRun("cannot write '%s'", outPath.c_str());
    std::printf("wrote %s\n", outPath.c_str());
    return 0;
}
