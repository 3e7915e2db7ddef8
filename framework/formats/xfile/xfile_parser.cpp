// Recursive-descent reader of the .X data objects that the character needs; every other
// object is skipped by brace matching. Counts are checked against the bytes left, so a
// lying count fails cleanly instead of allocating or reading past the end.
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>

#include "framework/formats/xfile/xfile_lexer.h"
#include "framework/formats/xfile/xfile_mszip.h"
#include "framework/formats/xfile/xfile_reader.h"
#include "framework/system/whole_file.h"

namespace {

// Bounds depth_, which open_object and skip_template raise and close_object lowers, so deeply
// nested objects fail instead of recursing without limit through parse_frame and the other parse
// functions.
constexpr int kMaxDepth = 128;
// Checked directly rather than through read_count, because parse_material_list resizes the
// materials to the declared count even when fewer are listed.
constexpr std::uint32_t kMaxMaterials = 65536;

// Folds only ASCII A to Z, so "frame" and "FRAME" both match "Frame"; every other byte must match
// exactly.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Single-pass recursive-descent parser that fills doc_ as it reads. Each parse_X method is entered
// just after open_object has consumed the name, '{' and any GUID, and finishes by letting
// parse_children consume the matching '}', which keeps depth_ balanced.
class Parser {
public:
    Parser(XLexer& lexer, XFileDocument& doc) : lx_(lexer), doc_(doc) {}

    bool parse_file();
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what);
    // Warnings carry the lexer position and never stop the parse.
    void warn(const std::string& what) { doc_.warnings.push_back(what + " (" + lx_.where() + ")"); }

    // The next number into whichever of whole and real is given.
    bool read_number(std::uint32_t* whole, float* real, const char* what);
    bool read_uint(std::uint32_t* v, const char* what) { return read_number(v, nullptr, what); }
    bool read_float(float* v, const char* what) { return read_number(nullptr, v, what); }
    bool read_floats(float* v, int n, const char* what);
    bool read_string(std::string* s, const char* what);
    bool read_count(std::uint32_t* n, std::uint64_t values_per_item, const char* what);
    // A count, then that many vectors of three numbers.
    bool read_vectors(std::vector<D3DXVECTOR3>* out, const char* count_what, const char* what);

    bool open_object(const std::string& id, std::optional<std::string>* name);
    bool close_object() { --depth_; return true; }
    bool skip_body();
    bool skip_object(const std::string& id);
    bool skip_template();
    bool read_reference(std::string* name);

    // Calls child(identifier) for each nested object and reference(name) for each
    // reference until the closing brace; stray data is ignored.
    template <typename Child, typename Reference>
    bool parse_children(const char* owner, Child child, Reference reference);

    bool parse_frame(XFrameData* f);
    bool parse_matrix(D3DXMATRIX* m);
    bool parse_mesh(XMeshData* m);
    bool parse_faces(XFaceList* faces, std::uint32_t index_limit, bool check_range, const char* what);
    bool parse_normals(XMeshData* m);
    bool parse_texcoords(XMeshData* m);
    bool parse_material_list(XMeshData* m);
    bool parse_material(XMaterialData* mat);
    bool parse_effect_instance(XMaterialData* mat);
    bool parse_effect_param(const std::string& id, XMaterialData* mat);
    bool parse_skin_header(XMeshData* m);
    bool parse_skin_weights(XMeshData* m);
    bool parse_animation_set(XAnimationSetData* set);
    bool parse_animation(XAnimationData* anim);
    bool parse_animation_key(XAnimationData* anim);

    XLexer& lx_;
    XFileDocument& doc_;
    // Copies of top-level named Material objects, looked up when a MeshMaterialList holds a
    // reference; as the parse is one pass, a material is found only if it appears before the mesh
    // that refers to it.
    std::map<std::string, XMaterialData> named_materials_;
    std::string error_;
    int depth_ = 0;
    // Last non-zero AnimTicksPerSecond value seen; it reaches the animation sets only when
    // parse_file meets the end of input.
    std::uint32_t ticks_per_second_ = 0;
};

bool Parser::fail(const std::string& what) {
    // Only the first message is kept, so a failure deep in nested calls is not overwritten as
    // every caller in turn returns fail; when the next token is a lexer Error, the lexer's own
    // reason replaces what.
    if (error_.empty()) {
        const XToken& t = lx_.peek();
        if (t.kind == XTokenKind::Error && !lx_.error().empty())
            error_ = lx_.error() + " (" + lx_.where() + ")";
        else
            error_ = what + " (" + lx_.where() + ")";
    }
    return false;
}

