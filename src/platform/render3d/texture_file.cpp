// texture_file.cpp - BMP files as textures, read with SDL (any depth it reads),
// converted to 0xAARRGGBB.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/render3d/mesh_builder.h"

namespace plat::r3d {
namespace {

// A texture bigger than this is a broken file, not a picture of ours.
constexpr int kMaxTextureSide = 8192;

// SDL sizes (and clears) the picture from the header before reading a pixel,
// so a few hostile bytes could have it claim gigabytes. The header is checked
// first: sides within kMaxTextureSide, and uncompressed pixel rows that the
// file really holds.
bool HeaderFits(const uint8_t* p, size_t size) {
    auto u16 = [&](size_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (size < 26 || p[0] != 'B' || p[1] != 'M') return false;
    const uint32_t offset = u32(10), header = u32(14);
    int64_t w, h;
    uint32_t bpp, compression = 0;
    if (header == 12) {  // the old core header: 16-bit sides
        w = u16(18), h = static_cast<int16_t>(u16(20)), bpp = u16(24);
    } else {
        if (size < 34) return false;
        w = static_cast<int32_t>(u32(18)), h = static_cast<int32_t>(u32(22)), bpp = u16(28), compression = u32(30);
    }
    if (h < 0) h = -h;
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide || bpp == 0 || bpp > 32) return false;
    if (compression == 0 || compression == 3) {
        const int64_t row = ((w * bpp + 31) / 32) * 4;
        if (offset > size || row * h > static_cast<int64_t>(size - offset)) return false;
    }
    return true;
}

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
    std::string data;
    // Room for the largest picture we take, 8192 x 8192 at 32 bits, and its header.
    if (!ReadWholeFile(path, &data, size_t(kMaxTextureSide) * kMaxTextureSide * 4 + 65536)) return nullptr;
    return LoadBmpTextureFromMemory(data.data(), data.size());
}

std::shared_ptr<Texture> LoadBmpTextureFromMemory(const void* data, size_t size) {
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return nullptr;
    if (!HeaderFits(static_cast<const uint8_t*>(data), size)) return nullptr;
    return FromRw(SDL_RWFromConstMem(data, static_cast<int>(size)));
}

}  // namespace plat::r3d
