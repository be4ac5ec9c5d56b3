// xfile.cpp - the .x reader. One pass over the bytes: a lexer per form (text or
// binary tokens) and one parser over both, with the open objects on an explicit
// stack. Objects the game has no use for are skipped whole by counting braces.
#include "platform/render3d/xfile.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace plat::r3d::xfile {
namespace {

// More inflated data than this is no mesh of ours.
constexpr size_t kMaxInflated = 512u << 20;

// Both lexers reduce their input to these kinds, which lets one parser read either form. End means
// the data ran out, Error that it cannot be read on.
enum class Tok : uint8_t { End, Error, Name, Number, String, Guid, Open, Close, Sep, Template, Other };

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift, because 0x80 << 24 does not fit an int.
// Reading byte by byte also works at any alignment.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The unsigned cast folds both range checks into one: '/' gives -1, which becomes 255 and fails.
bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// A name from the file as a refusal quotes it in the log: printable and short.
std::string LogName(std::string_view name) {
    // A binary GUID is 16 raw bytes and may end up here too, so bytes outside the printable range
    // become '?'. A name of 50 characters is cut to 40 and "...".
    std::string out;
    for (char c : name.substr(0, 40)) out += (c >= ' ' && c <= '~') ? c : '?';
    if (name.size() > 40) out += "...";
    return out;
}

// ---------------------------------------------------------------- text form

class TextLexer {
public:
    // The bytes are borrowed and need no terminating zero. Names handed out are views into them,
    // so the buffer must outlive the parse.
    TextLexer(const char* p, const char* end) : p_(p), end_(end) {}

    // n items of per values each can still be in the file: a value takes a byte at least.
    bool Fits(uint64_t n, unsigned per) const { return n * per <= static_cast<uint64_t>(end_ - p_); }

    // Sets *text for names, numbers, strings and GUIDs and leaves it alone for the other kinds.
    Tok Next(std::string_view* text) {
        SkipSpace();
        if (p_ == end_) return Tok::End;
        switch (*p_) {
        case '{': ++p_; return Tok::Open;
        case '}': ++p_; return Tok::Close;
        case ',':
        case ';': ++p_; return Tok::Sep;
        case '"': return Quoted('"', Tok::String, text);
        case '<': return Quoted('>', Tok::Guid, text);
        default: break;
        }
        const char* s = p_;
        while (p_ < end_ && !IsDelimiter(*p_)) ++p_;
        // The other delimiters are dealt with above, so an empty word can only mean '>'. It has to
        // be stepped over, or the next call would stop at the same byte again.
        if (p_ == s) {  // a stray '>'
            ++p_;
            return Tok::Other;
        }
        *text = std::string_view(s, static_cast<size_t>(p_ - s));
        // The first character decides, so a name such as "3DBox" comes out as a Number; Object and
        // Refer accept a Number where a name may stand.
        if (IsDigit(*s) || *s == '-' || *s == '+' || *s == '.') return Tok::Number;
        return *text == "template" ? Tok::Template : Tok::Name;
    }

    bool ReadUInt(uint32_t* v) {
        SkipSeparators();
        const char* s = p_;
        uint64_t x = 0;
        while (p_ < end_ && IsDigit(*p_)) {
            // x is at most 4294967295 before this step, so the 64-bit sum cannot wrap.
            // "4294967296" is refused at its last digit.
            x = x * 10 + static_cast<unsigned>(*p_ - '0');
            if (x > UINT32_MAX) return false;
            ++p_;
        }
        // At least one digit, then a delimiter or the end: "-3", "12a" and "1.0" are no counts or
        // indices.
        if (p_ == s || (p_ < end_ && !IsDelimiter(*p_))) return false;
        *v = static_cast<uint32_t>(x);
        return true;
    }

    // The nearest float to the decimal written, whatever the locale.
    bool ReadFloat(float* v) {
        SkipSeparators();
        const char* s = p_;
        if (s < end_ && *s == '+') ++s;  // from_chars takes a '-' only
        // The extent of the number is scanned by hand before from_chars sees it, since from_chars
        // would also take words like "inf" and "nan" and would stop quietly in the middle of "3x".
        const char* q = s;
        if (q < end_ && *q == '-') ++q;
        bool any = false;
        while (q < end_ && IsDigit(*q)) ++q, any = true;
        if (q < end_ && *q == '.') {
            ++q;
            while (q < end_ && IsDigit(*q)) ++q, any = true;
        }
        // Digits on one side of the point are enough: "5." and ".5" pass, "." and "-" do not.
        if (!any) return false;
        if (q < end_ && (*q == 'e' || *q == 'E')) {
            const char* e = q + 1;
            if (e < end_ && (*e == '+' || *e == '-')) ++e;
            // An exponent without digits is not taken in, so q stays on the 'e' of "1e" and the
            // delimiter check below refuses the word.
            if (e < end_ && IsDigit(*e)) {
                while (e < end_ && IsDigit(*e)) ++e;
                q = e;
            }
        }
        if (q < end_ && !IsDelimiter(*q)) return false;  // "1.#IND", "3x"
        auto r = std::from_chars(s, q, *v);
        if (r.ec == std::errc::result_out_of_range) {
            // Too small for a float rounds to (nearly) zero; too large is no coordinate.
            double d = 0;
            // "1e-50" is out of range for a float but reads as a double and becomes 0. "1e50"
            // fails the test against 1, and "1e-400" fails because it does not fit a double
            // either.
            auto rd = std::from_chars(s, q, d);
            if (rd.ec != std::errc() || !(std::fabs(d) < 1.0)) return false;
            *v = static_cast<float>(d);
        } else if (r.ec != std::errc() || r.ptr != q) {
            return false;
        }
        // The position moves only once the value is good.
        p_ = q;
        return true;
    }