bool Parser::read_number(std::uint32_t* whole, float* real, const char* what) {
    double number;
    std::int64_t integer;
    if (lx_.next_number(&number, &integer)) {
        // The 64-bit integer is narrowed modulo 2^32, so -1 becomes 4294967295.
        if (whole) *whole = static_cast<std::uint32_t>(integer);
        if (real) *real = static_cast<float>(number);
        return true;
    }
    // An Error token is reported with the lexer's reason; any other token is left unconsumed and
    // only the expectation is reported.
    if (lx_.peek().kind == XTokenKind::Error) return fail(lx_.error());
    return fail(std::string(whole ? "expected a whole number for " : "expected a number for ") + what);
}

bool Parser::read_floats(float* v, int n, const char* what) {
    for (int i = 0; i < n; ++i)
        if (!read_float(v + i, what)) return false;
    return true;
}

bool Parser::read_string(std::string* s, const char* what) {
    while (lx_.peek().kind == XTokenKind::Separator) lx_.next();
    XToken t = lx_.next();
    if (t.kind == XTokenKind::String || t.kind == XTokenKind::Name) {
        s->assign(t.text);
        return true;
    }
    if (t.kind == XTokenKind::Error) return fail(lx_.error());
    return fail(std::string("expected a string for ") + what);
}

bool Parser::read_count(std::uint32_t* n, std::uint64_t values_per_item, const char* what) {
    if (!read_uint(n, what)) return false;
    // Every value takes at least one byte of text or four bytes of binary.
    std::uint64_t unit = lx_.binary() ? 4 : 1;
    // Example: a binary vertex count of 1000 with three values each needs at least 1000 * 3 * 4 =
    // 12000 bytes left, so a lying count fails before any resize; the product is taken in 64 bits
    // so a count near 2^32 cannot wrap.
    if (static_cast<std::uint64_t>(*n) * values_per_item * unit > lx_.remaining())
        return fail(std::string(what) + " " + std::to_string(*n) + " is more than the file holds");
    return true;
}

bool Parser::open_object(const std::string& id, std::optional<std::string>* name) {
    const XToken& t = lx_.peek();
    // An object's optional name may lex as a number, so Integer and Float tokens are taken as
    // names too; without a name, *name is left untouched.
    if (t.kind == XTokenKind::Name || t.kind == XTokenKind::Integer || t.kind == XTokenKind::Float) {
        if (name) *name = std::string(t.text);
        lx_.next();
    }
    XToken brace = lx_.next();
    if (brace.kind != XTokenKind::OpenBrace) return fail("expected '{' after " + id);
    // The optional GUID after '{' is consumed and discarded.
    if (lx_.peek().kind == XTokenKind::Guid) lx_.next();
    // Counted only once '{' has been consumed, so a failure before it leaves depth_ as it was.
    if (++depth_ > kMaxDepth) return fail("objects nested deeper than " + std::to_string(kMaxDepth));
    return true;
}

// Consumes tokens up to the '}' matching an already consumed '{', counting nested braces from
// level 1, then lowers depth_. Example: a b { c } d } stops at the second '}'.
bool Parser::skip_body() {
    int level = 1;
    while (level > 0) {
        XToken t = lx_.next();
        switch (t.kind) {
        case XTokenKind::OpenBrace: ++level; break;
        case XTokenKind::CloseBrace: --level; break;
        case XTokenKind::End: return fail("unexpected end of file inside an object");
        case XTokenKind::Error: return fail(lx_.error());
        default: break;
        }
    }
    return close_object();
}

bool Parser::skip_object(const std::string& id) {
    std::optional<std::string> name;
    return open_object(id, &name) && skip_body();
}

bool Parser::skip_template() {
    // The caller has only peeked the Template keyword, so it is consumed here; the template's name
    // is recorded and its body skipped unread.
    lx_.next();  // the keyword
    XToken name = lx_.next();
    if (name.kind != XTokenKind::Name) return fail("template without a name");
    doc_.template_names.emplace_back(name.text);
    if (lx_.next().kind != XTokenKind::OpenBrace) return fail("expected '{' after template " + std::string(name.text));
    // Raised by hand because open_object is bypassed, so that skip_body's close_object balances
    // it.
    ++depth_;
    return skip_body();
}

