// text_renderer.cpp - FreeType glyphs drawn on Surfaces like GDI text, with
// fontconfig choosing the font file. One FT_Face per font file and one
// rasterised bitmap per (face, cell size, character) are kept for the whole run.
#include "platform/gfx2d/text_renderer.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend.h"
#include "platform/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

// ---- UTF-8 and cell counting ---------------------------------------------------

int DecodeUtf8(const char* s, uint32_t* codepoint) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and pass the ASCII
    // test.
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    const uint32_t bad = 0xFFFD;
    if (u[0] < 0x80) {
        *codepoint = u[0];
        return 1;
    }
    int len;
    uint32_t cp;
    // The lead byte's top bits give the length and its remaining bits start the value. E3 81 82
    // starts as 3, then takes 6 bits from each following byte: 0xC1, then 0x3042.
    if ((u[0] & 0xE0) == 0xC0) {
        len = 2;
        cp = u[0] & 0x1F;
    } else if ((u[0] & 0xF0) == 0xE0) {
        len = 3;
        cp = u[0] & 0x0F;
    } else if ((u[0] & 0xF8) == 0xF0) {
        len = 4;
        cp = u[0] & 0x07;
    } else {
        *codepoint = bad;
        return 1;
    }
    for (int i = 1; i < len; ++i) {
        if ((u[i] & 0xC0) != 0x80) {  // also stops at the NUL
            *codepoint = bad;
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded
            // afresh: E3 41 gives U+FFFD and then 'A'.
            return 1;
        }
        cp = (cp << 6) | (u[i] & 0x3F);
    }
    // Smallest value that needs each length, indexed by len. It rejects overlong forms such as C0
    // 80, which would otherwise decode to 0; surrogates and values past 0x10FFFF are refused as
    // well.
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *codepoint = bad;
        return 1;
    }
    *codepoint = cp;
    return len;
}

// Works on ranges alone, not on the font: é (U+00E9) counts as two cells, and so does the U+FFFD
// that stands for a malformed byte.
int CharCells(uint32_t cp) {
    if (cp < 0x80) return 1;
    if (cp >= 0xFF61 && cp <= 0xFF9F) return 1;  // half-width katakana
    return 2;
}

// Control characters, newline included, count 1 here, whereas TextWidth gives them no width. text
// must not be null.
int DoubleByteLength(const char* text) {
    int n = 0;
    while (*text) {
        uint32_t cp;
        text += DecodeUtf8(text, &cp);
        n += CharCells(cp);
    }
    return n;
}

size_t Utf8SafeLength(const char* s, size_t len) {
    // Step back over at most three continuation bytes to the lead byte of the
    // last sequence; drop that sequence if it does not fit in len.
    size_t i = len;
    int back = 0;
    while (i > 0 && back < 4 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++back;
    }
    // No lead byte was found, because s is empty or holds only continuation bytes, so there is no
    // sequence to drop.
    if (i == 0) return len;
    auto lead = static_cast<unsigned char>(s[i - 1]);
    size_t need = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    size_t have = static_cast<size_t>(back) + 1;
    // For 61 E3 81 82 cut at len 3, one continuation byte is stepped over, the lead E3 needs 3
    // bytes but has 2, and the result is 1. With len 4 it is complete and 4 is returned.
    if (lead >= 0x80 && have < need) return i - 1;
    return len;
}

namespace {

// ---- fonts ----------------------------------------------------------------------

struct Glyph {
    int left = 0, top = 0;  // bitmap origin relative to pen position and baseline
    int width = 0, rows = 0;
    // One byte per pixel, 0 to 255, in width * rows order without row padding. Empty when the
    // glyph has no ink or could not be loaded.
    std::vector<uint8_t> coverage;
};

// One opened font file. id is its index in both fonts_ and paths_ and also part of the glyph key.
// The unit fields are in the font's own design units and are scaled to pixels when a size is set.
struct Font {
    FT_Face face = nullptr;
    int id = 0;
    int unitsPerEm = 1000;
    int ascentUnits = 800, descentUnits = 200;  // cell height = ascent + descent
    int halfAdvanceUnits = 500;                 // advance of a half-width character
    int sizeW = -1, sizeH = -1;                 // size currently set on the face
};

struct Metrics {
    int ascent;  // pixels from the cell top to the baseline
};

constexpr int kMaxCell = 2047;  // keeps a wild size from rasterising huge bitmaps; 11 bits of the glyph key
constexpr size_t kMaxCachedGlyphs = 20000;
constexpr size_t kMaxCachedBytes = size_t(32) << 20;
constexpr size_t kMaxFallbacks = 64;
constexpr const char* kGameFace = "標準ゴシック";  // fonts tried when the chosen one is unusable

class FontCache {
public:
    // Faces belong to the library and must go before it.
    ~FontCache() {
        for (auto& f : fonts_) FT_Done_Face(f->face);
        if (library_) FT_Done_FreeType(library_);
        // The program's only fontconfig user: hand its configuration back too.
        if (fcUsed_) FcFini();
    }