    bool ReadString(std::string* out) {
        SkipSeparators();
        std::string_view t;
        // There are no escapes: the string ends at the next quote, and backslashes come through as
        // written.
        if (p_ == end_ || *p_ != '"' || Quoted('"', Tok::String, &t) != Tok::String) return false;
        out->assign(t);
        return true;
    }

    // Past the '}' that matches an opened '{'; strings and comments may hold braces.
    bool SkipBlock() {
        // Starts at 1 because the caller has already taken the opening brace.
        size_t depth = 1;
        while (p_ < end_) {
            const char c = *p_;
            if (c == '{') {
                ++depth, ++p_;
            } else if (c == '}') {
                ++p_;
                if (--depth == 0) return true;
            } else if (c == '"') {
                // Jumps to the closing quote so that braces inside the string are not counted. A
                // string left open means the block cannot be closed either.
                const void* q = std::memchr(p_ + 1, '"', static_cast<size_t>(end_ - p_ - 1));
                if (q == nullptr) return false;
                p_ = static_cast<const char*>(q) + 1;
            } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
                SkipLine();
            } else {
                ++p_;
            }
        }
        return false;
    }

private:
    static bool IsDelimiter(char c) {
        // Control characters count as blanks. The unsigned cast keeps bytes from 0x80 up out of
        // that range, so they can be part of a name.
        return static_cast<unsigned char>(c) <= ' ' || c == '{' || c == '}' || c == ',' || c == ';' || c == '"' ||
               c == '<' || c == '>';
    }

    void SkipLine() {
        const void* nl = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
        p_ = nl != nullptr ? static_cast<const char*>(nl) + 1 : end_;
    }

    void SkipSpace() {
        while (p_ < end_) {
            const char c = *p_;
            if (static_cast<unsigned char>(c) <= ' ') {
                ++p_;
            } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
                SkipLine();
            } else {
                return;
            }
        }
    }

    void SkipSeparators() {
        // Takes a run of separators of any length and mix, so "1;2", "1,2" and "1;;,2" read alike.
        // Separators carry no meaning for the parser.
        for (;;) {
            SkipSpace();
            if (p_ < end_ && (*p_ == ',' || *p_ == ';')) {
                ++p_;
            } else {
                return;
            }
        }
    }

    Tok Quoted(char close, Tok kind, std::string_view* text) {
        // Expects p_ on the opening mark. The view leaves out both marks, and p_ moves past the
        // closing one only if there is one.
        const char* s = p_ + 1;
        const void* q = std::memchr(s, close, static_cast<size_t>(end_ - s));
        if (q == nullptr) return Tok::Error;
        const char* e = static_cast<const char*>(q);
        *text = std::string_view(s, static_cast<size_t>(e - s));
        p_ = e + 1;
        return kind;
    }

    const char* p_;
    const char* end_;
};

// ---------------------------------------------------------------- binary form

class BinaryLexer {
public:
    BinaryLexer(const uint8_t* p, const uint8_t* end, bool doubles)
        : p_(p), end_(end), floatBytes_(doubles ? 8 : 4) {}

    // Every value of a list takes four bytes at least.
    bool Fits(uint64_t n, unsigned per) const { return n * per * 4 <= Remaining(); }

    // Reads the token at p_ and steps over its data. A list that ReadUInt or ReadFloat has opened
    // must be dropped first, because p_ then points at values and not at a token.
    Tok Next(std::string_view* text) {
        DropList();  // values the object had no member for
        for (;;) {
            if (Remaining() < 2) return Tok::End;
            const uint16_t t = Le16(p_);
            p_ += 2;
            switch (t) {
            case kName:
            case kString: {
                uint32_t n;
                // The length comes from the file, so it is held against the bytes left before a
                // view of that size is made.
                if (!Word(&n) || n > Remaining()) return Tok::Error;
                *text = std::string_view(reinterpret_cast<const char*>(p_), n);
                p_ += n;
                if (t == kName) return Tok::Name;
                // A string token carries a terminator after its characters, a name does not.
                SkipStringEnd();
                return Tok::String;
            }
            case kInteger:
                if (Remaining() < 4) return Tok::Error;
                // The value is stepped over and not handed out: members get their numbers through
                // ReadUInt and ReadFloat. The empty text means that a Number standing in a name's
                // place leaves the object unnamed.
                p_ += 4;
                *text = std::string_view();
                return Tok::Number;
            case kGuid:
                // The GUID is 16 raw bytes here and the characters between the angles in the text
                // form. Both serve as lookup keys within one file and are not converted.
                if (Remaining() < 16) return Tok::Error;
                *text = std::string_view(reinterpret_cast<const char*>(p_), 16);
                p_ += 16;
                return Tok::Guid;
            case kIntegerList:
            case kFloatList: {
                uint32_t n;
                const unsigned each = t == kIntegerList ? 4 : floatBytes_;
                // The product is taken in 64 bits: 0x40000000 integers of 4 bytes would wrap to 0
                // in 32 bits and pass.
                if (!Word(&n) || uint64_t(n) * each > Remaining()) return Tok::Error;
                p_ += size_t(n) * each;
                *text = std::string_view();
                return Tok::Number;
            }
            case kOpenBrace: return Tok::Open;
            case kCloseBrace: return Tok::Close;
            case kComma:
            case kSemicolon: return Tok::Sep;
            case kTemplate: return Tok::Template;
            default:
                // Brackets, dots, angles and the type words appear inside templates.
                if ((t >= 0x0c && t <= 0x12) || (t >= 0x28 && t <= 0x34)) return Tok::Other;
                // The length of an unknown token is unknown too, so there is no way to find the
                // next one.
                return Tok::Error;
            }
        }
    }

