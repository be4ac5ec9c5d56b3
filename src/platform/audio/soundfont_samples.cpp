// soundfont_samples.cpp - a SoundFont's samples resident where a piece needs them
// (see soundfont_samples.h).
//
// The font's structure is read here too, as far as it says which samples a
// preset plays: preset headers, their zones' instruments, the instruments'
// zones' samples, and where each sample lies in the sample chunk. A font this
// reader cannot follow keeps its samples resident, as before.
#include "platform/audio/soundfont_samples.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

namespace plat::audio::detail {
namespace {

// Reads of at least this size are the sample chunk (the rest of a font is read
// in small pieces).
constexpr int64_t kBigRead = 1 << 20;
// Words read in around each sample: interpolation looks a few samples past
// either end, and a loop may reach into the zero words that follow a sample.
constexpr uint32_t kMarginWords = 64;
constexpr uint32_t kMaxPdta = 64u << 20;

struct OpenFile {
    int fd = -1;
    std::string path;
    int64_t pos = 0;
};

struct SampleRange {
    uint32_t first = 0, last = 0;  // words, from the start of the sample chunk
};

// What is known of the one font whose samples are managed.
struct Font {
    std::string path;
    char* buffer = nullptr;  // the library's copy of the sample chunk
    int64_t size = 0;        // bytes
    int64_t fileOffset = 0;  // of the chunk's first byte in the file
    bool fresh = false;      // read since the last ReleaseFreshSamples
    bool released = false;   // its pages were given back: presets must be read in
    std::vector<bool> pageIn;
    bool locked = false;  // the library had locked the samples in memory
    int fd = -1;  // the font as it was read, kept open so a replaced file cannot mix in
    std::map<std::pair<int, int>, std::vector<SampleRange>> presets;
};

std::mutex lock;
Font font;  // guarded by lock

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool ReadAt(int fd, int64_t at, void* to, size_t n) {
    auto* out = static_cast<uint8_t*>(to);
    while (n > 0) {
        const ssize_t got = pread(fd, out, n, at);
        if (got <= 0) return false;
        out += got;
        at += got;
        n -= size_t(got);
    }
    return true;
}

// A regular file only: opened without waiting (a FIFO put in the font's place
// would block the open for ever), then checked.
int OpenRegular(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// ---- the file callbacks of the loader ----

void* CallbackOpen(const char* path) {
    const int fd = OpenRegular(path);
    if (fd < 0) return nullptr;
    return new OpenFile{fd, path, 0};
}

int CallbackRead(void* buf, fluid_long_long_t count, void* handle) {
    auto* f = static_cast<OpenFile*>(handle);
    if (count < 0 || !ReadAt(f->fd, f->pos, buf, size_t(count))) return FLUID_FAILED;
    if (count >= kBigRead) {
        std::lock_guard<std::mutex> g(lock);
        if (font.fd >= 0) close(font.fd);
        font = Font{};
        font.path = f->path;
        font.buffer = static_cast<char*>(buf);
        font.size = count;
        font.fileOffset = f->pos;
        font.fresh = true;
    }
    f->pos += count;
    return FLUID_OK;
}

int CallbackSeek(void* handle, fluid_long_long_t offset, int origin) {
    auto* f = static_cast<OpenFile*>(handle);
    int64_t to = offset;
    if (origin == SEEK_CUR) to += f->pos;
    else if (origin == SEEK_END) {
        struct stat st{};
        if (fstat(f->fd, &st) != 0) return FLUID_FAILED;
        to += st.st_size;
    } else if (origin != SEEK_SET) {
        return FLUID_FAILED;
    }
    if (to < 0) return FLUID_FAILED;
    f->pos = to;
    return FLUID_OK;
}

fluid_long_long_t CallbackTell(void* handle) { return static_cast<OpenFile*>(handle)->pos; }

int CallbackClose(void* handle) {
    auto* f = static_cast<OpenFile*>(handle);
    close(f->fd);
    delete f;
    return FLUID_OK;
}

// ---- which samples a preset plays ----

struct Chunk {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Reads the font's preset data and fills font.presets; false when the file is
// not laid out as this reader expects (then nothing is released).
bool IndexFont(int fd) {
    uint8_t head[12];
    if (!ReadAt(fd, 0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0)
        return false;
    const int64_t end = 8 + int64_t(U32(head + 4));
    std::vector<uint8_t> pdta;
    for (int64_t at = 12; at + 12 <= end;) {
        uint8_t c[12];
        if (!ReadAt(fd, at, c, sizeof c)) return false;
        const uint32_t size = U32(c + 4);
        if (std::memcmp(c, "LIST", 4) == 0 && std::memcmp(c + 8, "pdta", 4) == 0) {
            if (size < 4 || size > kMaxPdta) return false;
            pdta.resize(size - 4);
            if (!ReadAt(fd, at + 12, pdta.data(), pdta.size())) return false;
            break;
        }
        at += 8 + int64_t(size) + (size & 1);
    }
    std::map<std::string, Chunk> sub;
    for (size_t at = 0; at + 8 <= pdta.size();) {
        const uint32_t size = U32(pdta.data() + at + 4);
        if (size > pdta.size() - at - 8) return false;
        sub[std::string(reinterpret_cast<const char*>(pdta.data() + at), 4)] = Chunk{pdta.data() + at + 8, size};
        at += 8 + size + (size & 1);
    }
    const Chunk phdr = sub["phdr"], pbag = sub["pbag"], pgen = sub["pgen"], inst = sub["inst"], ibag = sub["ibag"],
                igen = sub["igen"], shdr = sub["shdr"];
    const size_t nPhdr = phdr.size / 38, nPbag = pbag.size / 4, nPgen = pgen.size / 4, nInst = inst.size / 22,
                 nIbag = ibag.size / 4, nIgen = igen.size / 4, nShdr = shdr.size / 46;
    if (nPhdr < 2 || nInst < 2 || nShdr < 1) return false;
    constexpr uint16_t kInstrument = 41, kSampleId = 53;
    // The generators of the zones from bag first to bag last (exclusive).
    const auto gens = [](const Chunk& bags, size_t nBags, const Chunk& gen, size_t nGen, size_t first, size_t last,
                         uint16_t oper, std::vector<uint16_t>& out) {
        for (size_t b = first; b < last && b + 1 < nBags; ++b) {
            const size_t g0 = U16(bags.data + 4 * b), g1 = std::min<size_t>(U16(bags.data + 4 * (b + 1)), nGen);
            for (size_t g = g0; g < g1; ++g)
                if (U16(gen.data + 4 * g) == oper) out.push_back(U16(gen.data + 4 * g + 2));
        }
    };
    for (size_t p = 0; p + 1 < nPhdr; ++p) {
        const uint8_t* h = phdr.data + 38 * p;
        std::vector<uint16_t> instruments, samples;
        gens(pbag, nPbag, pgen, nPgen, U16(h + 24), U16(h + 38 + 24), kInstrument, instruments);
        for (uint16_t i : instruments) {
            if (size_t(i) + 1 >= nInst) continue;
            gens(ibag, nIbag, igen, nIgen, U16(inst.data + 22 * i + 20), U16(inst.data + 22 * (i + 1) + 20), kSampleId,
                 samples);
        }
        std::vector<SampleRange>& ranges = font.presets[{U16(h + 22), U16(h + 20)}];
        for (uint16_t s : samples) {
            if (s >= nShdr) continue;
            const uint8_t* sh = shdr.data + 46 * s;
            const uint32_t start = U32(sh + 20), stop = U32(sh + 24), loopStart = U32(sh + 28), loopEnd = U32(sh + 32);
            const uint32_t first = std::min(start, loopStart), last = std::max(stop, loopEnd);
            ranges.push_back({first > kMarginWords ? first - kMarginWords : 0, last + kMarginWords});
        }
    }
    return true;
}

// Reads the pages of the buffer over words [first, last] back from the file.
void ReadIn(int fd, const SampleRange& r) {
    const int64_t page = sysconf(_SC_PAGESIZE);
    const auto base = reinterpret_cast<uintptr_t>(font.buffer);
    const int64_t from = std::min<int64_t>(int64_t(r.first) * 2, font.size);
    const int64_t to = std::min<int64_t>((int64_t(r.last) + 1) * 2, font.size);
    for (uintptr_t p = (base + uintptr_t(from)) / page * page; p < base + uintptr_t(to); p += uintptr_t(page)) {
        const size_t index = (p - base / page * page) / page;
        if (index >= font.pageIn.size() || font.pageIn[index]) continue;
        const uintptr_t lo = std::max(p, base), hi = std::min(p + uintptr_t(page), base + uintptr_t(font.size));
        if (!ReadAt(fd, font.fileOffset + int64_t(lo - base), reinterpret_cast<void*>(lo), hi - lo)) continue;
        font.pageIn[index] = true;
        if (font.locked) mlock(reinterpret_cast<void*>(p), size_t(page));
    }
}

}  // namespace

void AddSampleTrackingLoader(fluid_synth_t* synth, fluid_settings_t* settings) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (loader == nullptr) return;
    fluid_sfloader_set_callbacks(loader, CallbackOpen, CallbackRead, CallbackSeek, CallbackTell, CallbackClose);
    fluid_synth_add_sfloader(synth, loader);
}

void ReleaseFreshSamples(const std::string& path) {
    std::lock_guard<std::mutex> g(lock);
    if (!font.fresh || font.path != path) return;
    font.fresh = false;
    font.fd = OpenRegular(path.c_str());
    if (font.fd < 0 || !IndexFont(font.fd)) return;
    const int64_t page = sysconf(_SC_PAGESIZE);
    const auto base = reinterpret_cast<uintptr_t>(font.buffer);
    const uintptr_t firstWhole = (base + page - 1) / page * page;
    const uintptr_t endWhole = (base + uintptr_t(font.size)) / page * page;
    const uintptr_t firstPage = base / page * page;
    font.pageIn.assign((base + uintptr_t(font.size) - firstPage + page - 1) / page, true);
    if (endWhole <= firstWhole) return;
    // The pages wholly inside the buffer read as zeros until read in again; the
    // two partial ones at its ends share their page with other memory and stay.
    // The library locks the samples into memory where it may (synth.lock-memory);
    // pages read in again are locked the same way.
    void* whole = reinterpret_cast<void*>(firstWhole);
    font.locked = munlock(whole, endWhole - firstWhole) == 0;
    if (madvise(whole, endWhole - firstWhole, MADV_DONTNEED) != 0) return;
    for (uintptr_t p = firstWhole; p < endWhole; p += uintptr_t(page)) font.pageIn[(p - firstPage) / page] = false;
    font.released = true;
}

void MakePresetsResident(const std::string& path, const std::vector<std::pair<int, int>>& presets) {
    std::lock_guard<std::mutex> g(lock);
    if (!font.released || font.path != path) return;
    for (const auto& key : presets) {
        const auto it = font.presets.find(key);
        if (it == font.presets.end()) continue;
        for (const SampleRange& r : it->second) ReadIn(font.fd, r);
    }
}

}  // namespace plat::audio::detail