bool Parser::read_reference(std::string* name) {
    lx_.next();  // '{'
    name->clear();
    // A reference is '{', a name and/or GUID with optional separators, then '}'; the first
    // name-like token wins and the '}' must come within four tokens. Example: { Mat01 } yields
    // Mat01, and {} yields an empty name.
    for (int i = 0; i < 4; ++i) {
        XToken t = lx_.next();
        switch (t.kind) {
        case XTokenKind::CloseBrace: return true;
        case XTokenKind::Name: case XTokenKind::Integer: case XTokenKind::Float:
            if (name->empty()) name->assign(t.text);
            break;
        case XTokenKind::Guid: case XTokenKind::Separator: break;
        case XTokenKind::Error: return fail(lx_.error());
        default: return fail("malformed reference");
        }
    }
    return fail("malformed reference");
}

template <typename Child, typename Reference>
bool Parser::parse_children(const char* owner, Child child, Reference reference) {
    for (;;) {
        const XToken& t = lx_.peek();
        switch (t.kind) {
        // The owner's closing brace ends the loop and lowers depth_, balancing the caller's
        // open_object.
        case XTokenKind::CloseBrace:
            lx_.next();
            return close_object();
        // A brace where an identifier would stand starts a reference, not an inline object.
        case XTokenKind::OpenBrace: {
            std::string name;
            if (!read_reference(&name)) return false;
            if (!reference(name)) return false;
            break;
        }
        case XTokenKind::Name: {
            // t refers to the peeked token, so the identifier is copied before next() moves past
            // it; child then receives an identifier already consumed and must open or skip the
            // object itself.
            std::string id(t.text);
            lx_.next();
            if (!child(id)) return false;
            break;
        }
        case XTokenKind::End:
            return fail(std::string("unexpected end of file inside ") + owner);
        case XTokenKind::Error:
            return fail(lx_.error());
        case XTokenKind::Template:
            return fail(std::string("template inside ") + owner);
        default:
            // Numbers, strings and separators beyond an object's declared fields are dropped so
            // extra members do not fail the parse.
            lx_.next();  // data beyond what the object declares
            break;
        }
    }
}

bool Parser::parse_matrix(D3DXMATRIX* m) {
    // Sixteen floats go straight into the array in the order m[0][0], m[0][1] through m[3][3].
    return read_floats(&m->m[0][0], 16, "a matrix");
}

bool Parser::parse_frame(XFrameData* f) {
    return parse_children(
        "a frame",
        [&](const std::string& id) {
            if (iequals(id, "FrameTransformMatrix")) {
                // The matrix is read right after '{'; parse_children then closes the object and
                // skips anything nested in it.
                if (!open_object(id, nullptr) || !parse_matrix(&f->transform)) return false;
                return parse_children("FrameTransformMatrix", [&](const std::string& c) { return skip_object(c); },
                                      [](const std::string&) { return true; });
            }
            if (iequals(id, "Frame")) {
                f->children.emplace_back();
                // The pointer stays valid while used: the child's whole parse ends before the next
                // sibling's emplace_back can reallocate f->children.
                XFrameData* child = &f->children.back();
                return open_object(id, &child->name) && parse_frame(child);
            }
            if (iequals(id, "Mesh")) {
                f->meshes.emplace_back();
                XMeshData* mesh = &f->meshes.back();
                std::optional<std::string> name;
                if (!open_object(id, &name)) return false;
                // An unnamed mesh gets an empty name.
                mesh->name = name.value_or("");
                return parse_mesh(mesh);
            }
            return skip_object(id);
        },
        [&](const std::string& name) {
            warn("frame refers to '" + name + "' instead of holding it; the reference is ignored");
            return true;
        });
}

// Stores faces compactly: indices holds every face's corners back to back, and face_start[f] to
// face_start[f+1] delimits face f. Example: faces 3;0,1,2; and 4;0,2,3,4; give indices 0 1 2 0 2 3
// 4 and face_start 0 3 7.
bool Parser::parse_faces(XFaceList* faces, std::uint32_t index_limit, bool check_range, const char* what) {
    std::uint32_t count = 0;
    if (!read_count(&count, 1, what)) return false;
    // Reset to the single entry 0, so after the loop face_start holds count + 1 entries.
    faces->face_start.assign(1, 0);
    faces->indices.clear();
    faces->face_start.reserve(count + 1);
    for (std::uint32_t f = 0; f < count; ++f) {
        std::uint32_t corners = 0;
        // The corner count also passes read_count, so a huge count fails before the inner loop
        // starts.
        if (!read_count(&corners, 1, "corner count")) return false;
        for (std::uint32_t c = 0; c < corners; ++c) {
            std::uint32_t index = 0;
            if (!read_uint(&index, "a face index")) return false;
            // Checking is optional because parse_normals validates normal indices afterwards,
            // where a bad index only drops the normals instead of failing the file.
            if (check_range && index >= index_limit)
                return fail(std::string(what) + ": face " + std::to_string(f) + " uses index " + std::to_string(index) +
                            " of " + std::to_string(index_limit));
            faces->indices.push_back(index);
        }
        faces->face_start.push_back(static_cast<std::uint32_t>(faces->indices.size()));
    }
    return true;
}

