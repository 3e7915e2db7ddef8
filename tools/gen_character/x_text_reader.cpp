/*
 * Reads a text .X file straight into an XFileCharacter without the program's .X reader. Tokens
 * splits the text into names, numbers, strings and braces, dropping separators, comments, GUIDs
 * and brackets. parse_body builds a tree of Node objects from those tokens. read_x_text skips the
 * templates and hands frames, the tick rate and animation sets to read_frame, read_mesh and
 * read_animation_set, which pull values in order through Values. The sampling and posing functions
 * then use set 0, interpreting each raw key list by its type.
 */
#include "tools/gen_character/x_text_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/gen_character/x_file_writer.h"

namespace {

// One lexical item; text holds the name, the number as written, or the string without its quotes.
struct Token {
    enum Kind { kName, kNumber, kString, kOpen, kClose, kEnd } kind;
    std::string text;
};

class Tokens {
public:
    explicit Tokens(const std::string& s) : s_(s) {}
    // Returns the next token; at the end of input, and after a string with no closing quote, it
    // returns kEnd.
    Token next() {
        for (;;) {
            // Semicolons and commas count as whitespace, so structure comes only from braces and
            // the order of values: '1;2;3;' and '1 2 3' give the same tokens.
            while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ';' || s_[i_] == ','))
                ++i_;
            if (i_ >= s_.size()) return {Token::kEnd, ""};
            // Both '//' and '#' start comments that run to the end of the line.
            if (s_[i_] == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') { skip_line(); continue; }
            if (s_[i_] == '#') { skip_line(); continue; }
            break;
        }
        char c = s_[i_];
        if (c == '{') return ++i_, Token{Token::kOpen, "{"};
        if (c == '}') return ++i_, Token{Token::kClose, "}"};
        if (c == '"') {
            // A string runs to the next double quote, with no escapes.
            size_t end = s_.find('"', i_ + 1);
            if (end == std::string::npos) return {Token::kEnd, ""};
            Token t{Token::kString, s_.substr(i_ + 1, end - i_ - 1)};
            i_ = end + 1;
            return t;
        }
        if (c == '<') {  // a GUID: of no use here
            size_t end = s_.find('>', i_);
            i_ = end == std::string::npos ? s_.size() : end + 1;
            return next();
        }
        // Brackets, such as those of template restrictions, are dropped.
        if (c == '[' || c == ']') return ++i_, next();
        size_t start = i_;
        // A token starting with a digit, sign or point is a number. It still runs to the next
        // delimiter, so '1.0e-07' is one token, and strtod decides later whether it parses.
        bool number = std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
        while (i_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[i_])) &&
               std::string(";,{}\"<>[]").find(s_[i_]) == std::string::npos)
            ++i_;
        return {number ? Token::kNumber : Token::kName, s_.substr(start, i_ - start)};
    }

private:
    void skip_line() {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
    }
    // Refers to the caller's string, which must outlive the tokenizer.
    const std::string& s_;
    size_t i_ = 0;
};

// One data object: its type, optional name, its own values in order, its '{ Name }' references and
// nested objects. Values of nested objects stay in the child, so a parent's values never mix with
// them.
struct Node {
    std::string type, name;
    std::vector<Token> values;
    std::vector<std::string> references;
    std::vector<Node> children;
};

// Reads tokens up to the closing brace of node, whose opening brace the caller has already taken.
bool parse_body(Tokens& tokens, Node& node, int depth, std::string* error) {
    // The depth bound keeps deeply nested input from exhausting the stack.
    if (depth > 64) return *error = "data objects nested too deeply", false;
    for (;;) {
        Token t = tokens.next();
        switch (t.kind) {
            case Token::kClose: return true;
            case Token::kEnd: return *error = "file ends inside " + node.type, false;
            case Token::kNumber:
            case Token::kString: node.values.push_back(t); break;
            // A '{' inside a body can only open a reference: exactly one name and a closing brace,
            // such as '{ Hip }' in an Animation.
            case Token::kOpen: {
                Token ref = tokens.next();
                if (ref.kind != Token::kName || tokens.next().kind != Token::kClose)
                    return *error = "bad reference in " + node.type, false;
                node.references.push_back(ref.text);
                break;
            }
            // A name starts a nested object: its type, an optional name, then '{'.
            case Token::kName: {
                Node child;
                child.type = t.text;
                Token after = tokens.next();
                if (after.kind == Token::kName) {
                    child.name = after.text;
                    after = tokens.next();
                }
                if (after.kind != Token::kOpen) return *error = "expected { after " + child.type, false;
                if (!parse_body(tokens, child, depth + 1, error)) return false;
                node.children.push_back(std::move(child));
                break;
            }
        }
    }
}