    // Takes the next value of the open list, or else looks for the token that brings one:
    // separators are passed over, a single integer is returned, a list is opened and the loop goes
    // round again. One member may thus span several lists, and several members may share one list.
    bool ReadUInt(uint32_t* v) {
        for (;;) {
            if (left_ > 0) {
                // A float list is still open where an integer is due, so the data does not fit the
                // member.
                if (floats_) return false;
                *v = Le32(p_);
                p_ += 4, --left_;
                return true;
            }
            if (Remaining() < 2) return false;
            const uint16_t t = Le16(p_);
            if (t == kComma || t == kSemicolon) {
                p_ += 2;
            } else if (t == kInteger) {
                // Two bytes of token and four of value; p_ has not moved past the token yet.
                if (Remaining() < 6) return false;
                *v = Le32(p_ + 2);
                p_ += 6;
                return true;
            } else if (t == kIntegerList) {
                if (!StartList(false)) return false;
            } else {
                return false;
            }
        }
    }

    // Works like ReadUInt, except that floats are accepted from float lists alone.
    bool ReadFloat(float* v) {
        for (;;) {
            if (left_ > 0) {
                if (!floats_) return false;
                if (floatBytes_ == 4) {
                    uint32_t bits = Le32(p_);
                    std::memcpy(v, &bits, 4);
                } else {
                    uint64_t bits = Le32(p_) | uint64_t(Le32(p_ + 4)) << 32;
                    double d;
                    std::memcpy(&d, &bits, 8);
                    // A double beyond a float's range must not reach the cast, where the result
                    // would be undefined. Written as a negated <=, the test refuses NaN as well.
                    if (!(std::fabs(d) <= static_cast<double>(FLT_MAX_VALUE))) return false;
                    *v = static_cast<float>(d);
                }
                p_ += floatBytes_, --left_;
                // Four raw bytes can spell an infinity or a NaN; refusing them keeps coordinates
                // and colours finite.
                return std::isfinite(*v);
            }
            if (Remaining() < 2) return false;
            const uint16_t t = Le16(p_);
            if (t == kComma || t == kSemicolon) {
                p_ += 2;
            } else if (t == kFloatList) {
                if (!StartList(true)) return false;
            } else {
                return false;
            }
        }
    }

    bool ReadString(std::string* out) {
        // A string is a token of its own, so values still open in a list belong to nothing.
        DropList();
        for (;;) {
            if (Remaining() < 2) return false;
            const uint16_t t = Le16(p_);
            if (t == kComma || t == kSemicolon) {
                p_ += 2;
                continue;
            }
            if (t != kString) return false;
            std::string_view text;
            // Next checks the length and also takes the terminator behind the string.
            if (Next(&text) != Tok::String) return false;
            out->assign(text);
            return true;
        }
    }

    bool SkipBlock() {
        size_t depth = 1;
        std::string_view text;
        for (;;) {
            // Going token by token is what makes the count right: the bytes of a string or a list
            // may look like a brace token, and Next steps over them as data.
            switch (Next(&text)) {
            case Tok::Open: ++depth; break;
            case Tok::Close:
                if (--depth == 0) return true;
                break;
            case Tok::End:
            case Tok::Error: return false;
            default: break;
            }
        }
    }

private:
    static constexpr float FLT_MAX_VALUE = 3.40282347e+38f;
    enum : uint16_t {
        kName = 1, kString = 2, kInteger = 3, kGuid = 5, kIntegerList = 6, kFloatList = 7,
        kOpenBrace = 0x0a, kCloseBrace = 0x0b, kComma = 0x13, kSemicolon = 0x14, kTemplate = 0x1f,
    };

    size_t Remaining() const { return static_cast<size_t>(end_ - p_); }

    // Reads the 32-bit count that follows a name, string or list token.
    bool Word(uint32_t* v) {
        if (Remaining() < 4) return false;
        *v = Le32(p_);
        p_ += 4;
        return true;
    }

    bool StartList(bool floats) {
        p_ += 2;
        uint32_t n;
        if (!Word(&n)) return false;
        const unsigned each = floats ? floatBytes_ : 4;
        // Once this holds, the whole list is known to lie within the data, so ReadUInt, ReadFloat
        // and DropList can use left_ without looking at the end again.
        if (uint64_t(n) * each > Remaining()) return false;
        left_ = n, floats_ = floats;
        return true;
    }