    std::mutex mutex;

    Font* FontFor(const char* faceName) {
        std::string key = faceName ? faceName : "";
        auto it = byName_.find(key);
        if (it != byName_.end()) return it->second;
        Font* font = nullptr;
        const std::string& file = FileFor(key);
        std::string why;
        // The game's own face is its Japanese text; a face it names otherwise need only be itself.
        const bool japanese = key.empty() || key == kGameFace;
        if (!file.empty()) font = Open(file, japanese, why);
        if (font == nullptr) font = Fallback(key, file, why);
        byName_[key] = font;
        return font;
    }

    // The file of the font that draws the face, once FontFor has found it;
    // until then (or when none does) the first one tried.
    std::string FileInUse(const char* faceName) {
        const Font* font = FontFor(faceName);
        return font != nullptr ? paths_[font->id] : FileFor(faceName ? faceName : "");
    }

    // The reference stays valid while the cache lives: nothing erases from files_, and an
    // unordered_map does not move its elements when it grows. Empty results are remembered as
    // well.
    const std::string& FileFor(const std::string& name) {
        auto it = files_.find(name);
        if (it != files_.end()) return it->second;
        fcUsed_ = true;
        return files_[name] = Resolve(name);
    }

    // The pointer holds only until a later call empties the cache, so use each glyph before asking
    // for the next. A glyph that fails to load is cached empty and draws nothing.
    const Glyph* GlyphFor(Font* font, int w, int h, uint32_t cp) {
        // Character in bits 0 to 31, height in 32 to 42, width in 43 to 53, font id from 54 up. A
        // width or height above kMaxCell would spill into the neighbouring field and return
        // another glyph.
        uint64_t key = (uint64_t(font->id) << 54) | (uint64_t(w) << 43) | (uint64_t(h) << 32) | cp;
        auto it = glyphs_.find(key);
        if (it != glyphs_.end()) return &it->second;
        // The game uses a few hundred glyphs; a flood of sizes or characters
        // only ever costs a fresh start of the cache.
        if (glyphs_.size() >= kMaxCachedGlyphs || glyphBytes_ >= kMaxCachedBytes) {
            glyphs_.clear();
            glyphBytes_ = 0;
        }
        Glyph g;
        // The size is state of the shared face, so it must be set before the load that renders at
        // it.
        SetSize(font, w, h);
        // A character the font lacks gives index 0, the font's own missing-glyph picture, which is
        // then drawn and cached like any other.
        FT_UInt index = FT_Get_Char_Index(font->face, cp);
        if (FT_Load_Glyph(font->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            const FT_GlyphSlot slot = font->face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(bm.width);
            g.rows = static_cast<int>(bm.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
            for (int r = 0; r < g.rows; ++r) {
                // Rows in FreeType's bitmap are pitch bytes apart, which can differ from the
                // width; the copy is packed.
                const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
                uint8_t* dst = g.coverage.data() + static_cast<size_t>(r) * g.width;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                    // One bit per pixel, highest bit first: column 10 is in byte 1 under mask
                    // 0x20.
                    for (int c = 0; c < g.width; ++c) dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
                } else {
                    std::memcpy(dst, src, static_cast<size_t>(g.width));
                }
            }
        }
        // The struct's size is included so that empty glyphs count towards the limit too.
        glyphBytes_ += g.coverage.size() + sizeof(Glyph);
        return &(glyphs_[key] = std::move(g));
    }

    // Splits the cell height in the font's own proportion: ascent 800 and descent 200 at h = 16
    // give 12.8, rounded to 13. Open guarantees that the sum is positive.
    static Metrics MetricsFor(const Font* font, int h) {
        int total = font->ascentUnits + font->descentUnits;
        return Metrics{static_cast<int>(std::lround(double(font->ascentUnits) * h / total))};
    }

private:
    static unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
        auto* f = static_cast<std::FILE*>(stream->descriptor.pointer);
        // A count of 0 is a seek alone: 0 for success.
        if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return count == 0 ? 1 : 0;
        return count == 0 ? 0 : static_cast<unsigned long>(std::fread(buffer, 1, count, f));
    }
    static void CloseStream(FT_Stream stream) {
        std::fclose(static_cast<std::FILE*>(stream->descriptor.pointer));
        delete stream;
    }