// Sequential reader of a node's values.
class Values {
public:
    // Cursor over n's values. Each call consumes a value only when it has the right kind, so the
    // reads must follow the template's field order.
    explicit Values(const Node& n) : n_(n) {}
    bool number(double* v) {
        if (i_ >= n_.values.size() || n_.values[i_].kind != Token::kNumber) return false;
        *v = std::strtod(n_.values[i_++].text.c_str(), nullptr);
        // Infinities and NaN are refused, though the cursor has already moved past them.
        return std::isfinite(*v);
    }
    // A count must be a whole number from 0 to limit. 3.5, -1 or anything over the default
    // 50,000,000 fails, which bounds the sizes later resized from it.
    bool count(size_t* c, size_t limit = 50'000'000) {
        double v;
        if (!number(&v) || v < 0 || v > static_cast<double>(limit) || v != std::floor(v)) return false;
        *c = static_cast<size_t>(v);
        return true;
    }
    bool real(float* f) {
        double v;
        if (!number(&v)) return false;
        *f = static_cast<float>(v);
        return true;
    }
    bool string(std::string* s) {
        if (i_ >= n_.values.size() || n_.values[i_].kind != Token::kString) return false;
        *s = n_.values[i_++].text;
        return true;
    }
    bool matrix(D3DXMATRIX* m) {
        // Sixteen reals row by row, the order matrix_text writes.
        for (int k = 0; k < 16; ++k)
            if (!real(&m->m[k / 4][k % 4])) return false;
        return true;
    }

private:
    const Node& n_;
    size_t i_ = 0;
};

// Reads a MeshFace array: a count, then per face a corner count of 3 and three indices below
// vertex_count. faces is cleared first, so it holds only this list.
bool read_faces(Values& v, std::vector<std::array<std::uint32_t, 3>>* faces, size_t vertex_count) {
    size_t n;
    if (!v.count(&n)) return false;
    faces->clear();
    for (size_t i = 0; i < n; ++i) {
        size_t corners;
        std::array<size_t, 3> f{};
        if (!v.count(&corners) || corners != 3) return false;  // this file has triangles only
        for (auto& idx : f)
            if (!v.count(&idx) || idx >= vertex_count) return false;
        faces->push_back({static_cast<std::uint32_t>(f[0]), static_cast<std::uint32_t>(f[1]), static_cast<std::uint32_t>(f[2])});
    }
    return true;
}