    void DropList() {
        // Does nothing when no list is open, as left_ is 0 then.
        p_ += size_t(left_) * (floats_ ? floatBytes_ : 4);
        left_ = 0;
    }

    // A string ends in a separator token, which some writers store as a double word.
    void SkipStringEnd() {
        if (Remaining() >= 2 && (Le16(p_) == kComma || Le16(p_) == kSemicolon)) {
            p_ += 2;
            // The upper half of a separator stored in 32 bits is zero. Zero is no token here, so
            // no real one can be lost by skipping it.
            if (Remaining() >= 2 && Le16(p_) == 0) p_ += 2;
        }
    }

    const uint8_t* p_;
    const uint8_t* end_;
    // Width of a value in a float list, from the file header; integers take four bytes whatever it
    // is.
    unsigned floatBytes_;
    uint32_t left_ = 0;  // values left in the current integer or float list
    // The kind of the list that left_ counts; it has no meaning while left_ is 0.
    bool floats_ = false;
};

// ---------------------------------------------------------------- the parser

enum class Kind : uint8_t { Root, Frame, Mesh, MaterialList, Material, AnimationSet, Animation, Leaf };

// An object whose braces are still open. It holds indices and not pointers because the vectors in
// File move their elements as they grow. A Leaf has had its values read and just waits for its
// '}'; objects nested in it match no case in Object and are skipped.
struct OpenObject {
    Kind kind;
    int index;  // into File::frames, meshes or materials; the set's animation for Animation
    int set;    // the set of an Animation
};

// A reference as written, kept until the end of the input because the object it names may come
// later.
struct Reference {
    std::string name, guid;
};

template <class Lexer>
class Parser {
public:
    Parser(Lexer& lex, File* out, std::string* error) : lex_(lex), out_(*out), error_(*error) {}

    bool Run() {
        // Root stays at the bottom until the end, so stack_.back() is valid throughout and a size
        // of 1 means that no object is open.
        stack_.push_back({Kind::Root, -1, -1});
        std::string_view text;
        for (;;) {
            switch (lex_.Next(&text)) {
            case Tok::End:
                if (stack_.size() != 1) return Fail("the file ends inside an object");
                return Resolve();
            case Tok::Error: return Fail("unreadable data");
            case Tok::Close:
                if (stack_.size() == 1) return Fail("a '}' that closes no object");
                if (!Close()) return false;
                break;
            // An object begins with its type name, so a brace with no name before it opens a
            // reference.
            case Tok::Open:
                if (!Refer()) return false;
                break;
            case Tok::Template:
                if (!SkipTemplate()) return false;
                break;
            case Tok::Name:
                if (!Object(text)) return false;
                break;
            default: break;  // separators and values no member asked for
            }
        }
    }

private:
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    // Templates describe the layout of objects. The layouts used here are built into Object, so
    // the declarations are passed over, name or no name.
    bool SkipTemplate() {
        std::string_view text;
        Tok t = lex_.Next(&text);
        if (t == Tok::Name) t = lex_.Next(&text);
        if (t != Tok::Open || !lex_.SkipBlock()) return Fail("a broken template declaration");
        return true;
    }