    static bool HasKana(FT_Face face) {
        const FT_UInt index = FT_Get_Char_Index(face, 0x3042);  // "あ"
        return index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) == 0;
    }

    // Every font file fontconfig offers, those for Japanese text first.
    static std::vector<std::string> OfferedFiles() {
        std::vector<std::string> files;
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        // Untrimmed: a font that covers no more than those before it is still another file to try.
        if (FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result)) {
            for (int i = 0; i < set->nfont && files.size() < kMaxFallbacks; ++i) {
                const std::string file = FileOf(set->fonts[i]);
                if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
            }
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pat);
        return files;
    }

    // Starts FreeType when a font is first opened. A failure leaves library_ null, so a later Open
    // tries again and the destructor has nothing to release.
    bool Init() {
        if (library_) return true;
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return false;
        }
        return true;
    }

    // Cell height is ascent + descent (GDI's positive CreateFont height); the
    // width scale makes a half-width character exactly one cell wide.
    void SetSize(Font* font, int w, int h) {
        if (font->sizeW == w && font->sizeH == h) return;
        // Works back from the wanted cell to the em size. With 1000 units per em, ascent + descent
        // of 1200 and a half-width advance of 500, an 8 x 24 cell gives emX = 16 and emY = 20; the
        // two scales are independent, so glyphs may be stretched.
        double emY = double(h) * font->unitsPerEm / (font->ascentUnits + font->descentUnits);
        double emX = double(w) * font->unitsPerEm / font->halfAdvanceUnits;
        // FreeType takes 1/64 points, and at 72 dpi one point is one pixel.
        FT_Set_Char_Size(font->face, static_cast<FT_F26Dot6>(std::lround(emX * 64)),
                         static_cast<FT_F26Dot6>(std::lround(emY * 64)), 72, 72);
        font->sizeW = w;
        font->sizeH = h;
    }

    // The font that the first choice could not be: logged with the path tried,
    // then any font fontconfig offers, one that has Japanese before one that
    // does not, so that menus are legible rather than blank.
    Font* Fallback(const std::string& name, const std::string& first, const std::string& why) {
        if (!first.empty()) Log("フォント[" + LogText(first) + "]を使えません (" + why + ")");
        Font* latin = nullptr;
        std::string latinFile;
        for (const std::string& file : OfferedFiles()) {
            if (file == first) continue;
            std::string reason;
            if (Font* f = Open(file, true, reason)) {
                Log("代わりにフォント[" + LogText(file) + "]を使います");
                return f;
            }
            if (latin == nullptr && (latin = Open(file, false, reason)) != nullptr) latinFile = file;
        }
        if (latin != nullptr) {
            Log("日本語のフォントがありません。代わりにフォント[" + LogText(latinFile) + "]を使います");
            return latin;
        }
        Log("文字を描けるフォントがありません (" + LogText(name) + ")。文字は表示されません");
        return nullptr;
    }

    static void Log(const std::string& line) { DebugOut((line + "\n").c_str()); }

    // Opens the font file through the game's opener (a FIFO or a device is
    // refused at once) and keeps it only when it draws a digit and, if asked, a
    // kana: a truncated or corrupt file can pass FreeType's first look.
    Font* Open(const std::string& file, bool japanese, std::string& why) {
        for (auto& f : fonts_)
            if (f->face && paths_[f->id] == file) return !japanese || HasKana(f->face) ? f.get() : nullptr;
        if (!Init()) return why = "FreeType を初期化できません", nullptr;
        std::FILE* in = OpenDataFile(file);
        if (in == nullptr) return why = "開けません", nullptr;
        struct stat st;
        if (fstat(fileno(in), &st) != 0) {
            std::fclose(in);
            return why = "開けません", nullptr;
        }
        auto* stream = new FT_StreamRec{};
        stream->descriptor.pointer = in;
        stream->size = static_cast<unsigned long>(st.st_size);
        stream->read = ReadStream;
        stream->close = CloseStream;
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = stream;
        FT_Face face = nullptr;
        // On failure FreeType closes the stream itself.
        if (const FT_Error e = FT_Open_Face(library_, &args, 0, &face); e != 0)
            return why = "FreeType が読めません: エラー " + std::to_string(e), nullptr;
        if (FT_Load_Char(face, '0', FT_LOAD_NO_SCALE) != 0 || (japanese && !HasKana(face))) {
            FT_Done_Face(face);
            return why = japanese ? "数字か仮名の字形を読めません" : "数字の字形を読めません", nullptr;
        }
        auto font = std::make_unique<Font>();
        font->face = face;
        font->id = static_cast<int>(fonts_.size());
        font->unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
        font->ascentUnits = face->ascender;
        font->descentUnits = -face->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            font->ascentUnits = os2->usWinAscent;
            font->descentUnits = os2->usWinDescent;
        }
        if (font->ascentUnits + font->descentUnits <= 0) {
            font->ascentUnits = font->unitsPerEm * 4 / 5;
            font->descentUnits = font->unitsPerEm / 5;
        }
        font->halfAdvanceUnits = font->unitsPerEm / 2;
        if (FT_Load_Char(face, '0', FT_LOAD_NO_SCALE) == 0 && face->glyph->advance.x > 0)
            font->halfAdvanceUnits = static_cast<int>(face->glyph->advance.x);
        paths_.push_back(file);
        fonts_.push_back(std::move(font));
        return fonts_.back().get();
    }

    // The game names "標準ゴシック", the standard Japanese Gothic face of the
    // platform it was made on, which no font here is called; a plain match would
    // give a Latin-only font. So: the named family if it is installed, then
    // IPAGothic, then any font that covers Japanese, then anything.
    static std::string Resolve(const std::string& name) {
        if (!FcInit()) return {};
        std::string file;
        if (!name.empty() && name != kGameFace) file = MatchFamily(name.c_str());
        if (file.empty()) file = MatchFamily("IPAGothic");
        if (file.empty()) file = MatchLanguage("ja");
        if (file.empty()) file = MatchLanguage(nullptr);
        return file;
    }

    // Copies the path, because the string belongs to the pattern, which the callers destroy right
    // afterwards. A null match gives an empty string.
    static std::string FileOf(FcPattern* match) {
        FcChar8* file = nullptr;
        std::string out;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out = reinterpret_cast<char*>(file);
        return out;
    }

    // The installed font fontconfig finds best for the pattern, after its
    // substitutions; nullptr when none.
    static FcPattern* BestMatch(FcPattern* pat) {
        // FcFontMatch expects both substitutions to have been made on the pattern first. The
        // caller destroys pat as well as the returned match.
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        return FcFontMatch(nullptr, pat, &result);
    }

    // The file of the family only when the match really is that family.
    static std::string MatchFamily(const char* family) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPattern* match = BestMatch(pat);
        std::string out;
        FcChar8* got = nullptr;
        // Fontconfig offers its nearest font even when the family is not installed, so the names
        // are checked. A font can carry several family names, and any of them may match, ignoring
        // case.
        for (int i = 0; match && FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i) {
            if (FcStrCmpIgnoreCase(got, reinterpret_cast<const FcChar8*>(family)) == 0) {
                out = FileOf(match);
                break;
            }
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pat);
        return out;
    }

    // With a null lang the best match is taken whatever it covers. Otherwise the match must list
    // exactly that language, since fontconfig may again return a font without it.
    static std::string MatchLanguage(const char* lang) {
        FcPattern* pat = FcPatternCreate();
        if (lang) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
        FcPattern* match = BestMatch(pat);
        std::string out;
        FcLangSet* langs = nullptr;
        if (match && (!lang || (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual)))
            out = FileOf(match);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pat);
        return out;
    }

    FT_Library library_ = nullptr;
    // Held by pointer so that the Font addresses kept in byName_ survive the vector's growth.
    std::vector<std::unique_ptr<Font>> fonts_;
    std::vector<std::string> paths_;
    std::unordered_map<std::string, Font*> byName_;
    std::unordered_map<std::string, std::string> files_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    size_t glyphBytes_ = 0;
    bool fcUsed_ = false;
};