// Fills positions and faces, then reads the mesh's child objects into out. Children are matched by
// type in any order, and unknown types are skipped.
bool read_mesh(const Node& node, XFileCharacter* out, std::string* error) {
    Values v(node);
    size_t n;
    if (!v.count(&n)) return *error = "bad vertex count", false;
    out->positions.resize(n);
    for (auto& p : out->positions)
        if (!v.real(&p.x) || !v.real(&p.y) || !v.real(&p.z)) return *error = "bad vertex", false;
    if (!read_faces(v, &out->faces, n)) return *error = "bad face list", false;
    for (const Node& c : node.children) {
        Values cv(c);
        if (c.type == "MeshNormals") {
            size_t nn;
            // Normals must number exactly the vertices, and their face list must equal the mesh's,
            // so each normal belongs to the vertex of the same index.
            if (!cv.count(&nn) || nn != n) return *error = "normals do not match the vertices", false;
            out->normals.resize(nn);
            for (auto& p : out->normals)
                if (!cv.real(&p.x) || !cv.real(&p.y) || !cv.real(&p.z)) return *error = "bad normal", false;
            std::vector<std::array<std::uint32_t, 3>> normal_faces;
            if (!read_faces(cv, &normal_faces, nn) || normal_faces != out->faces)
                return *error = "normal faces differ from the faces", false;
        } else if (c.type == "MeshTextureCoords") {
            size_t nt;
            if (!cv.count(&nt) || nt != n) return *error = "texture coordinates do not match the vertices", false;
            out->uvs.resize(nt);
            for (auto& uv : out->uvs)
                if (!cv.real(&uv[0]) || !cv.real(&uv[1])) return *error = "bad texture coordinate", false;
        } else if (c.type == "MeshMaterialList") {
            size_t materials, indices;
            if (!cv.count(&materials) || !cv.count(&indices)) return *error = "bad material list", false;
            out->materials = static_cast<int>(materials);
            // Face material indices are checked against the material count but not kept.
            for (size_t i = 0; i < indices; ++i) {
                size_t m;
                if (!cv.count(&m) || m >= materials) return *error = "bad material index", false;
            }
            for (const Node& m : c.children) {
                if (m.type != "Material") continue;
                for (const Node& mc : m.children) {
                    Values mv(mc);
                    // A missing value leaves texture or effect as it was, without failing.
                    if (mc.type == "TextureFilename") mv.string(&out->texture);
                    if (mc.type == "EffectInstance") {
                        mv.string(&out->effect);
                        for (const Node& d : mc.children) {
                            Values dv(d);
                            std::string name;
                            if (d.type == "EffectParamFloats" && dv.string(&name)) {
                                size_t n;
                                std::vector<float> floats;
                                // At most 16 floats per effect default.
                                if (!dv.count(&n, 16)) return *error = "bad effect default", false;
                                floats.resize(n);
                                for (float& f : floats)
                                    if (!dv.real(&f)) return *error = "bad effect default", false;
                                out->effect_floats.push_back({name, floats});
                            }
                        }
                    }
                }
            }
        } else if (c.type == "XSkinMeshHeader") {
            // The three header fields in order: weights per vertex, weights per face, bones.
            size_t a, b, d;
            if (!cv.count(&a) || !cv.count(&b) || !cv.count(&d)) return *error = "bad skin header", false;
            out->max_weights_per_vertex = static_cast<int>(a);
            out->max_weights_per_face = static_cast<int>(b);
            out->header_bones = static_cast<int>(d);
        } else if (c.type == "SkinWeights") {
            XFileSkinBone bone;
            size_t k;
            // Names the bone's frame by string, then gives its count of pairs; vertex indices must
            // be below the vertex count n.
            if (!cv.string(&bone.frame) || !cv.count(&k)) return *error = "bad skin weights", false;
            bone.vertices.resize(k);
            bone.weights.resize(k);
            for (auto& i : bone.vertices) {
                size_t idx;
                if (!cv.count(&idx) || idx >= n) return *error = "bad skinned vertex index", false;
                i = static_cast<std::uint32_t>(idx);
            }
            for (auto& w : bone.weights)
                if (!cv.real(&w)) return *error = "bad skin weight", false;
            // The offset matrix follows both arrays.
            if (!cv.matrix(&bone.offset)) return *error = "bad bone offset", false;
            out->bones.push_back(std::move(bone));
        }
    }
    return true;
}

// Appends node as a frame under parent, depth first. local starts as identity, so a frame without
// a FrameTransformMatrix keeps it. Slot indices are used because recursive appends can move the
// vector's storage.
bool read_frame(const Node& node, int parent, XFileCharacter* out, std::string* error) {
    int slot = static_cast<int>(out->frames.size());
    out->frames.emplace_back();
    out->frames[slot].name = node.name;
    out->frames[slot].parent = parent;
    D3DXMatrixIdentity(&out->frames[slot].local);
    out->frames[parent].children.push_back(slot);
    for (const Node& c : node.children) {
        if (c.type == "FrameTransformMatrix") {
            Values v(c);
            D3DXMATRIX m;
            if (!v.matrix(&m)) return *error = "bad frame matrix in " + node.name, false;
            out->frames[slot].local = m;
        } else if (c.type == "Frame") {
            if (!read_frame(c, slot, out, error)) return false;
        } else if (c.type == "Mesh") {
            // A second Mesh anywhere in the file fails.
            if (out->mesh_frame >= 0) return *error = "more than one mesh", false;
            out->mesh_frame = slot;
            if (!read_mesh(c, out, error)) return false;
        }
    }
    return true;
}