    // Reads the header "Type name <GUID> {", where name and GUID may be absent, and then the
    // type's own values. The object is left open on the stack, so its children come through Run
    // like any other object. Which types are accepted depends on the parent; the rest are skipped
    // with their contents.
    bool Object(std::string_view type) {
        std::string_view name, guid, text;
        Tok t = lex_.Next(&text);
        if (t == Tok::Name || t == Tok::Number) name = text, t = lex_.Next(&text);
        if (t == Tok::Guid) guid = text, t = lex_.Next(&text);
        if (t != Tok::Open) return Fail("the object " + LogName(type) + " has no '{'");
        const OpenObject top = stack_.back();
        const Kind parent = top.kind;
        const bool inFrame = parent == Kind::Frame;
        if (type == "Frame" && (parent == Kind::Root || inFrame)) {
            // The index is taken before the append, so it is that of the new frame: 0 for the
            // first.
            const int f = static_cast<int>(out_.frames.size());
            out_.frames.emplace_back();
            out_.frames.back().name.assign(name);
            (inFrame ? out_.frames[top.index].children : out_.topFrames).push_back(f);
            return Push({Kind::Frame, f, -1});
        }
        if (type == "Mesh" && (parent == Kind::Root || inFrame)) {
            const int m = static_cast<int>(out_.meshes.size());
            out_.meshes.emplace_back();
            Mesh& mesh = out_.meshes.back();
            mesh.name.assign(name);
            // Vertices and faces stand directly in the mesh. Normals, texture coordinates, colours
            // and materials follow as child objects, which can rely on the positions and faces
            // read here.
            if (!ReadMesh(mesh)) return false;
            Register(meshNames_, meshGuids_, name, guid, m);
            (inFrame ? out_.frames[top.index].meshes : out_.topMeshes).push_back(m);
            return Push({Kind::Mesh, m, -1});
        }
        if (type == "FrameTransformMatrix" && inFrame) {
            // Read into a local array first, so that the frame's matrix changes only when 16 good
            // values are there.
            float v[16];
            for (float& x : v)
                if (!lex_.ReadFloat(&x)) return Fail("a broken FrameTransformMatrix");
            Mat4& m = out_.frames[top.index].local;
            // The values come row by row: v[12], v[13] and v[14] land in row 3, which holds the
            // translation.
            for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = v[i];
            return Push({Kind::Leaf, -1, -1});
        }
        if (type == "Material" && (parent == Kind::Root || inFrame || parent == Kind::MaterialList)) {
            const int i = static_cast<int>(out_.materials.size());
            out_.materials.emplace_back();
            Material& mat = out_.materials.back();
            mat.name.assign(name);
            // The order of the values in the file: four of diffuse, the power, three of specular,
            // three of emissive, 11 in all.
            float* fields[] = {&mat.diffuse[0], &mat.diffuse[1], &mat.diffuse[2], &mat.diffuse[3], &mat.power,
                               &mat.specular[0], &mat.specular[1], &mat.specular[2],
                               &mat.emissive[0], &mat.emissive[1], &mat.emissive[2]};
            for (float* x : fields)
                if (!lex_.ReadFloat(x)) return Fail("a broken Material");
            Register(materialNames_, materialGuids_, name, guid, i);
            // A material written inside the list takes the next place, just as a reference does in
            // Refer, so the face indices count both kinds in file order.
            if (parent == Kind::MaterialList) out_.meshes[top.index].materials.push_back(i);
            return Push({Kind::Material, i, -1});
        }
        if ((type == "TextureFilename" || type == "TextureFileName") && parent == Kind::Material) {
            std::string file;
            if (!lex_.ReadString(&file)) return Fail("a broken TextureFilename");
            // Some exporters double every backslash of a path.
            for (size_t at; (at = file.find("\\\\")) != std::string::npos;) file.erase(at, 1);
            Material& mat = out_.materials[top.index];
            // The first texture name of a material wins; later ones are read and dropped.
            if (mat.texture.empty()) mat.texture = std::move(file);
            return Push({Kind::Leaf, -1, -1});
        }
        if (parent == Kind::Mesh) {
            Mesh& mesh = out_.meshes[top.index];
            // These members are taken while the mesh has none of that kind yet. A repeat fails its
            // test and ends up at the SkipBlock below.
            if (type == "MeshNormals" && mesh.normalCorners.empty() && mesh.normals.empty()) {
                if (!ReadNormals(mesh)) return false;
                return Push({Kind::Leaf, -1, -1});
            }
            if (type == "MeshTextureCoords" && mesh.uvs.empty()) {
                if (!ReadTextureCoords(mesh)) return false;
                return Push({Kind::Leaf, -1, -1});
            }
            if (type == "MeshVertexColors" && mesh.colours.empty()) {
                if (!ReadColours(mesh)) return false;
                return Push({Kind::Leaf, -1, -1});
            }
            // This needs a flag of its own: a list that names no material leaves the mesh's
            // vectors empty, so they cannot tell whether one was read.
            if (type == "MeshMaterialList" && !materialListSeen_[top.index]) {
                materialListSeen_[top.index] = true;
                if (!ReadMaterialList(mesh)) return false;
                // The entry carries the index of the mesh, which is where the materials that
                // follow are added.
                return Push({Kind::MaterialList, top.index, -1});
            }
        }
        if (type == "AnimationSet" && parent == Kind::Root) {
            const int s = static_cast<int>(out_.animationSets.size());
            out_.animationSets.emplace_back();
            out_.animationSets.back().name.assign(name);
            return Push({Kind::AnimationSet, s, -1});
        }
        if (type == "Animation" && parent == Kind::AnimationSet) {
            auto& anims = out_.animationSets[top.index].animations;
            anims.emplace_back();
            // An animation is found through two indices, its own and that of its set.
            return Push({Kind::Animation, static_cast<int>(anims.size()) - 1, top.index});
        }
        if (type == "AnimationKey" && parent == Kind::Animation) {
            Animation& a = out_.animationSets[top.set].animations[top.index];
            a.keys.emplace_back();
            if (!ReadKeys(a.keys.back())) return false;
            return Push({Kind::Leaf, -1, -1});
        }
        // Anything else, with whatever it holds.
        if (!lex_.SkipBlock()) return Fail("the object " + LogName(type) + " is not closed");
        return true;
    }