// Created on first use, with initialisation that is safe across threads, and destroyed at program
// exit.
FontCache& Cache() {
    static FontCache cache;
    return cache;
}

// Applies TextStyle's defaults and the cap. A height of -24 with width 0 gives a 12 x 24 cell; a
// height of 1 still gets a width of 1. TextWidth and DrawText both use it, so measured and drawn
// widths agree.
void CellSize(const TextStyle& style, int* w, int* h) {
    int ch = style.cellHeight == 0 ? 16 : std::abs(style.cellHeight);
    int cw = style.cellWidth <= 0 ? std::max(1, ch / 2) : style.cellWidth;
    *w = std::min(cw, kMaxCell);
    *h = std::min(ch, kMaxCell);
}

// Blends a colour into one pixel with coverage a (0..255).
inline void BlendPixel(Surface& s, int x, int y, uint32_t solid, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 0) return;
    if (a == 255) {
        s.SetPixel(x, y, solid);
        return;
    }
    COLORREF d = s.PixelToColour(s.GetPixel(x, y));
    uint32_t inv = 255 - a;
    // Adding 127 rounds to nearest: 200 over 100 at coverage 66 is 32100 / 255 = 125.9, which
    // gives 126 instead of 125.
    uint32_t nr = (r * a + (d & 0xFF) * inv + 127) / 255;
    uint32_t ng = (g * a + ((d >> 8) & 0xFF) * inv + 127) / 255;
    uint32_t nb = (b * a + ((d >> 16) & 0xFF) * inv + 127) / 255;
    s.SetPixel(x, y, s.ColourToPixel(RGBColour(int(nr), int(ng), int(nb))));
}

