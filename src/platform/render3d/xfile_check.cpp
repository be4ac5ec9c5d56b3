// xfile_check.cpp - checks of a .x file before assimp's reader sees it (text and
// binary forms), on the level of tokens: numbers, names and braces.
#include "platform/render3d/xfile_check.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat::r3d {
namespace {

// The reader sizes its arrays from the counts written in the file before it
// reads the elements, so a count beyond what the file can hold would have it
// claim gigabytes for a few bytes of input. No element takes less than a byte
// (text) or four bytes (binary), so a count above the file size is refused.
bool TextCountsFit(const char* p, size_t size) {
    size_t i = 16;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; };
    while (i < size) {
        char c = p[i];
        if (c == '"') {  // a string: skip to its end
            ++i;
            while (i < size && p[i] != '"') ++i;
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) {
            while (i < size && p[i] != '\n') ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && (i == 0 || !word(p[i - 1]))) {
            size_t j = i;
            double v = 0;
            while (j < size && std::isdigit(static_cast<unsigned char>(p[j]))) v = v * 10 + (p[j++] - '0');
            size_t k = j;
            while (k < size && (p[k] == ' ' || p[k] == '\t' || p[k] == '\r' || p[k] == '\n')) ++k;
            const bool integer = j >= size || !(p[j] == '.' || p[j] == 'e' || p[j] == 'E' || word(p[j]));
            if (integer && k < size && (p[k] == ';' || p[k] == ',') && v > double(size)) return false;
            i = j;
        } else {
            ++i;
        }
    }
    return true;
}

bool BinaryCountsFit(const unsigned char* p, size_t size, size_t floatBytes) {
    auto u32 = [&](size_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24; };
    size_t i = 16;
    while (i + 2 <= size) {
        const unsigned token = p[i] | p[i + 1] << 8;
        i += 2;
        switch (token) {
        case 1:  // name: length, bytes
        case 2:  // string: length, bytes, terminator token
            if (i + 4 > size) return true;
            if (u32(i) > size) return false;
            i += 4 + u32(i) + (token == 2 ? 2 : 0);
            break;
        case 3: i += 4; break;   // integer
        case 5: i += 16; break;  // GUID
        case 6:                  // integer list: count, then the integers (counts among them)
        case 7: {                // float list
            if (i + 4 > size) return true;
            const uint32_t n = u32(i);
            const size_t each = token == 6 ? 4 : floatBytes;
            if (n > size / each) return false;
            i += 4;
            if (token == 6)
                for (uint32_t k = 0; k < n && i + 4 <= size; ++k, i += 4)
                    if (u32(i) > size) return false;
            if (token == 7) i += size_t(n) * each;
            break;
        }
        default:
            if (token < 10 || token > 60) return true;  // not ours to judge: the reader decides
            break;
        }
    }
    return true;
}

// assimp's reader crashes on a material list in which it finds no material, or
// fewer than a face's index names (it indexes a material that is not there), so
// such a file is refused first. To
// find what the reader finds, the file is cut into tokens as the reader cuts it
// (words, numbers, braces, separators), and each material list is walked as the
// reader walks it: the material count, the index count, that many indices, then
// objects until the closing brace - "Material" blocks and "{Name}" references
// count, ';' and ',' are skipped, and any other word opens an unknown object
// that swallows everything up to the next '{' and then that block.
struct Token {
    enum Kind : uint8_t { Word, Number, Open, Close, Separator } kind;
    std::string text;      // words
    int64_t value = 0;     // integers
    bool integer = true;   // false for a number with a fraction or exponent
};

bool FloatWord(const std::string& w) {
    char* end = nullptr;
    std::strtod(w.c_str(), &end);
    return end != w.c_str() && *end == '\0' && w.find_first_of(".eE") != std::string::npos;
}

void TextTokens(const char* p, size_t size, std::vector<Token>& out) {
    size_t i = 16;
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto delimiter = [](char c) { return c == ';' || c == ',' || c == '{' || c == '}'; };
    while (i < size) {  // a zero byte is no end to the reader: part of a word
        const char c = p[i];
        if (space(c)) {
            ++i;
        } else if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) {
            while (i < size && p[i] != '\n' && p[i] != '\r') ++i;
        } else if (delimiter(c)) {
            out.push_back({c == '{' ? Token::Open : c == '}' ? Token::Close : Token::Separator, {}});
            ++i;
        } else {
            size_t j = i;
            while (j < size && !space(p[j]) && !delimiter(p[j])) ++j;
            std::string w(p + i, j - i);
            size_t k = (w[0] == '-' || w[0] == '+') ? 1 : 0;
            bool number = k < w.size();
            for (; k < w.size(); ++k)
                if (!std::isdigit(static_cast<unsigned char>(w[k]))) number = false;
            int64_t v = 0;
            if (number)
                for (char d : w)
                    if (d >= '0' && d <= '9') v = v < (int64_t(1) << 40) ? v * 10 + (d - '0') : v;
            if (!number && FloatWord(w)) {
                out.push_back({Token::Number, {}, 0, false});
            } else {
                out.push_back({number ? Token::Number : Token::Word, number ? std::string() : w, w[0] == '-' ? -v : v});
            }
            i = j;
        }
    }
}