    bool Push(OpenObject o) {
        // Root takes up a level too, so at most kMaxDepth - 1 objects are open at once.
        if (stack_.size() >= static_cast<size_t>(kMaxDepth))
            return Fail("objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
        // Gives the new mesh its flag before any child can ask for it; the flags already there
        // keep their values.
        if (o.kind == Kind::Mesh) materialListSeen_.resize(out_.meshes.size(), false);
        stack_.push_back(o);
        return true;
    }

    static void Register(std::unordered_map<std::string, int>& names, std::unordered_map<std::string, int>& guids,
                         std::string_view name, std::string_view guid, int index) {
        // emplace does not overwrite, so the first object with a given name or GUID is the one
        // that references find.
        if (!name.empty()) names.emplace(std::string(name), index);
        if (!guid.empty()) guids.emplace(std::string(guid), index);
    }

    // "{ Name }", "{ <GUID> }" or both: a frame's mesh, a list's material, an animation's frame.
    bool Refer() {
        // Run has taken the '{' already, so the name is next.
        std::string_view name, guid, text;
        Tok t = lex_.Next(&text);
        if (t == Tok::Name || t == Tok::Number) name = text, t = lex_.Next(&text);
        if (t == Tok::Guid) guid = text, t = lex_.Next(&text);
        if (t != Tok::Close || (name.empty() && guid.empty())) return Fail("a broken reference");
        const OpenObject& top = stack_.back();
        // A reference goes into the index list as a negative number: the first is -1, the second
        // -2. It cannot be mistaken for a real index, which starts at 0, and it holds its place in
        // the order until Resolve replaces it.
        const int ref = -static_cast<int>(refs_.size()) - 1;
        switch (top.kind) {
        case Kind::Frame:
            refs_.push_back({std::string(name), std::string(guid)});
            out_.frames[top.index].meshes.push_back(ref);
            break;
        case Kind::MaterialList:
            refs_.push_back({std::string(name), std::string(guid)});
            out_.meshes[top.index].materials.push_back(ref);
            break;
        case Kind::Animation:
            // An animation keeps the frame's name as text and Resolve does not look it up. A later
            // reference replaces an earlier one.
            out_.animationSets[top.set].animations[top.index].frameName.assign(name);
            break;
        // A well-formed reference inside any other object is accepted and ignored.
        default: break;
        }
        return true;
    }

    bool Close() {
        // Copied, since the entry is gone after the pop.
        const OpenObject o = stack_.back();
        stack_.pop_back();
        // The materials of a list come after its face indices, so the indices can first be checked
        // when the list closes.
        if (o.kind == Kind::MaterialList) return FinishMaterialList(out_.meshes[o.index]);
        return true;
    }

    bool ReadCount(uint32_t* n, unsigned per, const char* what) {
        if (!lex_.ReadUInt(n)) return Fail(std::string("a broken count of ") + what);
        // Callers size their vectors by this count, so one too big for the rest of the file must
        // fail here, before the memory is asked for. per is the least number of values an item
        // takes.
        if (!lex_.Fits(*n, per)) return Fail(std::string("more ") + what + " than the file holds");
        return true;
    }

    bool ReadVectors(std::vector<Vec3>& out, const char* what) {
        uint32_t n;
        if (!ReadCount(&n, 3, what)) return false;
        out.resize(n);
        for (Vec3& v : out)
            if (!lex_.ReadFloat(&v.x) || !lex_.ReadFloat(&v.y) || !lex_.ReadFloat(&v.z))
                return Fail(std::string("broken ") + what);
        return true;
    }

    // Faces as counts and indices; sizes given: each face must have the size listed there.
    bool ReadFaces(std::vector<uint32_t>* sizes, std::vector<uint32_t>& corners, const std::vector<uint32_t>* match,
                   size_t limit, const char* what) {
        uint32_t n;
        if (!ReadCount(&n, 1, what)) return false;
        if (match != nullptr && n != match->size()) return Fail(std::string("the ") + what + " do not match the faces");
        if (sizes != nullptr) sizes->reserve(n);
        // "2; 3;0,1,2; 4;0,2,3,4;" gives the sizes {3, 4} and the corners {0, 1, 2, 0, 2, 3, 4}.
        for (uint32_t f = 0; f < n; ++f) {
            uint32_t k;
            if (!ReadCount(&k, 1, what)) return false;
            // Equal sizes keep the two corner lists in step: entry i of normalCorners belongs to
            // entry i of corners.
            if (match != nullptr && k != (*match)[f]) return Fail(std::string("the ") + what + " do not match the faces");
            if (sizes != nullptr) sizes->push_back(k);
            for (uint32_t c = 0; c < k; ++c) {
                uint32_t i;
                if (!lex_.ReadUInt(&i)) return Fail(std::string("broken ") + what);
                // Checked as it is read, so a stored corner can be used as an index into its list
                // without another test.
                if (i >= limit) return Fail(std::string("an index of the ") + what + " beyond its list");
                corners.push_back(i);
            }
        }
        return true;
    }

    bool ReadMesh(Mesh& m) {
        // The positions must come first, as their number is the limit for the face indices.
        if (!ReadVectors(m.positions, "vertices")) return false;
        return ReadFaces(&m.faceSizes, m.corners, nullptr, m.positions.size(), "faces");
    }

    bool ReadNormals(Mesh& m) {
        if (!ReadVectors(m.normals, "normals")) return false;
        m.normalCorners.reserve(m.corners.size());
        return ReadFaces(nullptr, m.normalCorners, &m.faceSizes, m.normals.size(), "normal faces");
    }

    bool ReadTextureCoords(Mesh& m) {
        uint32_t n;
        if (!ReadCount(&n, 2, "texture coordinates")) return false;
        // One pair per vertex: missing ones are 0, extra ones are dropped.
        m.uvs.assign(m.positions.size() * 2, 0.0f);
        for (uint32_t i = 0; i < n; ++i) {
            float u, v;
            if (!lex_.ReadFloat(&u) || !lex_.ReadFloat(&v)) return Fail("broken texture coordinates");
            // Extra pairs still have to be read, or the lexer would be left in the middle of the
            // member.
            if (i < m.positions.size()) m.uvs[2 * i] = u, m.uvs[2 * i + 1] = v;
        }
        return true;
    }

    bool ReadColours(Mesh& m) {
        uint32_t n;
        // An entry is a vertex index and four colour values, five in all.
        if (!ReadCount(&n, 5, "vertex colours")) return false;
        // A vertex the list does not mention keeps 1.0 in all four values; of two entries for one
        // vertex the later counts.
        m.colours.assign(m.positions.size() * 4, 1.0f);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t v;
            float c[4];
            if (!lex_.ReadUInt(&v)) return Fail("broken vertex colours");
            for (float& x : c)
                if (!lex_.ReadFloat(&x)) return Fail("broken vertex colours");
            if (v >= m.positions.size()) return Fail("a vertex colour for no vertex");
            std::memcpy(&m.colours[4 * size_t(v)], c, sizeof c);
        }
        return true;
    }