// The channels of 0x..RRGGBB in 16-bit lanes of a word: 0x00RR00GG00BB.
inline uint64_t SpreadRgb(uint32_t rgb) {
    return (uint64_t(rgb & 0xFF0000u) << 16) | ((rgb & 0xFF00u) << 8) | (rgb & 0xFFu);
}

// The same blend straight on a 32-bit pixel, the common case, with the three
// channels side by side in one word (spread: SpreadRgb(solid)). A lane's sum
// stays below 2^16, and (n + 1 + (n >> 8)) >> 8 is n / 255 for every n below
// 2^16: the same result as a division per channel.
inline void BlendXrgb(uint32_t& d, uint32_t solid, uint64_t spread, uint32_t a) {
    if (a == 0) return;
    if (a == 255) {
        d = solid;
        return;
    }
    constexpr uint64_t kLanes = 0x00FF00FF00FFull;
    const uint64_t n = spread * a + SpreadRgb(d) * (255 - a) + 0x007F007F007Full;
    const uint64_t q = ((n + 0x000100010001ull + ((n >> 8) & kLanes)) >> 8) & kLanes;
    d = static_cast<uint32_t>((q & 0xFFu) | ((q >> 8) & 0xFF00u) | ((q >> 16) & 0xFF0000u));
}

// n pixels of a glyph row, coverage cov: with SSE2 four at a time in 16-bit
// lanes, the same sums as BlendXrgb. Lane by lane coverage 0 gives the pixel's
// own channels back and 255 those of solid, so only the top byte needs the
// two cases apart: kept for 0, solid's for 255, none for the others.
void BlendRowXrgb(uint32_t* row, const uint8_t* cov, int64_t n, uint32_t solid, uint64_t spread) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(solid)), zero);
    const __m128i c127 = _mm_set1_epi16(127), c1 = _mm_set1_epi16(1), c255 = _mm_set1_epi16(255);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i solidTop = _mm_set1_epi32(static_cast<int>(solid & 0xFF000000u));
    const __m128i full = _mm_set1_epi32(255);
    const auto blend = [&](__m128i d, __m128i a) {  // two pixels, a per channel
        const __m128i n = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d, _mm_sub_epi16(c255, a))),
                                        c127);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(n, c1), _mm_srli_epi16(n, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        uint32_t c4;
        std::memcpy(&c4, cov + i, 4);
        if (c4 == 0) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c4)), zero);
        const __m128i a32 = _mm_unpacklo_epi16(a16, zero);
        const __m128i pairs = _mm_unpacklo_epi16(a16, a16);
        const __m128i lo = blend(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(pairs, pairs));
        const __m128i hi = blend(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(pairs, pairs));
        const __m128i keep = _mm_and_si128(_mm_and_si128(d, top), _mm_cmpeq_epi32(a32, zero));
        const __m128i take = _mm_and_si128(solidTop, _mm_cmpeq_epi32(a32, full));
        const __m128i out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), rgb), _mm_or_si128(keep, take));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), out);
    }