// Appends one animation set. Each Animation needs exactly one frame reference, and every
// AnimationKey list is kept raw (type, ticks, value lists) for sample_animation to interpret.
bool read_animation_set(const Node& node, XFileCharacter* out, std::string* error) {
    XFileAnimationSet set;
    set.name = node.name;
    for (const Node& a : node.children) {
        if (a.type != "Animation") continue;
        XFileAnimation anim;
        if (a.references.size() != 1) return *error = "an animation without its frame", false;
        anim.frame = a.references[0];
        for (const Node& k : a.children) {
            if (k.type != "AnimationKey") continue;
            Values v(k);
            XFileKeys keys;
            size_t type, n;
            if (!v.count(&type) || !v.count(&n)) return *error = "bad animation key", false;
            keys.type = static_cast<int>(type);
            for (size_t i = 0; i < n; ++i) {
                double tick;
                size_t count;
                // Ticks go through number rather than count, so fractional ticks are accepted;
                // each key holds at most 16 values.
                if (!v.number(&tick) || !v.count(&count, 16)) return *error = "bad key", false;
                std::vector<float> values(count);
                for (auto& f : values)
                    if (!v.real(&f)) return *error = "bad key value", false;
                keys.ticks.push_back(tick);
                keys.values.push_back(std::move(values));
            }
            anim.keys.push_back(std::move(keys));
        }
        set.animations.push_back(std::move(anim));
    }
    out->sets.push_back(std::move(set));
    return true;
}

// v must hold at least four floats; sample_animation checks the size first.
D3DXQUATERNION key_rotation(const std::vector<float>& v) { return quaternion_from_file_key(v[0], v[1], v[2], v[3]); }

}  // namespace

// Parses the whole text into a Node tree before building out, so top-level objects may come in any
// order. out is reset at the start, and error may be null.
bool read_x_text(const std::string& text, XFileCharacter* out, std::string* error) {
    *out = XFileCharacter();
    std::string ignored;
    if (!error) error = &ignored;
    // Accepts format versions 0303 and 0302, text format only. The 16-character header, such as
    // 'xof 0303txt 0032', is cut off before tokenizing.
    if (text.compare(0, 8, "xof 0303") != 0 && text.compare(0, 8, "xof 0302") != 0)
        return *error = "not a .X file", false;
    if (text.compare(8, 3, "txt") != 0) return *error = "not a text .X file", false;
    std::string body = text.substr(16);
    Tokens tokens(body);
    Node top;
    top.type = "file";
    // Top level: templates (skipped) and data objects.
    for (;;) {
        Token t = tokens.next();
        if (t.kind == Token::kEnd) break;
        if (t.kind != Token::kName) return *error = "unexpected '" + t.text + "' at the top level", false;
        // A template is skipped by counting braces until the one that opened it closes.
        if (t.text == "template") {
            Token name = tokens.next();
            if (name.kind != Token::kName || tokens.next().kind != Token::kOpen) return *error = "bad template", false;
            int depth = 1;
            while (depth > 0) {
                Token s = tokens.next();
                if (s.kind == Token::kEnd) return *error = "file ends inside a template", false;
                depth += s.kind == Token::kOpen ? 1 : s.kind == Token::kClose ? -1 : 0;
            }
            continue;
        }
        Node node;
        node.type = t.text;
        Token after = tokens.next();
        if (after.kind == Token::kName) {
            node.name = after.text;
            after = tokens.next();
        }
        if (after.kind != Token::kOpen) return *error = "expected { after " + node.type, false;
        if (!parse_body(tokens, node, 0, error)) return false;
        top.children.push_back(std::move(node));
    }

    out->frames.emplace_back();
    D3DXMatrixIdentity(&out->frames[0].local);
    for (const Node& n : top.children) {
        if (n.type == "Frame") {
            if (!read_frame(n, 0, out, error)) return false;
        } else if (n.type == "AnimTicksPerSecond") {
            Values v(n);
            size_t tps;
            if (!v.count(&tps)) return *error = "bad ticks per second", false;
            // When several are given the last wins; with none the rate stays 0.
            out->ticks_per_second = static_cast<int>(tps);
        } else if (n.type == "AnimationSet") {
            // Each AnimationSet is appended; only the first is used for posing.
            if (!read_animation_set(n, out, error)) return false;
        }
    }
    if (out->frames.size() < 2) return *error = "no frames", false;
    // root is the first top-level frame.
    out->root = out->frames[0].children.front();
    compose_bind(out->frames, 0);
    return true;
}