bool Parser::read_vectors(std::vector<D3DXVECTOR3>* out, const char* count_what, const char* what) {
    std::uint32_t n = 0;
    if (!read_count(&n, 3, count_what)) return false;
    // The resize happens only after read_count has bounded n by the bytes left.
    out->resize(n);
    for (auto& v : *out)
        if (!read_float(&v.x, what) || !read_float(&v.y, what) || !read_float(&v.z, what)) return false;
    return true;
}

bool Parser::parse_mesh(XMeshData* m) {
    if (!read_vectors(&m->positions, "vertex count", "a vertex")) return false;
    // Positions are read before faces so every face index can be checked against the vertex count.
    const auto nv = static_cast<std::uint32_t>(m->positions.size());
    if (!parse_faces(&m->faces, nv, true, "mesh faces")) return false;
    return parse_children(
        "a mesh",
        [&](const std::string& id) {
            if (iequals(id, "MeshNormals")) return open_object(id, nullptr) && parse_normals(m);
            if (iequals(id, "MeshTextureCoords")) return open_object(id, nullptr) && parse_texcoords(m);
            if (iequals(id, "MeshMaterialList")) return open_object(id, nullptr) && parse_material_list(m);
            if (iequals(id, "SkinWeights")) return open_object(id, nullptr) && parse_skin_weights(m);
            if (iequals(id, "XSkinMeshHeader")) return open_object(id, nullptr) && parse_skin_header(m);
            // DeclData is warned about and then falls through to skip_object like any unknown
            // child.
            if (iequals(id, "DeclData")) warn("DeclData is not read; normals are computed instead");
            return skip_object(id);  // VertexDuplicationIndices are derived anyway
        },
        [](const std::string&) { return true; });
}

bool Parser::parse_normals(XMeshData* m) {
    if (!read_vectors(&m->normals, "normal count", "a normal")) return false;
    const auto nn = static_cast<std::uint32_t>(m->normals.size());
    if (!parse_faces(&m->normal_faces, nn, false, "normal faces")) return false;
    // Normals are kept only when each normal face has as many corners as the matching mesh face
    // (equal face_start arrays) and every index is below the normal count; otherwise they are
    // dropped with a warning, has_normals stays false and parsing goes on.
    bool fits = m->normal_faces.face_start == m->faces.face_start;
    for (std::uint32_t i : m->normal_faces.indices) fits = fits && i < nn;
    m->has_normals = fits;
    if (!fits) {
        warn("mesh '" + m->name + "': normals do not match the faces and are computed instead");
        m->normals.clear();
        m->normal_faces = XFaceList();
    }
    return parse_children("MeshNormals", [&](const std::string& c) { return skip_object(c); },
                          [](const std::string&) { return true; });
}

bool Parser::parse_texcoords(XMeshData* m) {
    std::uint32_t n = 0;
    if (!read_count(&n, 2, "texture coordinate count")) return false;
    m->texcoords.resize(n);
    for (auto& uv : m->texcoords)
        if (!read_float(&uv.x, "a texture coordinate") || !read_float(&uv.y, "a texture coordinate")) return false;
    // A mismatched count is tolerated: extra coordinates are cut and missing ones appended
    // default-constructed, so 5 coordinates for 8 vertices leave three default entries.
    if (n != m->positions.size()) {
        warn("mesh '" + m->name + "': " + std::to_string(n) + " texture coordinates for " +
             std::to_string(m->positions.size()) + " vertices");
        m->texcoords.resize(m->positions.size());
    }
    m->has_texcoords = true;
    return parse_children("MeshTextureCoords", [&](const std::string& c) { return skip_object(c); },
                          [](const std::string&) { return true; });
}

