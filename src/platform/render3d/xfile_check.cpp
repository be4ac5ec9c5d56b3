// xfile_check.cpp - checks of a .x file before assimp's reader sees it (text and
// binary forms), on the level of tokens: numbers, names and braces.
#include "platform/render3d/xfile_check.h"

#include <cctype>
#include <cstdint>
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

// assimp's reader crashes on a material list that names no material at all (it
// indexes a material that is not there), so such a file is refused first. The
// structure is followed on the level of names and braces: a block's template is
// the first name since the last brace or separator; a brace with no name before
// it opens a reference ("{Red}").
class MaterialListCheck {
public:
    void Name(const std::string& n) {
        if (!haveName_) first_ = n;
        haveName_ = true;
    }
    void Separator() { haveName_ = false; }
    void Open() {
        const bool reference = !haveName_;
        if (!stack_.empty() && stack_.back().isList && (reference || first_ == "Material")) stack_.back().hasMaterial = true;
        stack_.push_back({!reference && first_ == "MeshMaterialList", false});
        haveName_ = false;
    }
    bool Close() {  // false: a material list without material
        haveName_ = false;
        if (stack_.empty()) return true;
        Block b = stack_.back();
        stack_.pop_back();
        return !b.isList || b.hasMaterial;
    }
    bool Finish() const {
        for (const Block& b : stack_)
            if (b.isList && !b.hasMaterial) return false;
        return true;
    }

private:
    struct Block {
        bool isList, hasMaterial;
    };
    std::vector<Block> stack_;
    std::string first_;
    bool haveName_ = false;
};

bool TextMaterialListsFit(const char* p, size_t size) {
    MaterialListCheck check;
    size_t i = 16;
    while (i < size) {
        const char c = p[i];
        if (c == '\0') break;  // the reader takes the text to its first zero byte
        if (c == '"') {
            ++i;
            while (i < size && p[i] != '"') ++i;
            ++i;
            check.Separator();
        } else if (c == '#' || (c == '/' && i + 1 < size && p[i + 1] == '/')) {
            while (i < size && p[i] != '\n') ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < size && (std::isalnum(static_cast<unsigned char>(p[j])) || p[j] == '_' || p[j] == '-')) ++j;
            check.Name(std::string(p + i, j - i));
            i = j;
        } else if (c == '{') {
            check.Open();
            ++i;
        } else if (c == '}') {
            if (!check.Close()) return false;
            ++i;
        } else if (c == ';' || c == ',' || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
            check.Separator();
            ++i;
        } else {
            ++i;
        }
    }
    return check.Finish();
}

bool BinaryMaterialListsFit(const unsigned char* p, size_t size, size_t floatBytes) {
    auto u32 = [&](size_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24; };
    MaterialListCheck check;
    size_t i = 16;
    while (i + 2 <= size) {
        const unsigned token = p[i] | p[i + 1] << 8;
        i += 2;
        if (token == 1 || token == 2) {
            if (i + 4 > size) break;
            const uint32_t n = u32(i);
            if (n > size - i - 4) break;
            if (token == 1) check.Name(std::string(reinterpret_cast<const char*>(p + i + 4), n));
            else check.Separator();
            i += 4 + n + (token == 2 ? 2 : 0);
        } else if (token == 3) {
            i += 4;
            check.Separator();
        } else if (token == 5) {
            i += 16;
        } else if (token == 6 || token == 7) {
            if (i + 4 > size) break;
            const uint64_t n = u32(i);
            i += 4;
            const uint64_t bytes = n * (token == 6 ? 4 : floatBytes);
            if (bytes > size - i) break;
            i += bytes;
            check.Separator();
        } else if (token == 10) {
            check.Open();
        } else if (token == 11) {
            if (!check.Close()) return false;
        } else if (token == 19 || token == 20) {
            check.Separator();
        }
    }
    return check.Finish();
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
    if ((text && !TextMaterialListsFit(p, size)) ||
        (binary && !BinaryMaterialListsFit(reinterpret_cast<const unsigned char*>(p), size, floatBytes))) {
        *why = "a material list without material";
        return false;
    }
    return true;
}

}  // namespace plat::r3d