    bool ReadMaterialList(Mesh& m) {
        uint32_t materials, n;
        // The announced number of materials just has to be readable. Later checks go by the
        // materials that really follow.
        if (!lex_.ReadUInt(&materials)) return Fail("a broken MeshMaterialList");
        if (!ReadCount(&n, 1, "face materials")) return false;
        m.faceMaterials.resize(n);
        // These indices cannot be checked yet, because the materials have not been read.
        for (uint32_t& i : m.faceMaterials)
            if (!lex_.ReadUInt(&i)) return Fail("broken face materials");
        return true;
    }

    bool FinishMaterialList(Mesh& m) {
        if (m.materials.empty()) {  // a list naming no material: the faces keep none
            m.faceMaterials.clear();
            return true;
        }
        // A short list repeats its last index for the remaining faces; a long one is cut.
        const uint32_t last = m.faceMaterials.empty() ? 0 : m.faceMaterials.back();
        // With four faces, {0, 1} becomes {0, 1, 1, 1}, and an empty list puts the faces on
        // material 0.
        m.faceMaterials.resize(m.faceSizes.size(), last);
        // After the resize there is one index per face, and from here on each is known to name a
        // material of this mesh.
        for (uint32_t i : m.faceMaterials)
            if (i >= m.materials.size()) return Fail("a face material beyond the material list");
        return true;
    }

    bool ReadKeys(AnimationKeys& k) {
        static constexpr uint32_t kValues[] = {4, 3, 3, 16, 16};
        uint32_t n;
        // The type is the index into kValues, whose last entry is 4, so it is checked before the
        // lookup.
        if (!lex_.ReadUInt(&k.type) || k.type > 4) return Fail("an AnimationKey of unknown type");
        k.valuesPerKey = kValues[k.type];
        // Besides its values a key has a time and a count, hence the 2.
        if (!ReadCount(&n, 2 + k.valuesPerKey, "animation keys")) return false;
        k.times.resize(n);
        // The values lie flat with a fixed step: for a type of 3 values, key 2 starts at 2 * 3 =
        // 6. That is why a key with another count is refused below.
        k.values.resize(size_t(n) * k.valuesPerKey);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t count;
            if (!lex_.ReadUInt(&k.times[i]) || !lex_.ReadUInt(&count)) return Fail("broken animation keys");
            if (count != k.valuesPerKey) return Fail("an animation key of the wrong size");
            for (uint32_t j = 0; j < count; ++j)
                if (!lex_.ReadFloat(&k.values[size_t(i) * count + j])) return Fail("broken animation keys");
        }
        return true;
    }

    static int Find(const std::unordered_map<std::string, int>& names,
                    const std::unordered_map<std::string, int>& guids, const Reference& r) {
        // The name is tried first, and the GUID if there is no name or nobody bears it. -1 means
        // found by neither.
        if (!r.name.empty()) {
            auto it = names.find(r.name);
            if (it != names.end()) return it->second;
        }
        if (!r.guid.empty()) {
            auto it = guids.find(r.guid);
            if (it != guids.end()) return it->second;
        }
        return -1;
    }

    bool Resolve() {
        // Runs when the whole input has been read, so a reference may stand before the object it
        // names. The numbers from Refer are turned back here: -1 is refs_[0], -2 is refs_[1].
        for (Frame& f : out_.frames) {
            size_t kept = 0;
            for (int m : f.meshes) {
                if (m < 0) m = Find(meshNames_, meshGuids_, refs_[size_t(-m - 1)]);
                if (m < 0) continue;  // a reference to something other than a mesh
                out_.meshes[m].referenced = true;
                // Compacts in place; kept is never ahead of the element being read. {0, -1, 2}
                // with an unknown reference becomes {0, 2}.
                f.meshes[kept++] = m;
            }
            f.meshes.resize(kept);
        }
        for (Mesh& m : out_.meshes)
            for (int& i : m.materials)
                if (i < 0) {
                    const Reference& r = refs_[size_t(-i - 1)];
                    i = Find(materialNames_, materialGuids_, r);
                    // A missing material fails the file where a missing mesh is just left out: the
                    // faces refer to materials by position, and dropping one would shift those
                    // behind it.
                    if (i < 0) return Fail("the material " + LogName(r.name.empty() ? r.guid : r.name) + " is not in the file");
                }
        return true;
    }

    Lexer& lex_;
    File& out_;
    std::string& error_;
    std::vector<OpenObject> stack_;
    std::vector<Reference> refs_;
    // One flag per mesh, by mesh index.
    std::vector<bool> materialListSeen_;
    std::unordered_map<std::string, int> meshNames_, meshGuids_, materialNames_, materialGuids_;
};