bool Parser::parse_material_list(XMeshData* m) {
    std::uint32_t count = 0, n_indices = 0;
    if (!read_uint(&count, "material count")) return false;
    // Only kMaxMaterials bounds this count, because the materials listed may be fewer than
    // declared and the resize below fills the rest.
    if (count > kMaxMaterials) return fail("material count " + std::to_string(count) + " is implausible");
    if (!read_count(&n_indices, 1, "face material count")) return false;
    // Face material indices are stored as read, without a check against the material count.
    m->face_materials.resize(n_indices);
    for (auto& i : m->face_materials)
        if (!read_uint(&i, "a face material")) return false;
    // Cleared so a second MeshMaterialList in the same mesh replaces the materials instead of
    // extending them.
    m->materials.clear();
    bool ok = parse_children(
        "MeshMaterialList",
        [&](const std::string& id) {
            // Inline Material objects are parsed in place; every other child object is skipped
            // whole.
            if (!iequals(id, "Material")) return skip_object(id);
            m->materials.emplace_back();
            std::optional<std::string> name;
            if (!open_object(id, &name)) return false;
            m->materials.back().name = name.value_or("");
            return parse_material(&m->materials.back());
        },
        [&](const std::string& name) {
            // References resolve against top-level named materials seen so far and are copied, so
            // a later top-level material of the same name does not change this mesh; an unknown
            // name adds a default-constructed material.
            auto it = named_materials_.find(name);
            if (it != named_materials_.end()) {
                m->materials.push_back(it->second);
            } else {
                warn("unknown material '" + name + "'; a grey one stands in");
                m->materials.emplace_back();
            }
            return true;
        });
    if (!ok) return false;
    // Reconciles listed with declared: 3 declared and 2 listed appends one default material, while
    // 4 listed drops the last.
    if (m->materials.size() != count) {
        warn("mesh '" + m->name + "': " + std::to_string(m->materials.size()) + " materials listed, " +
             std::to_string(count) + " declared");
        m->materials.resize(count);
    }
    return true;
}

bool Parser::parse_material(XMaterialData* mat) {
    // Fixed fields in order: four face colour components, power, three specular and three emissive
    // components, eleven numbers in all.
    if (!read_floats(mat->face_color, 4, "a material colour") || !read_float(&mat->power, "a material power") ||
        !read_floats(mat->specular, 3, "a material colour") || !read_floats(mat->emissive, 3, "a material colour"))
        return false;
    return parse_children(
        "a material",
        [&](const std::string& id) {
            if (iequals(id, "TextureFilename")) {
                std::string file;
                if (!open_object(id, nullptr) || !read_string(&file, "a texture file name")) return false;
                // A later TextureFilename in the same material replaces an earlier one.
                mat->texture_filename = file;
                return parse_children("TextureFilename", [&](const std::string& c) { return skip_object(c); },
                                      [](const std::string&) { return true; });
            }
            if (iequals(id, "EffectInstance")) return open_object(id, nullptr) && parse_effect_instance(mat);
            return skip_object(id);
        },
        [](const std::string&) { return true; });
}

bool Parser::parse_effect_instance(XMaterialData* mat) {
    std::string file;
    // The effect file name comes first; the parameter objects follow as children.
    if (!read_string(&file, "an effect file name")) return false;
    mat->effect_filename = file;
    return parse_children(
        "EffectInstance",
        [&](const std::string& id) {
            if (iequals(id, "EffectParamFloats") || iequals(id, "EffectParamString") || iequals(id, "EffectParamDWord"))
                return open_object(id, nullptr) && parse_effect_param(id, mat);
            return skip_object(id);
        },
        [](const std::string&) { return true; });
}

bool Parser::parse_effect_param(const std::string& id, XMaterialData* mat) {
    XEffectDefaultData d;
    // Each parameter keeps its name, a type and raw bytes: floats as four bytes each copied from
    // the host float, a string with a terminating zero byte, a dword as four bytes. Example:
    // EffectParamFloats with 2 values yields 8 bytes.
    if (!read_string(&d.param_name, "an effect parameter name")) return false;
    if (iequals(id, "EffectParamFloats")) {
        std::uint32_t n = 0;
        // read_count bounds n, so the resize to n * 4 bytes cannot be driven by a lying count.
        if (!read_count(&n, 1, "effect float count")) return false;
        d.type = XEffectDefaultData::Floats;
        d.value.resize(static_cast<std::size_t>(n) * 4);
        for (std::uint32_t i = 0; i < n; ++i) {
            float f = 0;
            if (!read_float(&f, "an effect float")) return false;
            std::memcpy(d.value.data() + i * 4, &f, 4);
        }
    } else if (iequals(id, "EffectParamString")) {
        std::string s;
        if (!read_string(&s, "an effect string")) return false;
        d.type = XEffectDefaultData::String;
        d.value.assign(s.begin(), s.end());
        d.value.push_back(0);
    } else {
        std::uint32_t v = 0;
        if (!read_uint(&v, "an effect value")) return false;
        d.type = XEffectDefaultData::Dword;
        d.value.resize(4);
        std::memcpy(d.value.data(), &v, 4);
    }
    mat->effect_defaults.push_back(std::move(d));
    return parse_children(id.c_str(), [&](const std::string& c) { return skip_object(c); },
                          [](const std::string&) { return true; });
}