bool read_x_file(const std::string& path, XFileCharacter* out, std::string* error) {
    // Opened in binary so the bytes reach read_x_text unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The reason is reported only when error is given.
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return read_x_text(ss.str(), out, error);
}

// The same rig view as in x_file_character, built from this reader's bones: one bone per
// SkinWeights object in file order, and per vertex its (bone index, weight) pairs.
RigDescription describe_file_rig(const XFileCharacter& file) {
    RigDescription rig;
    rig.frames = file.frames;
    rig.root = file.root;
    for (const XFileSkinBone& b : file.bones) rig.bones.push_back({b.frame, b.offset});
    rig.influences.resize(file.positions.size());
    for (size_t b = 0; b < file.bones.size(); ++b)
        for (size_t i = 0; i < file.bones[b].vertices.size(); ++i)
            rig.influences[file.bones[b].vertices[i]].push_back({static_cast<int>(b), file.bones[b].weights[i]});
    if (!file.sets.empty())
        for (const XFileAnimation& a : file.sets[0].animations) rig.animated_frames.push_back(a.frame);
    return rig;
}

D3DXMATRIX sample_animation(const XFileAnimation& animation, double ticks) {
    D3DXVECTOR3 scale(1, 1, 1), position(0, 0, 0);
    D3DXQUATERNION rotation(0, 0, 0, 1);
    // Each key list is sampled on its own. A later list of the same type overwrites an earlier
    // one. Lists of any other type, or with the wrong value count, are ignored.
    for (const XFileKeys& k : animation.keys) {
        if (k.ticks.empty()) continue;
        size_t i = 0;
        while (i + 1 < k.ticks.size() && k.ticks[i + 1] <= ticks) ++i;
        size_t j = std::min(i + 1, k.ticks.size() - 1);
        float f = j == i || k.ticks[j] == k.ticks[i] ? 0.0f
                                                      : static_cast<float>(std::clamp((ticks - k.ticks[i]) / (k.ticks[j] - k.ticks[i]), 0.0, 1.0));
        const auto& a = k.values[i];
        const auto& b = k.values[j];
        // Type 0 is a rotation of four values, converted from the file's conjugate form before
        // slerp.
        if (k.type == 0 && a.size() == 4 && b.size() == 4) {
            D3DXQUATERNION qa = key_rotation(a), qb = key_rotation(b);
            D3DXQuaternionSlerp(&rotation, &qa, &qb, f);
        } else if ((k.type == 1 || k.type == 2) && a.size() == 3 && b.size() == 3) {
            D3DXVECTOR3 va(a[0], a[1], a[2]), vb(b[0], b[1], b[2]);
            (k.type == 1 ? scale : position) = va + (vb - va) * f;
        }
    }
    D3DXMATRIX m;
    D3DXMatrixTransformation(&m, &scale, &rotation, &position);
    return m;
}

std::vector<SkeletonFrame> pose_file_frames(const XFileCharacter& file, double seconds) {
    std::vector<SkeletonFrame> frames = file.frames;
    if (!file.sets.empty())
        for (const XFileAnimation& a : file.sets[0].animations)
            for (SkeletonFrame& f : frames)
                if (f.name == a.frame) f.local = sample_animation(a, seconds * file.ticks_per_second);
    compose_bind(frames, 0);
    return frames;
}

// Uses the first frame with the name; the origin when none has it.
D3DXVECTOR3 frame_position(const std::vector<SkeletonFrame>& frames, const std::string& name) {
    for (const SkeletonFrame& f : frames)
        if (f.name == name) return {f.combined._41, f.combined._42, f.combined._43};
    return {0, 0, 0};
}

// Samples the animation at index kRootMotionAnimation of set 0 and returns its translation row;
// the origin when the set has too few animations.
D3DXVECTOR3 root_motion_translation(const XFileCharacter& file, double seconds) {
    if (file.sets.empty() || file.sets[0].animations.size() <= static_cast<size_t>(kRootMotionAnimation)) return {0, 0, 0};
    D3DXMATRIX m = sample_animation(file.sets[0].animations[kRootMotionAnimation], seconds * file.ticks_per_second);
    return {m._41, m._42, m._43};
}
