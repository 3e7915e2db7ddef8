/*
 * Turns the text of an effect file into an EffectDescription, and builds the GLSL source of one
 * pass stage from that description. parse_effect runs a single Parser, whose run() reads
 * statements line by line and hands each one to its handler. The glsl, technique and pass handlers
 * read further lines through the same cursor (pos_, line_no_), so each handler uses up the lines
 * of its own construct before control returns to run(). Results collect in desc_ and reach the
 * caller only after the whole file passes, including the final check that every block a pass names
 * exists. effect_stage_source then joins a generated prologue with the named blocks, and uses the
 * kTypes table to turn parameter descriptions into GLSL types.
 */
#include "framework/effects/effect_parser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

// One row of the type table: the keyword written in an effect file, the description fields that a
// parameter of that type gets, and the GLSL uniform type, or null where no uniform is generated.
struct TypeInfo {
    const char* keyword;
    D3DXPARAMETER_TYPE type;
    D3DXPARAMETER_CLASS klass;
    unsigned rows, columns;
    const char* glsl;
};

// find_type searches this table by keyword and glsl_type by description, and both return the first
// match. So "float4x4" and "matrix" give the same fields, and glsl_type finds the float4x4 row for
// either.
constexpr TypeInfo kTypes[] = {
    {"bool", D3DXPT_BOOL, D3DXPC_SCALAR, 1, 1, "bool"},
    {"int", D3DXPT_INT, D3DXPC_SCALAR, 1, 1, "int"},
    {"float", D3DXPT_FLOAT, D3DXPC_SCALAR, 1, 1, "float"},
    {"float2", D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 2, "vec2"},
    {"float3", D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 3, "vec3"},
    {"float4", D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 4, "vec4"},
    {"float4x4", D3DXPT_FLOAT, D3DXPC_MATRIX_ROWS, 4, 4, "mat4"},
    {"matrix", D3DXPT_FLOAT, D3DXPC_MATRIX_ROWS, 4, 4, "mat4"},
    {"string", D3DXPT_STRING, D3DXPC_OBJECT, 1, 1, nullptr},
    {"texture", D3DXPT_TEXTURE, D3DXPC_OBJECT, 1, 1, "sampler2D"},
    {"texturecube", D3DXPT_TEXTURECUBE, D3DXPC_OBJECT, 1, 1, "samplerCube"},
};

// Linear search; a keyword not in the table, such as "float3x3", gives null, which parameter()
// reports as an unknown type.
const TypeInfo* find_type(std::string_view keyword) {
    for (const TypeInfo& t : kTypes)
        if (keyword == t.keyword) return &t;
    return nullptr;
}

// A description must match type, class, rows and columns all together; a string matches the string
// row and so gets null, which tells effect_stage_source to emit no uniform for it.
const char* glsl_type(const D3DXPARAMETER_DESC& d) {
    for (const TypeInfo& t : kTypes)
        if (t.type == d.Type && t.klass == d.Class && t.columns == d.Columns && t.rows == d.Rows) return t.glsl;
    return nullptr;
}

// Used for parameter, block, technique and pass names: 1 to kMaxEffectNameLength letters, digits
// or underscores, not starting with a digit. "g_vDiffuse" passes, while "2d", "a__b" and
// "gl_Color" fail.
bool is_identifier(std::string_view s) {
    if (s.empty() || s.size() > kMaxEffectNameLength) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    // GLSL reserves names with two underscores and the gl_ prefix.
    return s.find("__") == std::string_view::npos && s.substr(0, 3) != "gl_";
}

// Strips spaces, tabs and CRs from both ends; glsl() uses it so that an "endglsl" line may be
// indented or end in CRLF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits a statement line into words; a double-quoted string is one word (quotes kept).
// Text after "//" outside a string is a comment.
bool split_words(std::string_view line, std::vector<std::string>* words, std::string* error) {
    // Cleared first so that a caller can reuse one vector; a blank or comment-only line leaves it
    // empty.
    words->clear();
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            break;
        } else if (c == '"') {
            std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                *error = "unterminated string";
                return false;
            }
            // Kept with both quotes; default_value strips them.
            words->emplace_back(line.substr(i, end - i + 1));
            i = end + 1;
        } else {
            std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            words->emplace_back(line.substr(start, i - start));
        }
    }
    return true;
}

