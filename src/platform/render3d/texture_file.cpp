// texture_file.cpp - BMP files as textures, read with SDL (any depth it reads),
// converted to 0xAARRGGBB.
#include <SDL.h>

#include "platform/files.h"
#include "platform/render3d/mesh_builder.h"

namespace plat::r3d {
namespace {

// A texture bigger than this is a broken file, not a picture of ours.
constexpr int kMaxTextureSide = 8192;

std::shared_ptr<Texture> FromRw(SDL_RWops* rw) {
    if (rw == nullptr) return nullptr;
    SDL_Surface* s = SDL_LoadBMP_RW(rw, 1);
    if (s == nullptr) return nullptr;
    std::shared_ptr<Texture> tex;
    if (s->w > 0 && s->h > 0 && s->w <= kMaxTextureSide && s->h <= kMaxTextureSide) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (c != nullptr) {
            tex = std::make_shared<Texture>();
            tex->width = c->w;
            tex->height = c->h;
            tex->argb.resize(size_t(c->w) * c->h);
            SDL_LockSurface(c);
            for (int y = 0; y < c->h; ++y) {
                const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c->pixels) + y * c->pitch);
                for (int x = 0; x < c->w; ++x) tex->argb[size_t(y) * c->w + x] = row[x] | 0xFF000000u;
            }
            SDL_UnlockSurface(c);
            SDL_FreeSurface(c);
        }
    }
    SDL_FreeSurface(s);
    return tex;
}

}  // namespace

std::shared_ptr<Texture> LoadBmpTexture(const char* path) {
    return FromRw(SDL_RWFromFile(NativePath(path).c_str(), "rb"));
}

std::shared_ptr<Texture> LoadBmpTextureFromMemory(const void* data, size_t size) {
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return nullptr;
    return FromRw(SDL_RWFromConstMem(data, static_cast<int>(size)));
}

}  // namespace plat::r3d
