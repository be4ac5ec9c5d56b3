// present_path_test.cpp - the SDL backend's choice of the way to the screen
// from the renderer's name: software GL and SDL's software renderer take the
// window surface, a real GPU the renderer.
#include <gtest/gtest.h>

#include "platform/sdl/present_path.h"

namespace {

TEST(Presentation, SoftwareGlTakesTheWindowSurfaceAndARealGpuTheRenderer) {
    using plat::PresentPath;
    struct Case {
        const char* sdlName;
        const char* gl;
        PresentPath path;
    };
    const Case cases[] = {
        {"opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", PresentPath::WindowSurface},
        {"opengles2", "softpipe", PresentPath::WindowSurface},
        {"opengl", "Software Rasterizer", PresentPath::WindowSurface},
        {"opengl", "Mesa X11 swrast", PresentPath::WindowSurface},
        {"software", nullptr, PresentPath::WindowSurface},
        {nullptr, nullptr, PresentPath::WindowSurface},  // no accelerated renderer (8-bit desktop)
        {"", nullptr, PresentPath::WindowSurface},
        {"opengl", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", PresentPath::Renderer},
        {"opengl", "NVIDIA GeForce GTX 1060/PCIe/SSE2", PresentPath::Renderer},
        {"opengles2", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", PresentPath::Renderer},
        {"vulkan", nullptr, PresentPath::Renderer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ChoosePresentPath(c.sdlName, c.gl), c.path)
            << (c.sdlName ? c.sdlName : "(none)") << " / " << (c.gl ? c.gl : "-");
}

}  // namespace