bool Parser::parse_skin_header(XMeshData* m) {
    XSkinMeshHeaderData h;
    // The three counts are stored as read, with no check against the mesh.
    if (!read_uint(&h.max_weights_per_vertex, "a skin header count") ||
        !read_uint(&h.max_weights_per_face, "a skin header count") || !read_uint(&h.bones, "a skin header count"))
        return false;
    m->skin_header = h;
    return parse_children("XSkinMeshHeader", [&](const std::string& c) { return skip_object(c); },
                          [](const std::string&) { return true; });
}

bool Parser::parse_skin_weights(XMeshData* m) {
    XSkinWeightsData s;
    std::uint32_t n = 0;
    // Two values per item because each weighted vertex contributes an index and a weight.
    if (!read_string(&s.bone_name, "a bone name") || !read_count(&n, 2, "weight count")) return false;
    s.vertices.resize(n);
    s.weights.resize(n);
    // All indices come first, then all weights, then the offset matrix, so the loops follow the
    // file's layout.
    for (auto& v : s.vertices)
        if (!read_uint(&v, "a weighted vertex")) return false;
    for (auto& w : s.weights)
        if (!read_float(&w, "a weight")) return false;
    if (!parse_matrix(&s.offset)) return false;
    // Compacts in place, keeping in order the index and weight pairs whose vertex exists;
    // positions are already known because parse_mesh reads them before its children. Example: 10
    // vertices and indices 2, 12, 5 keep 2 and 5 and warn about one.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (s.vertices[i] < m->positions.size()) {
            s.vertices[kept] = s.vertices[i];
            s.weights[kept] = s.weights[i];
            ++kept;
        }
    }
    if (kept != n) {
        warn("bone '" + s.bone_name + "' weights " + std::to_string(n - kept) + " vertices the mesh lacks");
        s.vertices.resize(kept);
        s.weights.resize(kept);
    }
    m->skin_weights.push_back(std::move(s));
    return parse_children("SkinWeights", [&](const std::string& c) { return skip_object(c); },
                          [](const std::string&) { return true; });
}

bool Parser::parse_animation_set(XAnimationSetData* set) {
    return parse_children(
        "an animation set",
        [&](const std::string& id) {
            // Only Animation children are read; anything else in a set is skipped.
            if (!iequals(id, "Animation")) return skip_object(id);
            set->animations.emplace_back();
            return open_object(id, nullptr) && parse_animation(&set->animations.back());
        },
        [](const std::string&) { return true; });
}

bool Parser::parse_animation(XAnimationData* anim) {
    bool ok = parse_children(
        "an animation",
        [&](const std::string& id) {
            if (iequals(id, "AnimationKey")) return open_object(id, nullptr) && parse_animation_key(anim);
            if (iequals(id, "AnimationOptions")) {
                // Both fields are read to keep the stream aligned; only open_closed is kept, as
                // true for any non-zero value.
                std::uint32_t open_closed = 1, quality = 1;
                if (!open_object(id, nullptr) || !read_uint(&open_closed, "openclosed") ||
                    !read_uint(&quality, "positionquality"))
                    return false;
                anim->open_closed = open_closed != 0;
                return parse_children("AnimationOptions", [&](const std::string& c) { return skip_object(c); },
                                      [](const std::string&) { return true; });
            }
            if (iequals(id, "AnimationKeyReduction")) {
                float lossiness = -1.0f;
                if (!open_object(id, nullptr) || !read_float(&lossiness, "a key reduction's lossiness")) return false;
                // Out of range, the keys are reduced again as if they were as sampled.
                if (lossiness >= 0.0f && lossiness <= 1.0f)
                    anim->keys_reduced_within = lossiness;
                else
                    warn("a key reduction's lossiness outside 0..1 is ignored");
                return parse_children("AnimationKeyReduction", [&](const std::string& c) { return skip_object(c); },
                                      [](const std::string&) { return true; });
            }
            return skip_object(id);
        },
        [&](const std::string& name) {
            // The reference names the animated frame; with several references the last one wins.
            anim->frame_name = name;
            return true;
        });
    // A missing frame name is only a warning.
    if (ok && anim->frame_name.empty()) warn("an animation names no frame");
    return ok;
}