// MSZIP: after the header a 32-bit size of the whole file uncompressed, then blocks
// of {16-bit uncompressed size, 16-bit compressed size, "CK", raw deflate data},
// each block inflated with the block before it as its dictionary.
bool Inflate(const uint8_t* p, const uint8_t* end, std::vector<uint8_t>* out, std::string* error) {
    if (end - p < 4) {
        *error = "a compressed file without its size";
        return false;
    }
    // Serves as an upper limit for the output. The vector still grows block by block, so a large
    // figure in a short file reserves nothing.
    const uint32_t total = Le32(p);
    p += 4;
    z_stream z{};
    // Negative window bits select raw deflate, since the blocks have no zlib header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        *error = "zlib would not start";
        return false;
    }
    bool ok = true;
    while (ok && end - p >= 4) {
        const uint16_t plain = Le16(p), packed = Le16(p + 2);
        p += 4;
        // packed includes the two bytes "CK", so it is at least 2, and it is held against the data
        // left before p[0] and p[1] are read. Both output limits are checked before the vector
        // grows.
        if (plain == 0 || plain > 32768 || packed < 2 || packed > end - p || p[0] != 'C' || p[1] != 'K' ||
            out->size() + plain > kMaxInflated || out->size() + plain > total) {
            *error = "a broken compressed block";
            ok = false;
            break;
        }
        const size_t at = out->size();
        // Each block is a deflate stream of its own. The reset also forgets the earlier output, so
        // up to the last 32768 bytes are given back as the dictionary: with 33768 bytes done it
        // starts at byte 1000.
        inflateReset(&z);
        if (at > 0) {
            const size_t dict = at < 32768 ? at : 32768;
            inflateSetDictionary(&z, out->data() + at - dict, static_cast<uInt>(dict));
        }
        // This may move the buffer, so next_out is set afterwards. The dictionary is not affected,
        // as zlib has copied it into its own window.
        out->resize(at + plain);
        z.next_in = const_cast<Bytef*>(p + 2);
        z.avail_in = packed - 2u;
        z.next_out = out->data() + at;
        z.avail_out = plain;
        const int r = inflate(&z, Z_FINISH);
        // The block must end its stream and fill exactly the size it announced. A shorter result
        // would leave zero bytes in the output.
        if (r != Z_STREAM_END || z.avail_out != 0) {
            *error = "a compressed block that does not inflate to its size";
            ok = false;
        }
        p += packed;
    }
    // Failures inside the loop leave it by ok and not by return, so that zlib's state is freed
    // here on every path.
    inflateEnd(&z);
    if (ok && out->empty()) {
        *error = "a compressed file without data";
        ok = false;
    }
    return ok;
}

template <class Lexer>
bool ParseWith(Lexer lex, File* out, std::string* error) {
    // The parser keeps a reference to the lexer, which is this function's own copy and outlives
    // it.
    Parser<Lexer> parser(lex, out, error);
    return parser.Run();
}

}  // namespace

bool Read(const void* data, size_t size, File* out, std::string* error) {
    *out = File{};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The header has 16 bytes: "xof 03", two digits, four characters for the form and four for the
    // float size. The size is tested before any of them is read.
    if (p == nullptr || size < 16 || std::memcmp(p, "xof 03", 6) != 0 || !IsDigit(char(p[6])) ||
        !IsDigit(char(p[7]))) {
        *error = "not a .x file";
        return false;
    }
    const std::string_view form(reinterpret_cast<const char*>(p + 8), 4), bits(reinterpret_cast<const char*>(p + 12), 4);
    if (bits != "0032" && bits != "0064") {
        *error = "floats of neither 32 nor 64 bits";
        return false;
    }
    // Matters to the binary form alone; the text lexer reads decimals whatever the header says.
    const bool doubles = bits == "0064";
    const uint8_t* body = p + 16;
    const uint8_t* end = p + size;
    // Declared out here because body and end point into it for compressed files, and it has to
    // last until the parse is done.
    std::vector<uint8_t> inflated;
    bool text;
    if (form == "txt " || form == "bin ") {
        text = form == "txt ";
    } else if (form == "tzip" || form == "bzip") {
        // The header itself is not compressed; what follows it is inflated and then read like an
        // ordinary text or binary body.
        if (!Inflate(body, end, &inflated, error)) return false;
        text = form == "tzip";
        body = inflated.data();
        end = body + inflated.size();
    } else {
        *error = "a .x form other than text, binary or compressed";
        return false;
    }
    bool ok = text ? ParseWith(TextLexer(reinterpret_cast<const char*>(body), reinterpret_cast<const char*>(end)),
                               out, error)
                   : ParseWith(BinaryLexer(body, end, doubles), out, error);
    // A failed parse may have filled part of the result. Clearing it gives the caller either a
    // complete file or an empty one, with the reason in error.
    if (!ok) *out = File{};
    return ok;
}

}  // namespace plat::r3d::xfile