// The whole word must be one finite float: "0.8" passes, while "1.0f", "inf", "nan" and "1e40"
// (out of float range) fail. errno is zeroed first because strtof sets it only on a range error.
bool parse_float(const std::string& word, float* out) {
    const char* begin = word.c_str();
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(begin, &end);
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Base 10, whole word only. The explicit bounds keep the value within 32-bit int where long is
// wider, so "3000000000" fails instead of wrapping in the cast.
bool parse_int(const std::string& word, int* out) {
    const char* begin = word.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(begin, &end, 10);
    if (end == begin || *end != '\0' || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) return false;
    *out = static_cast<int>(v);
    return true;
}

// run() reads from a cursor that it never resets, so each Parser parses its text once.
class Parser {
public:
    Parser(std::string_view text, EffectDescription* out, std::string* error) : text_(text), out_(out), error_(error) {}

    // The header must be on the first line that has any words, and must be exactly "effect 1".
    // Each later statement goes to its handler, and the first failure stops the run with error_
    // already set.
    bool run() {
        if (text_.size() > kMaxEffectFileBytes) return fail(0, "the file is larger than 1 MiB");
        if (text_.find('\0') != std::string_view::npos) return fail(0, "the file holds NUL bytes; it is not text");
        bool seen_header = false;
        std::vector<std::string> w;
        Statement got;
        while ((got = next_statement(&w)) == Statement::read) {
            if (!seen_header) {
                if (w.size() != 2 || w[0] != "effect") return fail(line_no_, "the file does not start with \"effect 1\"");
                if (w[1] != "1") return fail(line_no_, "unknown effect format version \"" + w[1] + "\"");
                seen_header = true;
                continue;
            }
            // w is never empty here, because next_statement reports read only for a line that has
            // words.
            bool ok = w[0] == "parameter"   ? parameter(w)
                      : w[0] == "glsl"      ? glsl(w)
                      : w[0] == "technique" ? technique(w)
                                            : fail(line_no_, "unknown statement \"" + w[0] + "\"");
            if (!ok) return false;
        }
        // A line that split_words rejected has already set the error inside next_statement.
        if (got == Statement::bad) return false;
        // Reached by an empty or comment-only file.
        if (!seen_header) return fail(line_no_, "the file does not start with \"effect 1\"");
        if (desc_.techniques.empty()) return fail(line_no_, "the effect has no technique");
        // Block names are checked only after the whole file is read, so a glsl block may come
        // after the technique that uses it. These errors carry no line number.
        for (const EffectTechniqueDecl& t : desc_.techniques)
            for (const EffectPassDecl& p : t.passes)
                for (const auto* list : {&p.vertex_blocks, &p.fragment_blocks})
                    for (const std::string& b : *list)
                        if (!block_names_.count(b))
                            return fail(0, "pass \"" + p.name + "\" of technique \"" + t.name +
                                               "\" names the unknown glsl block \"" + b + "\"");
        *out_ = std::move(desc_);
        return true;
    }

private:
    // Returns the next line without its '\n'; the CR of a CRLF line stays, and split_words and
    // trim treat it as blank. A last line with no newline is still returned; pos_ then sits one
    // past the end, which the size check catches. line_no_ always numbers the line just returned.
    bool next_line(std::string_view* line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        *line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++line_no_;
        return true;
    }

    // read: words holds a non-empty statement; end_of_text: the lines ran out; bad: a line failed
    // to split and error_ is set.
    enum class Statement { read, end_of_text, bad };

    // The words of the next line that holds any; bad, with the error set, at a line that
    // cannot be split.
    Statement next_statement(std::vector<std::string>* words) {
        std::string_view line;
        while (next_line(&line)) {
            std::string why;
            if (!split_words(line, words, &why)) {
                fail(line_no_, why);
                return Statement::bad;
            }
            if (!words->empty()) return Statement::read;
        }
        return Statement::end_of_text;
    }

    bool fail(int line, const std::string& what) {
        *error_ = line > 0 ? "line " + std::to_string(line) + ": " + what : what;
        return false;
    }

    // Layout: parameter [shared] <type> <name> [= <values>...]. i moves past the optional shared
    // word, so the type is w[i] and the name is w[i + 1].
    bool parameter(const std::vector<std::string>& w) {
        if (desc_.parameters.size() >= kMaxEffectParameters) return fail(line_no_, "too many parameters");
        std::size_t i = 1;
        EffectParameterDecl p;
        p.line = line_no_;
        if (i < w.size() && w[i] == "shared") {
            p.desc.Shared = true;
            ++i;
        }
        // Rejects, for example, "parameter shared float", which has no name.
        if (i + 1 >= w.size()) return fail(line_no_, "a parameter needs a type and a name");
        const TypeInfo* type = find_type(w[i]);
        if (!type) return fail(line_no_, "unknown parameter type \"" + w[i] + "\"");
        const std::string& name = w[i + 1];
        if (!is_identifier(name)) return fail(line_no_, "\"" + name + "\" is not a valid parameter name");
        // names_ holds only parameter names; glsl blocks and techniques are checked against their
        // own sets.
        if (names_.count(name)) return fail(line_no_, "the name \"" + name + "\" is used twice");
        p.desc.Name = name;
        p.desc.Type = type->type;
        p.desc.Class = type->klass;
        p.desc.Rows = type->rows;
        p.desc.Columns = type->columns;
        // Four bytes per element for non-string types: float4 gives 16, float4x4 64, and bool, int
        // and texture 4. A string gets its size from its default, or keeps 0.
        p.desc.Bytes = type->type == D3DXPT_STRING ? 0 : 4 * type->rows * type->columns;
        i += 2;
        if (i < w.size()) {
            if (w[i] != "=") return fail(line_no_, "expected \"=\" before the default of \"" + name + "\"");
            if (!default_value(&p, std::vector<std::string>(w.begin() + i + 1, w.end()))) return false;
        }
        // Recorded only once the default has parsed.
        names_.insert(name);
        desc_.parameters.push_back(std::move(p));
        return true;
    }

    // values are the words after "=", and there may be none. Each type checks its own count, and
    // any bad value fails the whole parse.
    bool default_value(EffectParameterDecl* p, const std::vector<std::string>& values) {
        const std::string& name = p->desc.Name;
        switch (p->desc.Type) {
        case D3DXPT_TEXTURE:
        case D3DXPT_TEXTURECUBE:
            return fail(line_no_, "texture parameter \"" + name + "\" cannot have a default");
        case D3DXPT_STRING:
            // split_words gives any word that starts with a quote a closing quote too, so the
            // first character and a length of at least 2 are enough to strip both: "\"skin\""
            // gives skin, and "\"\"" an empty string.
            if (values.size() != 1 || values[0].size() < 2 || values[0].front() != '"')
                return fail(line_no_, "the default of string \"" + name + "\" must be one quoted string");
            if (values[0].size() - 2 > kMaxEffectStringBytes) return fail(line_no_, "string default too long");
            p->string_value = values[0].substr(1, values[0].size() - 2);
            p->desc.Bytes = static_cast<unsigned>(p->string_value.size());
            break;
        case D3DXPT_BOOL:
            if (values.size() != 1 || (values[0] != "true" && values[0] != "false"))
                return fail(line_no_, "the default of bool \"" + name + "\" must be true or false");
            // Stored as int 1 or 0.
            p->int_values = {values[0] == "true" ? 1 : 0};
            break;
        case D3DXPT_INT: {
            int v = 0;
            if (values.size() != 1 || !parse_int(values[0], &v))
                return fail(line_no_, "the default of int \"" + name + "\" must be one whole number");
            p->int_values = {v};
            break;
        }
        case D3DXPT_FLOAT: {
            // One value per element, in the order written: float4 needs 4 words and float4x4 16.
            // "= 1 2 3" on a float4 fails with "needs 4 default values, not 3".
            const std::size_t n = p->desc.Rows * p->desc.Columns;
            if (values.size() != n)
                return fail(line_no_, "\"" + name + "\" needs " + std::to_string(n) + " default values, not " +
                                          std::to_string(values.size()));
            for (const std::string& v : values) {
                float f = 0;
                if (!parse_float(v, &f)) return fail(line_no_, "\"" + v + "\" is not a finite number");
                p->float_values.push_back(f);
            }
            break;
        }
        }
        p->has_default = true;
        return true;
    }

    // Lines up to "endglsl" are copied as they are, without splitting, so GLSL comments, blank
    // lines and quotes pass through untouched. first_line is the line after the "glsl" line, which
    // effect_stage_source passes to #line.
    bool glsl(const std::vector<std::string>& w) {
        if (w.size() != 2 || !is_identifier(w[1])) return fail(line_no_, "expected \"glsl <name>\"");
        if (desc_.blocks.size() >= kMaxEffectBlocks) return fail(line_no_, "too many glsl blocks");
        if (block_names_.count(w[1])) return fail(line_no_, "the glsl block \"" + w[1] + "\" is defined twice");
        EffectGlslBlock block;
        block.name = w[1];
        block.first_line = line_no_ + 1;
        // Kept so that a missing "endglsl" is reported at the line that opened the block, not at
        // the end of the file.
        const int opened = line_no_;
        std::string_view line;
        while (next_line(&line)) {
            if (trim(line) == "endglsl") {
                // A block is registered only once its end has been found.
                block_names_.insert(block.name);
                desc_.blocks.push_back(std::move(block));
                return true;
            }
            // Each line gets its '\n' back; a CR from a CRLF line stays in the text.
            block.text.append(line);
            block.text.push_back('\n');
        }
        return fail(opened, "the glsl block \"" + w[1] + "\" has no \"endglsl\"");
    }

    // Reads "pass <name>" lines, each followed by its body through pass_body, up to "endtechnique"
    // alone on a line. Pass names are checked for their form only.
    bool technique(const std::vector<std::string>& w) {
        if (w.size() != 2 || !is_identifier(w[1])) return fail(line_no_, "expected \"technique <name>\"");
        if (desc_.techniques.size() >= kMaxEffectTechniques) return fail(line_no_, "too many techniques");
        for (const auto& t : desc_.techniques)
            if (t.name == w[1]) return fail(line_no_, "the technique \"" + w[1] + "\" is defined twice");
        EffectTechniqueDecl t;
        t.name = w[1];
        const int opened = line_no_;
        std::vector<std::string> words;
        Statement got;
        while ((got = next_statement(&words)) == Statement::read) {
            if (words[0] == "endtechnique" && words.size() == 1) {
                // So every stored technique has at least one pass.
                if (t.passes.empty()) return fail(line_no_, "the technique \"" + t.name + "\" has no pass");
                desc_.techniques.push_back(std::move(t));
                return true;
            }
            if (words[0] != "pass" || words.size() != 2 || !is_identifier(words[1]))
                return fail(line_no_, "expected \"pass <name>\" or \"endtechnique\"");
            if (t.passes.size() >= kMaxEffectPasses) return fail(line_no_, "too many passes");
            EffectPassDecl p;
            p.name = words[1];
            if (!pass_body(&p)) return false;
            t.passes.push_back(std::move(p));
        }
        if (got == Statement::bad) return false;
        // The text ran out, and the error is reported at the technique's own line.
        return fail(opened, "the technique \"" + w[1] + "\" has no \"endtechnique\"");
    }

    bool on_off(const std::vector<std::string>& w, bool* out) {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off"))
            return fail(line_no_, "\"" + w[0] + "\" takes on or off");
        *out = w[1] == "on";
        return true;
    }

    // Settings that are never written keep the PassState defaults, and a repeated setting
    // overrides the earlier one. vertex and fragment are the exceptions: each may appear only
    // once, and endpass requires both, so every stored pass names at least one block per stage.
    bool pass_body(EffectPassDecl* p) {
        const int opened = line_no_;
        std::vector<std::string> w;
        Statement got;
        while ((got = next_statement(&w)) == Statement::read) {
            const std::string& key = w[0];
            if (key == "endpass" && w.size() == 1) {
                if (p->vertex_blocks.empty() || p->fragment_blocks.empty())
                    return fail(line_no_, "the pass \"" + p->name + "\" needs a vertex and a fragment line");
                return true;
            }
            // Block names are checked here for form only; run() checks that they exist after the
            // whole file is read.
            if (key == "vertex" || key == "fragment") {
                auto& list = key == "vertex" ? p->vertex_blocks : p->fragment_blocks;
                if (!list.empty()) return fail(line_no_, "the pass names its " + key + " blocks twice");
                if (w.size() < 2 || w.size() > 1 + kMaxEffectBlocks)
                    return fail(line_no_, "\"" + key + "\" takes one or more glsl block names");
                for (std::size_t i = 1; i < w.size(); ++i) {
                    if (!is_identifier(w[i])) return fail(line_no_, "\"" + w[i] + "\" is not a block name");
                    list.push_back(w[i]);
                }
            } else if (key == "cull") {
                if (w.size() != 2) return fail(line_no_, "\"cull\" takes none, cw or ccw");
                if (w[1] == "none") p->state.cull = D3DCULL_NONE;
                else if (w[1] == "cw") p->state.cull = D3DCULL_CW;
                else if (w[1] == "ccw") p->state.cull = D3DCULL_CCW;
                else return fail(line_no_, "\"cull\" takes none, cw or ccw");
            } else if (key == "depth") {
                if (!on_off(w, &p->state.depth_test)) return false;
            } else if (key == "depthwrite") {
                if (!on_off(w, &p->state.depth_write)) return false;
            } else if (key == "blend") {
                if (w.size() != 2) return fail(line_no_, "\"blend\" takes off, alpha or additive");
                // off clears the flag but leaves src_blend and dest_blend as they were.
                if (w[1] == "off") {
                    p->state.blend = false;
                } else if (w[1] == "alpha") {
                    p->state.blend = true;
                    // alpha weights the source by its alpha and the destination by one minus it;
                    // additive adds both at full weight.
                    p->state.src_blend = D3DBLEND_SRCALPHA;
                    p->state.dest_blend = D3DBLEND_INVSRCALPHA;
                } else if (w[1] == "additive") {
                    p->state.blend = true;
                    p->state.src_blend = D3DBLEND_ONE;
                    p->state.dest_blend = D3DBLEND_ONE;
                } else {
                    return fail(line_no_, "\"blend\" takes off, alpha or additive");
                }
            } else {
                return fail(line_no_, "unknown pass setting \"" + key + "\"");
            }
        }
        if (got == Statement::bad) return false;
        return fail(opened, "the pass \"" + p->name + "\" has no \"endpass\"");
    }

    // A view of the caller's text, which parse_effect keeps alive for the parser's whole life.
    std::string_view text_;
    EffectDescription* out_;
    std::string* error_;
    EffectDescription desc_;
    // names_ holds parameter names and block_names_ glsl block names; run() also uses block_names_
    // to check the blocks that passes name.
    std::set<std::string> names_, block_names_;
    // The read cursor and the number of the last line read, shared by every handler so that nested
    // constructs take their lines in order.
    std::size_t pos_ = 0;
    int line_no_ = 0;
};

}  // namespace