bool Parser::parse_animation_key(XAnimationData* anim) {
    std::uint32_t type = 0, n = 0;
    // Each key needs at least a time, a value count and one value, hence three values per item in
    // the count check.
    if (!read_uint(&type, "a key type") || !read_count(&n, 3, "key count")) return false;
    std::vector<float> values;
    std::size_t dropped = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        std::uint32_t time = 0, nv = 0;
        if (!read_uint(&time, "a key time") || !read_count(&nv, 1, "key value count")) return false;
        // One buffer is reused across keys; its size is bounded by read_count first.
        values.resize(nv);
        for (auto& v : values)
            if (!read_float(&v, "a key value")) return false;
        // Values per key type: 0 rotation takes 4, 1 scale and 2 translation take 3, 4 matrix
        // takes 16. Any other type, or a key with the wrong count, is only counted in dropped
        // after its values have been consumed, so the following keys stay aligned.
        const std::size_t wanted = type == 0 ? 4 : type == 4 ? 16 : (type == 1 || type == 2) ? 3 : 0;
        if (wanted == 0 || nv != wanted) {
            ++dropped;
            continue;
        }
        // Times stay in file ticks; parse_file supplies the ticks per second for the whole set.
        double t = time;
        switch (type) {
        case 0:
            // Stored as w, x, y, z of the conjugate: D3DX's exporters write a frame whose
            // matrix is a +90 degree turn about x with the key (0.707107, -0.707107, 0, 0),
            // and Assimp reads keys the same way.
            anim->rotation_keys.push_back({t, D3DXQUATERNION(-values[1], -values[2], -values[3], values[0])});
            break;
        case 1: anim->scale_keys.push_back({t, D3DXVECTOR3(values[0], values[1], values[2])}); break;
        case 2: anim->translation_keys.push_back({t, D3DXVECTOR3(values[0], values[1], values[2])}); break;
        case 4: {
            D3DXMATRIX m;
            std::memcpy(m.m, values.data(), sizeof m.m);
            D3DXVECTOR3 s, tr;
            D3DXQUATERNION r;
            // A matrix key is split into scale, rotation and translation keys at the same time,
            // feeding the same three tracks as keys of types 0 to 2.
            D3DXMatrixDecompose(&s, &r, &tr, &m);
            anim->scale_keys.push_back({t, s});
            anim->rotation_keys.push_back({t, r});
            anim->translation_keys.push_back({t, tr});
            break;
        }
        }
    }
    if (dropped) warn(std::to_string(dropped) + " animation keys of type " + std::to_string(type) + " were unreadable");
    // Some keys arrive out of order; playback needs them sorted by time. Most files are in
    // order, and checking is far cheaper than a sort.
    auto sort_by_time = [](auto& keys) {
        auto by_time = [](const auto& a, const auto& b) { return a.time < b.time; };
        // stable_sort keeps keys with equal times in file order.
        if (!std::is_sorted(keys.begin(), keys.end(), by_time)) std::stable_sort(keys.begin(), keys.end(), by_time);
    };
    sort_by_time(anim->scale_keys);
    sort_by_time(anim->rotation_keys);
    sort_by_time(anim->translation_keys);
    return parse_children("AnimationKey", [&](const std::string& c) { return skip_object(c); },
                          [](const std::string&) { return true; });
}