void BinaryTokens(const unsigned char* p, size_t size, size_t floatBytes, std::vector<Token>& out) {
    auto u32 = [&](size_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24; };
    size_t i = 16;
    while (i + 2 <= size) {
        const unsigned token = p[i] | p[i + 1] << 8;
        i += 2;
        if (token == 1 || token == 2) {  // name or string
            if (i + 4 > size) return;
            const uint32_t n = u32(i);
            if (n > size - i - 4) return;
            out.push_back({Token::Word, std::string(reinterpret_cast<const char*>(p + i + 4), n)});
            i += 4 + n + (token == 2 ? 2 : 0);
        } else if (token == 3) {
            if (i + 4 > size) return;
            out.push_back({Token::Number, {}, static_cast<int32_t>(u32(i))});
            i += 4;
        } else if (token == 5) {
            i += 16;
            out.push_back({Token::Word, "<guid>"});
        } else if (token == 6 || token == 7) {  // a list: one number per element
            if (i + 4 > size) return;
            const uint64_t n = u32(i);
            i += 4;
            const uint64_t each = token == 6 ? 4 : floatBytes;
            if (n * each > size - i) return;
            for (uint64_t k = 0; k < n; ++k, i += each)
                out.push_back({Token::Number, {}, token == 6 ? static_cast<int64_t>(u32(i)) : 0, token == 6});
        } else if (token == 10) {
            out.push_back({Token::Open, {}});
        } else if (token == 11) {
            out.push_back({Token::Close, {}});
        } else if (token == 19 || token == 20) {
            out.push_back({Token::Separator, {}});
        } else {
            out.push_back({Token::Word, "?"});
        }
    }
}

// Index of the token after the block that opens at or after i ('{' ... '}').
size_t SkipBlock(const std::vector<Token>& t, size_t i) {
    while (i < t.size() && t[i].kind != Token::Open) ++i;
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i].kind == Token::Open) ++depth;
        if (t[i].kind == Token::Close && --depth == 0) return i + 1;
    }
    return t.size();
}

// Reads a number the way the reader does: the next number, separators skipped.
bool NextNumber(const std::vector<Token>& t, size_t& i, int64_t* value) {
    while (i < t.size() && t[i].kind == Token::Separator) ++i;
    if (i >= t.size() || t[i].kind != Token::Number) return false;
    if (value != nullptr) {
        if (!t[i].integer) return false;  // a count or an index must be a whole number
        *value = t[i].value;
    }
    ++i;
    return true;
}

// Skips n numbers (coordinates); false when the tokens run out first.
bool SkipNumbers(const std::vector<Token>& t, size_t& i, int64_t n) {
    for (int64_t k = 0; k < n; ++k)
        if (!NextNumber(t, i, nullptr)) return false;
    return true;
}

// Reads a face list as the reader does: the count, then per face its corner
// count and corners; every corner must index one of `limit` elements.
bool FacesFit(const std::vector<Token>& t, size_t& i, int64_t limit) {
    int64_t faces, corners, index;
    if (!NextNumber(t, i, &faces) || faces < 0) return false;
    for (int64_t f = 0; f < faces; ++f) {
        if (!NextNumber(t, i, &corners) || corners < 0) return false;
        for (int64_t c = 0; c < corners; ++c)
            if (!NextNumber(t, i, &index) || index < 0 || index >= limit) return false;
    }
    return true;
}

