// present_path.cpp - the choice of the way to the screen (see present_path.h).
#include "platform/sdl/present_path.h"

#include <strings.h>

#include <cctype>
#include <string>

namespace plat {
namespace {

bool ContainsNoCase(const char* text, const char* word) {
    std::string t(text), w(word);
    // The cast matters where char is signed: a driver string byte above 0x7F would reach tolower
    // as a negative number, which is undefined.
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t.find(w) != std::string::npos;
}

}  // namespace

PresentPath ChoosePresentPath(const char* sdlRendererName, const char* glRenderer) {
    if (sdlRendererName == nullptr || *sdlRendererName == '\0') return PresentPath::WindowSurface;
    if (strcasecmp(sdlRendererName, "software") == 0) return PresentPath::WindowSurface;
    // Null also comes from a GL renderer whose string could not be read; it then counts as a real
    // GPU.
    if (glRenderer != nullptr) {
        // Substrings, because drivers add details: "llvmpipe (LLVM ...)" still matches "llvmpipe".
        for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
            if (ContainsNoCase(glRenderer, word)) return PresentPath::WindowSurface;
    }
    return PresentPath::Renderer;
}

}  // namespace plat
