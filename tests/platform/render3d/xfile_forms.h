// xfile_forms.h - writes .x files in the forms the exporters write besides text:
// binary tokens (0032 or 0064 floats) and the MSZIP-compressed forms, for tests
// that load the same mesh from each form.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace xforms {

// The binary token stream of a .x file, written token by token.
class Binary {
public:
    explicit Binary(bool doubles = false) : doubles_(doubles) {}
    Binary& Name(std::string_view s) { return Word(1).Dword(uint32_t(s.size())).Bytes(s); }
    // A string and its separator, which the format stores as a double word.
    Binary& String(std::string_view s) { return Word(2).Dword(uint32_t(s.size())).Bytes(s).Dword(0x14); }
    Binary& Guid(const uint8_t (&g)[16]) { return Word(5).Bytes(std::string_view(reinterpret_cast<const char*>(g), 16)); }
    Binary& Ints(std::initializer_list<uint32_t> v) {
        Word(6).Dword(uint32_t(v.size()));
        for (uint32_t x : v) Dword(x);
        return *this;
    }
    Binary& Floats(std::initializer_list<double> v) {
        Word(7).Dword(uint32_t(v.size()));
        for (double x : v) {
            if (doubles_) {
                uint64_t b;
                std::memcpy(&b, &x, 8);
                Dword(uint32_t(b)).Dword(uint32_t(b >> 32));
            } else {
                const float f = float(x);
                uint32_t b;
                std::memcpy(&b, &f, 4);
                Dword(b);
            }
        }
        return *this;
    }
    Binary& Open() { return Word(0x0a); }
    Binary& Close() { return Word(0x0b); }
    Binary& Template() { return Word(0x1f); }
    Binary& Token(uint16_t t) { return Word(t); }
    const std::string& Body() const { return body_; }
    std::string File() const { return std::string("xof 0303bin ") + (doubles_ ? "0064" : "0032") + body_; }

private:
    Binary& Word(uint16_t w) {
        body_ += char(w & 0xff), body_ += char(w >> 8);
        return *this;
    }
    Binary& Dword(uint32_t d) {
        for (int i = 0; i < 4; ++i) body_ += char(d >> (8 * i));
        return *this;
    }
    Binary& Bytes(std::string_view s) {
        body_.append(s);
        return *this;
    }
    bool doubles_;
    std::string body_;
};

// The body of a text or binary file (everything after its 16-byte header) as an
// MSZIP file: the header with form "tzip" or "bzip", the size of the whole file
// uncompressed, then blocks of at most 32 KiB, each {uncompressed size,
// compressed size, "CK", raw deflate data} with the block before as dictionary.
inline std::string Compress(std::string_view body, const char* form, size_t block = 32768) {
    std::string out = std::string("xof 0303") + form + "0032";
    const uint32_t total = uint32_t(body.size() + 16);
    for (int i = 0; i < 4; ++i) out += char(total >> (8 * i));
    for (size_t at = 0; at < body.size(); at += block) {
        const size_t n = body.size() - at < block ? body.size() - at : block;
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (at > 0) {
            const size_t dict = at < 32768 ? at : 32768;
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + at - dict), uInt(dict));
        }
        std::string packed(deflateBound(&z, uLong(n)), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
        z.avail_in = uInt(n);
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        const uint32_t sizes = uint32_t(n) | uint32_t(packed.size() + 2) << 16;
        for (int i = 0; i < 4; ++i) out += char(sizes >> (8 * i));
        out += "CK";
        out += packed;
    }
    return out;
}

}  // namespace xforms