// Walks the material list whose '{' is at open; false when it names no material.
bool MaterialListHasMaterial(const std::vector<Token>& t, size_t open) {
    size_t i = open + 1;
    int64_t materialCount, indexCount, index;
    // A list without its counts or indices is broken whatever the reader makes
    // of it: refused too, as is a list the file ends in.
    if (!NextNumber(t, i, &materialCount) || !NextNumber(t, i, &indexCount)) return false;
    int64_t largest = 0;
    for (int64_t k = 0; k < indexCount; ++k) {
        if (!NextNumber(t, i, &index) || index < 0) return false;
        largest = index > largest ? index : largest;
    }
    // The reader looks every face's material up by its index unchecked, so each
    // index must name a material it found.
    int64_t materials = 0;
    while (i < t.size()) {
        const Token& k = t[i];
        if (k.kind == Token::Close) return materials > 0 && largest < materials;
        if (k.kind == Token::Separator) {
            ++i;
        } else if (k.kind == Token::Open) {  // a reference "{Name}"
            ++materials;
            i = SkipBlock(t, i);
        } else if (k.kind == Token::Word && k.text == "Material") {
            ++materials;
            i = SkipBlock(t, i);
        } else {  // an unknown object: swallows up to its '{' and that block
            i = SkipBlock(t, i + 1);
        }
    }
    return false;
}

// The reader takes a mesh's face corners, and the corners of its normals' faces,
// as indices without checking them: every one must lie within its list. The
// walk follows the mesh's data as the reader reads it, its vertex count and
// coordinates, then its faces; then its normals if a MeshNormals object follows.
bool MeshFits(const std::vector<Token>& t, size_t open) {
    size_t i = open + 1;
    int64_t vertices;
    if (!NextNumber(t, i, &vertices) || vertices < 0 || !SkipNumbers(t, i, 3 * vertices)) return false;
    if (!FacesFit(t, i, vertices)) return false;
    while (i < t.size()) {
        const Token& k = t[i];
        if (k.kind == Token::Close) return true;
        if (k.kind == Token::Separator) {
            ++i;
        } else if (k.kind == Token::Word && k.text == "MeshNormals") {
            size_t o = i + 1;
            if (o < t.size() && t[o].kind == Token::Word) ++o;
            if (o >= t.size() || t[o].kind != Token::Open) return false;
            size_t j = o + 1;
            int64_t normals;
            if (!NextNumber(t, j, &normals) || normals < 0 || !SkipNumbers(t, j, 3 * normals)) return false;
            if (!FacesFit(t, j, normals)) return false;
            i = SkipBlock(t, o);
        } else if (k.kind == Token::Open) {
            i = SkipBlock(t, i);
        } else {
            i = SkipBlock(t, i + 1);
        }
    }
    return true;  // the file ends inside the mesh: the reader fails there
}

bool MeshesFit(const std::vector<Token>& t) {
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Word || t[i].text != "Mesh") continue;
        size_t open = i + 1;
        if (open < t.size() && t[open].kind == Token::Word) ++open;  // an optional object name
        if (open < t.size() && t[open].kind == Token::Open && !MeshFits(t, open)) return false;
    }
    return true;
}

bool MaterialListsFit(const std::vector<Token>& t) {
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Word || t[i].text != "MeshMaterialList") continue;
        size_t open = i + 1;
        if (open < t.size() && t[open].kind == Token::Word) ++open;  // an optional object name
        if (open < t.size() && t[open].kind == Token::Open && !MaterialListHasMaterial(t, open)) return false;
    }
    return true;
}

bool CountsFit(const char* p, size_t size) {
    const size_t floatBytes = std::memcmp(p + 12, "0064", 4) == 0 ? 8 : 4;
    if (std::memcmp(p + 8, "txt ", 4) == 0) return TextCountsFit(p, size);
    if (std::memcmp(p + 8, "bin ", 4) == 0) return BinaryCountsFit(reinterpret_cast<const unsigned char*>(p), size, floatBytes);
    return true;
}

}  // namespace

bool XFileFitsTheReader(const void* data, size_t size, std::string* why) {
    const char* p = static_cast<const char*>(data);
    if (!CountsFit(p, size)) {
        *why = "a count in the file exceeds its size";
        return false;
    }
    const bool text = std::memcmp(p + 8, "txt ", 4) == 0;
    const bool binary = std::memcmp(p + 8, "bin ", 4) == 0;
    const size_t floatBytes = std::memcmp(p + 12, "0064", 4) == 0 ? 8 : 4;
    std::vector<Token> tokens;
    if (text) TextTokens(p, size, tokens);
    if (binary) BinaryTokens(reinterpret_cast<const unsigned char*>(p), size, floatBytes, tokens);
    if (!MaterialListsFit(tokens)) {
        *why = "a material list naming materials it does not hold";
        return false;
    }
    if (!MeshesFit(tokens)) {
        *why = "a face naming a vertex or normal the mesh does not hold";
        return false;
    }
    return true;
}

}  // namespace plat::r3d
