// present_path.h - the SDL backend's way to the screen: SDL's renderer (a real
// GPU scales for us), or the window surface with the scaling done once by the
// shared PictureScaler. KORRIN_PRESENT=renderer or =surface forces one.
#pragma once

namespace plat {

enum class PresentPath { Renderer, WindowSurface };
// From SDL's name of the renderer it made (null or empty: none could be made) and,
// for a GL renderer, the GL_RENDERER string: software GL (llvmpipe, softpipe,
// swrast) and SDL's software renderer take the window surface.
PresentPath ChoosePresentPath(const char* sdlRendererName, const char* glRenderer);

}  // namespace plat