#endif
    for (; i < n; ++i) BlendXrgb(row[i], solid, spread, cov[i]);
}

}  // namespace

const char* ResolvedFontFile(const char* faceName) {
    FontCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    static thread_local std::string file;
    file = cache.FileInUse(faceName);
    return file.c_str();
}

// Needs neither font nor lock, because widths follow from the style and character ranges alone. At
// cell width 8, "aあ\nb" has lines of 24 and 8, so the result is 24.
int TextWidth(const char* text, const TextStyle& style) {
    if (!text) return 0;
    int w, h;
    CellSize(style, &w, &h);
    int widest = 0, line = 0;
    while (*text) {
        uint32_t cp;
        text += DecodeUtf8(text, &cp);
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0;
        } else if (cp >= 0x20) {
            line += CharCells(cp) * w;
        }
    }
    // The last line has no newline to record it, so it is compared here.
    return std::max(widest, line);
}

void DrawText(Surface& target, int x, int y, const char* text, const TextStyle& style, const Rect& clipIn) {
    if (!text || !*text) return;
    Rect clip{std::max(clipIn.left, 0), std::max(clipIn.top, 0), std::min(clipIn.right, target.Width()),
              std::min(clipIn.bottom, target.Height())};
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;

    int w, h;
    CellSize(style, &w, &h);
    const uint32_t solid = target.ColourToPixel(style.colour);
    const uint64_t spread = SpreadRgb(solid);
    const uint32_t cr = style.colour & 0xFF, cg = (style.colour >> 8) & 0xFF, cb = (style.colour >> 16) & 0xFF;

    FontCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    Font* font = cache.FontFor(style.faceName);
    const int ascent = font ? FontCache::MetricsFor(font, h).ascent : h * 4 / 5;

    // 64-bit pen positions: a long string at a large cell size must not wrap.
    int64_t lineTop = y;
    const char* p = text;
    while (*p) {
        const char* lineEnd = std::strchr(p, '\n');
        if (!lineEnd) lineEnd = p + std::strlen(p);
        if (lineTop >= clip.bottom) break;
        if (lineTop + h > clip.top) {
            if (style.opaque) {
                int64_t width = 0;
                for (const char* q = p; q < lineEnd;) {
                    uint32_t cp;
                    q += DecodeUtf8(q, &cp);
                    if (cp >= 0x20) width += CharCells(cp) * w;
                }
                Rect cells{int(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), int(lineTop),
                           int(std::clamp<int64_t>(x + width, INT32_MIN, INT32_MAX)), int(lineTop + h)};
                Rect r{std::max(cells.left, clip.left), std::max(cells.top, clip.top),
                       std::min(cells.right, clip.right), std::min(cells.bottom, clip.bottom)};
                if (r.left < r.right && r.top < r.bottom) target.FillRect(r, target.ColourToPixel(style.background));
            }
            const int64_t baseline = lineTop + ascent;
            int64_t pen = x;
            for (const char* q = p; q < lineEnd && pen < clip.right;) {
                uint32_t cp;
                q += DecodeUtf8(q, &cp);
                if (cp < 0x20) continue;  // control characters take no cell
                const int advance = CharCells(cp) * w;
                if (font && pen + advance + w > clip.left) {  // a glyph may overhang its cells a little
                    const Glyph* g = cache.GlyphFor(font, w, h, cp);
                    const int64_t gx = pen + g->left, gy = baseline - g->top;
                    const int64_t x0 = std::max<int64_t>(gx, clip.left), x1 = std::min<int64_t>(gx + g->width, clip.right);
                    const int64_t y0 = std::max<int64_t>(gy, clip.top), y1 = std::min<int64_t>(gy + g->rows, clip.bottom);
                    for (int64_t py = y0; py < y1; ++py) {
                        const uint8_t* cov = g->coverage.data() + (py - gy) * g->width;
                        if (target.Format() == PixelFormat::Xrgb8888) {
                            uint32_t* row = target.Row32(int(py));
                            if (x0 < x1) BlendRowXrgb(row + x0, cov + (x0 - gx), x1 - x0, solid, spread);
                        } else {
                            for (int64_t px = x0; px < x1; ++px)
                                BlendPixel(target, int(px), int(py), solid, cr, cg, cb, cov[px - gx]);
                        }
                    }
                }
                pen += advance;
            }
        }
        lineTop += h;
        if (!*lineEnd) break;
        p = lineEnd + 1;
    }
}

}  // namespace plat