bool parse_effect(std::string_view text, EffectDescription* out, std::string* error) {
    // A null error is pointed at this local string, so fail() can always write through error_.
    std::string scratch;
    return Parser(text, out, error ? error : &scratch).run();
}

// Builds the source in this order: the version line, one uniform for each parameter whose type has
// a GLSL name (every type but string, shared or not), the fixed vertex inputs for the vertex
// stage, then each named block.
std::string effect_stage_source(const EffectDescription& effect, const EffectPassDecl& pass, bool vertex_stage) {
    std::string s = "#version 330 core\n";
    for (const EffectParameterDecl& p : effect.parameters)
        if (const char* type = glsl_type(p.desc)) s += std::string("uniform ") + type + " " + p.desc.Name + ";\n";
    if (vertex_stage)
        s += "layout(location = 0) in vec3 in_position;\n"
             "layout(location = 1) in vec3 in_normal;\n"
             "layout(location = 2) in vec2 in_texcoord;\n";
    const auto& names = vertex_stage ? pass.vertex_blocks : pass.fragment_blocks;
    // Blocks follow the pass's order, not the file's. A name listed twice is appended twice, and
    // each name is found by scanning all blocks.
    for (const std::string& name : names) {
        for (const EffectGlslBlock& b : effect.blocks) {
            if (b.name != name) continue;
            // Compiler messages then name the effect file's own lines.
            s += "#line " + std::to_string(b.first_line) + "\n";
            s += b.text;
        }
    }
    return s;
}