bool Parser::parse_file() {
    for (;;) {
        const XToken& t = lx_.peek();
        switch (t.kind) {
        case XTokenKind::End: {
            // Applied at the end so AnimTicksPerSecond may also follow the sets it governs;
            // without any non-zero value, 4800 is used.
            double ticks = ticks_per_second_ ? ticks_per_second_ : 4800.0;
            for (auto& set : doc_.animation_sets) set.ticks_per_second = ticks;
            return true;
        }
        case XTokenKind::Error:
            return fail(lx_.error());
        case XTokenKind::Template:
            if (!skip_template()) return false;
            break;
        case XTokenKind::Name: {
            std::string id(t.text);
            lx_.next();
            if (iequals(id, "Frame")) {
                doc_.frames.emplace_back();
                XFrameData* f = &doc_.frames.back();
                if (!open_object(id, &f->name) || !parse_frame(f)) return false;
            } else if (iequals(id, "Mesh")) {
                // A top-level Mesh is wrapped in a new unnamed frame so every mesh in doc_ hangs
                // under a frame.
                doc_.frames.emplace_back();
                XFrameData* f = &doc_.frames.back();
                f->meshes.emplace_back();
                std::optional<std::string> name;
                if (!open_object(id, &name)) return false;
                f->meshes.back().name = name.value_or("");
                if (!parse_mesh(&f->meshes.back())) return false;
            } else if (iequals(id, "Material")) {
                // Top-level materials are kept only for references by name; an unnamed one is
                // parsed and then discarded, and a repeated name replaces the earlier entry.
                XMaterialData mat;
                std::optional<std::string> name;
                if (!open_object(id, &name) || !parse_material(&mat)) return false;
                mat.name = name.value_or("");
                if (name) named_materials_[*name] = mat;
            } else if (iequals(id, "AnimTicksPerSecond")) {
                std::uint32_t ticks = 0;
                if (!open_object(id, nullptr) || !read_uint(&ticks, "ticks per second")) return false;
                if (ticks == 0)
                    warn("AnimTicksPerSecond of 0 is ignored");
                else
                    ticks_per_second_ = ticks;
                // Records whether any non-zero value appeared, independent of which one won.
                doc_.has_ticks_per_second = doc_.has_ticks_per_second || ticks != 0;
                if (!parse_children("AnimTicksPerSecond", [&](const std::string& c) { return skip_object(c); },
                                    [](const std::string&) { return true; }))
                    return false;
            } else if (iequals(id, "AnimationSet")) {
                doc_.animation_sets.emplace_back();
                std::optional<std::string> name;
                if (!open_object(id, &name)) return false;
                doc_.animation_sets.back().name = name.value_or("");
                if (!parse_animation_set(&doc_.animation_sets.back())) return false;
            } else {
                if (!skip_object(id)) return false;
            }
            break;
        }
        case XTokenKind::Separator:
            // Separators between top-level objects are skipped.
            lx_.next();
            break;
        default:
            return fail("expected a template or a data object");
        }
    }
}

}  // namespace

bool read_x_memory(const std::uint8_t* data, std::size_t size, XFileDocument* out, std::string* error) {
    *out = XFileDocument();
    // A UTF-8 byte order mark before the header is skipped.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        *error = "not a .X file (no \"xof \" header)";
        return false;
    }
    // Header layout: "xof " in bytes 0 to 3, format in bytes 8 to 11, float size in bytes 12 to
    // 15; bytes 4 to 7 are not examined.
    std::string_view format(reinterpret_cast<const char*>(data) + 8, 4);
    std::string_view float_size(reinterpret_cast<const char*>(data) + 12, 4);
    int float_bits = 0;
    if (float_size == "0032")
        float_bits = 32;
    else if (float_size == "0064")
        float_bits = 64;
    else {
        *error = "unknown float size \"" + std::string(float_size) + "\"";
        return false;
    }
    // The format sets two independent switches: token encoding ("txt " and "tzip" text, "bin " and
    // "bzip" binary) and whether the body is MSZIP-compressed.
    bool binary = false, compressed = false;
    if (format == "txt ") {
    } else if (format == "bin ") {
        binary = true;
    } else if (format == "tzip") {
        compressed = true;
    } else if (format == "bzip") {
        binary = compressed = true;
    } else {
        *error = "unknown .X format \"" + std::string(format) + "\"";
        return false;
    }
    const std::uint8_t* body = data + 16;
    std::size_t body_size = size - 16;
    // Owns the decompressed bytes that body then points into; it lives until the function returns,
    // outlasting the lexer and parser.
    std::vector<std::uint8_t> inflated;
    if (compressed) {
        if (!inflate_mszip(body, body_size, &inflated, error)) return false;
        body = inflated.data();
        body_size = inflated.size();
        // Some writers compress the header along with the data.
        if (body_size >= 16 && std::memcmp(body, "xof ", 4) == 0) {
            body += 16;
            body_size -= 16;
        }
    }
    XLexer lexer(body, body_size, binary, float_bits);
    Parser parser(lexer, *out);
    if (!parser.parse_file()) {
        *error = parser.error();
        return false;
    }
    return true;
}

bool read_x_file(const std::string& path, XFileDocument* out, std::string* error) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    // The read is capped at kMaxCharacterFileBytes; a missing file gets its own message, and every
    // other failure carries the reason read_whole_file gave.
    switch (read_whole_file(path, kMaxCharacterFileBytes, &bytes, &why)) {
        case WholeFileStatus::read: break;
        case WholeFileStatus::missing: *error = "cannot open " + path; return false;
        default: *error = path + " " + why; return false;
    }
    return read_x_memory(bytes.data(), bytes.size(), out, error);
}
