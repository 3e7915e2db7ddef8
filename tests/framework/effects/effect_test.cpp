// The effect format and the effect object over the null device: parameters, pool,
// parameter blocks, passes, and a table of files that must be refused.
#include <gtest/gtest.h>

#include <string>

#include "framework/effects/effect.h"
#include "framework/effects/effect_parser.h"
#include "framework/render/null_render_device.h"

namespace {

const char* kGood = R"(effect 1
// a comment
parameter shared float4x4 g_mWorldViewProjection
parameter shared float4 g_vLight = 0 0 0 1   // trailing comment
parameter float4 g_vMaterialColor = 0.5 0.25 1 1
parameter bool g_bLit = true
parameter int g_iMode = -3
parameter string g_sName = "skin // not a comment"
parameter texture g_txScene
parameter texturecube g_txEnvMap

glsl vs
void main() { gl_Position = g_mWorldViewProjection * vec4(in_position, 1.0); }
endglsl
glsl fs
out vec4 c;
void main() { c = g_vMaterialColor * texture(g_txScene, vec2(0)); }
endglsl

technique First
  pass One
    vertex vs
    fragment fs
    cull none
    depth off
    blend alpha
  endpass
  pass Two
    vertex vs
    fragment fs
  endpass
endtechnique
technique Second
  pass Only
    vertex vs
    fragment fs
  endpass
endtechnique
)";

// Parameters keep their declaration order, so index 2 is g_vMaterialColor, 3 is g_bLit, 4 is
// g_iMode, 5 is g_sName and 7 is g_txEnvMap; comments and the blank line add no entries.
TEST(EffectParser, ReadsParametersTechniquesAndPasses) {
    EffectDescription d;
    std::string error;
    ASSERT_TRUE(parse_effect(kGood, &d, &error)) << error;
    ASSERT_EQ(d.parameters.size(), 8u);
    const auto& wvp = d.parameters[0];
    EXPECT_TRUE(wvp.desc.Shared);
    EXPECT_EQ(wvp.desc.Class, D3DXPC_MATRIX_ROWS);
    // A float4x4 is sixteen 4-byte floats, 16 × 4 = 64 bytes, stored as rows.
    EXPECT_EQ(wvp.desc.Bytes, 64u);
    EXPECT_EQ(d.parameters[2].float_values, (std::vector<float>{0.5f, 0.25f, 1, 1}));
    // The bool default true is kept among the ints as 1.
    EXPECT_EQ(d.parameters[3].int_values, std::vector<int>{1});
    EXPECT_EQ(d.parameters[4].int_values, std::vector<int>{-3});
    EXPECT_EQ(d.parameters[5].string_value, "skin // not a comment");
    EXPECT_EQ(d.parameters[7].desc.Type, D3DXPT_TEXTURECUBE);
    ASSERT_EQ(d.techniques.size(), 2u);
    ASSERT_EQ(d.techniques[0].passes.size(), 2u);
    const PassState& one = d.techniques[0].passes[0].state;
    // Pass One's cull none, depth off and blend alpha map to these three fields.
    EXPECT_EQ(one.cull, D3DCULL_NONE);
    EXPECT_FALSE(one.depth_test);
    EXPECT_TRUE(one.blend);
    EXPECT_EQ(d.techniques[0].passes[1].state.cull, D3DCULL_CCW);  // the default
}

// effect_stage_source assembles one stage's GLSL. It must begin with the version line, declare a
// uniform for each non-string parameter whether or not the body uses it, and give the in_position
// input to the vertex stage alone.
TEST(EffectParser, StageSourcesDeclareEveryParameterAndTheVertexInputs) {
    EffectDescription d;
    ASSERT_TRUE(parse_effect(kGood, &d, nullptr));
    const std::string vs = effect_stage_source(d, d.techniques[0].passes[0], true);
    const std::string fs = effect_stage_source(d, d.techniques[0].passes[0], false);
    // rfind from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(vs.rfind("#version 330 core\n", 0), 0u);
    // g_vLight, g_bLit, g_iMode and g_txEnvMap are used by neither body, yet both stages must
    // declare them.
    for (const char* decl : {"uniform mat4 g_mWorldViewProjection;", "uniform vec4 g_vLight;", "uniform bool g_bLit;",
                             "uniform int g_iMode;", "uniform sampler2D g_txScene;", "uniform samplerCube g_txEnvMap;"}) {
        EXPECT_NE(vs.find(decl), std::string::npos) << decl;
        EXPECT_NE(fs.find(decl), std::string::npos) << decl;
    }
    EXPECT_EQ(vs.find("g_sName"), std::string::npos);  // strings are not uniforms
    EXPECT_NE(vs.find("layout(location = 0) in vec3 in_position;"), std::string::npos);
    // The fragment stage declares no vertex inputs.
    EXPECT_EQ(fs.find("in_position;"), std::string::npos);
    // Compiler messages name the effect file's lines.
    EXPECT_NE(vs.find("#line 13\n"), std::string::npos);
}

// Each entry is one file the parser must refuse; message is a fragment that has to appear in the
// error text, not the whole of it.
struct Malformed {
    const char* what;
    std::string text;
    const char* message;  // part of the error
};

// Prepends the valid header so that the body reaches the checks that come after it.
std::string header_and(const std::string& body) { return "effect 1\n" + body; }
// This is the smallest tail that completes a file: block b serves as both stages of technique T's
// single pass, so most cases fail only on the defect placed before it.
const std::string kMinimalTechnique =
    "glsl b\nvoid main() {}\nendglsl\ntechnique T\npass P\nvertex b\nfragment b\nendpass\nendtechnique\n";

TEST(EffectParser, RefusesMalformedFiles) {
    std::string many_parameters;
    // 300 parameters, and below that 20 passes in one technique, exceed the parser's limits even
    // though each entry on its own is valid.
    for (int i = 0; i < 300; ++i) many_parameters += "parameter float p" + std::to_string(i) + "\n";
    std::string many_passes = "glsl b\nendglsl\ntechnique T\n";
    for (int i = 0; i < 20; ++i) many_passes += "pass P" + std::to_string(i) + "\nvertex b\nfragment b\nendpass\n";
    many_passes += "endtechnique\n";
    const Malformed cases[] = {
        {"empty", "", "does not start with \"effect 1\""},
        {"no header", "parameter float x\n" + kMinimalTechnique, "does not start with \"effect 1\""},
        {"future version", "effect 2\n" + kMinimalTechnique, "unknown effect format version"},
        {"no technique", header_and("parameter float x\n"), "no technique"},
        {"unknown statement", header_and("paramter float x\n" + kMinimalTechnique), "line 2: unknown statement"},
        {"unknown type", header_and("parameter flaot x\n" + kMinimalTechnique), "line 2: unknown parameter type"},
        {"missing name", header_and("parameter float\n" + kMinimalTechnique), "needs a type and a name"},
        {"bad name", header_and("parameter float 9x\n" + kMinimalTechnique), "not a valid parameter name"},
        {"reserved name", header_and("parameter float gl_Position\n" + kMinimalTechnique), "not a valid parameter"},
        {"too long a name", header_and("parameter float " + std::string(100, 'a') + "\n" + kMinimalTechnique),
         "not a valid parameter name"},
        {"duplicate", header_and("parameter float x\nparameter int x\n" + kMinimalTechnique), "used twice"},
        {"too few values", header_and("parameter float4 v = 1 2 3\n" + kMinimalTechnique), "needs 4 default values"},
        {"too many values", header_and("parameter float v = 1 2\n" + kMinimalTechnique), "needs 1 default values"},
        {"not a number", header_and("parameter float v = one\n" + kMinimalTechnique), "not a finite number"},
        {"infinite", header_and("parameter float v = 1e99\n" + kMinimalTechnique), "not a finite number"},
        {"nan", header_and("parameter float v = nan\n" + kMinimalTechnique), "not a finite number"},
        {"int out of range", header_and("parameter int i = 99999999999\n" + kMinimalTechnique), "whole number"},
        {"bool word", header_and("parameter bool b = yes\n" + kMinimalTechnique), "true or false"},
        {"texture default", header_and("parameter texture t = 1\n" + kMinimalTechnique), "cannot have a default"},
        {"unterminated string", header_and("parameter string s = \"abc\n" + kMinimalTechnique), "unterminated string"},
        {"missing =", header_and("parameter float v 1\n" + kMinimalTechnique), "expected \"=\""},
        {"glsl without end", header_and("glsl b\nvoid main() {}\n"), "has no \"endglsl\""},
        {"glsl twice", header_and("glsl b\nendglsl\n" + kMinimalTechnique), "defined twice"},
        {"technique without end", header_and("glsl b\nendglsl\ntechnique T\npass P\nvertex b\nfragment b\nendpass\n"),
         "has no \"endtechnique\""},
        {"pass without end", header_and("glsl b\nendglsl\ntechnique T\npass P\nvertex b\nfragment b\n"),
         "has no \"endpass\""},
        {"empty technique", header_and("technique T\nendtechnique\n"), "has no pass"},
        {"pass without fragment", header_and("glsl b\nendglsl\ntechnique T\npass P\nvertex b\nendpass\nendtechnique\n"),
         "needs a vertex and a fragment line"},
        {"unknown block", header_and("glsl b\nendglsl\ntechnique T\npass P\nvertex b\nfragment c\nendpass\nendtechnique\n"),
         "unknown glsl block \"c\""},
        {"unknown setting", header_and("glsl b\nendglsl\ntechnique T\npass P\nvertex b\nfragment b\nwobble on\nendpass\n"
                                       "endtechnique\n"),
         "unknown pass setting"},
        {"bad cull", header_and("glsl b\nendglsl\ntechnique T\npass P\nvertex b\nfragment b\ncull left\nendpass\n"
                                "endtechnique\n"),
         "takes none, cw or ccw"},
        {"too many parameters", header_and(many_parameters + kMinimalTechnique), "too many parameters"},
        {"too many passes", header_and(many_passes), "too many passes"},
        {"NUL byte", std::string("effect 1\n\0parameter float x\n", 28) + kMinimalTechnique, "NUL"},
        {"huge file", header_and(std::string(kMaxEffectFileBytes, '/')), "larger than 1 MiB"},
    };
    // Each case must fail with an error containing the expected fragment. The description is
    // preset to one parameter, which shows whether a failed parse wrote into it.
    for (const Malformed& c : cases) {
        EffectDescription d;
        d.parameters.resize(1);  // must stay untouched on failure
        std::string error;
        EXPECT_FALSE(parse_effect(c.text, &d, &error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(d.parameters.size(), 1u) << c.what;
    }
}

TEST(EffectParser, EveryTruncationOfAGoodFileIsRefusedOrComplete) {
    const std::string good = kGood;
    // Tries every strict prefix of kGood, from empty up to one byte short. A prefix may parse only
    // if it already holds a whole technique; 12 is the length of "endtechnique", so the bound is
    // the first byte after the first technique ends. Any other prefix must fail with a message.
    for (std::size_t n = 0; n < good.size(); ++n) {
        EffectDescription d;
        std::string error;
        if (parse_effect(good.substr(0, n), &d, &error)) {
            // Only cuts after the first technique's end can still be a whole effect.
            EXPECT_GE(n, good.find("endtechnique") + 12) << n;
        } else {
            EXPECT_FALSE(error.empty()) << n;
        }
    }
}

// Each test gets a fresh NullRenderDevice, whose program and uniform_uploads fields show what the
// passes did. make compiles kGood by default into an effect named test.fx, optionally inside a
// pool, and records any failure together with its error text.
class EffectOnNullDevice : public ::testing::Test {
protected:
    std::shared_ptr<Effect> make(std::shared_ptr<EffectPool> pool = nullptr, const char* text = kGood) {
        std::shared_ptr<Effect> e;
        std::string error;
        EXPECT_EQ(CreateEffect(&device, text, "test.fx", pool, D3DXFX_NOT_CLONEABLE, &e, &error), S_OK) << error;
        return e;
    }
    NullRenderDevice device;
};

TEST_F(EffectOnNullDevice, SetsParametersByNameWithTypeChecks) {
    auto e = make();
    ASSERT_TRUE(e);
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // A float4 takes exactly sizeof color, which is 16 bytes.
    EXPECT_EQ(e->SetValue("g_vMaterialColor", color, sizeof color), S_OK);
    float back[4] = {};
    EXPECT_EQ(e->GetFloatArray("g_vMaterialColor", back, 4), S_OK);
    EXPECT_EQ(back[3], 0.4f);
    // Fewer bytes set the leading elements only.
    const float red = 0.9f;
    // Four bytes cover only element 0, so 0.9 replaces 0.1 while 0.2, 0.3 and 0.4 stay.
    EXPECT_EQ(e->SetValue("g_vMaterialColor", &red, 4), S_OK);
    e->GetFloatArray("g_vMaterialColor", back, 4);
    EXPECT_EQ(back[0], 0.9f);
    EXPECT_EQ(back[1], 0.2f);

    const int one = 5;
    EXPECT_EQ(e->SetValue("g_bLit", &one, 4), S_OK);
    int lit = 0;
    e->GetInt("g_bLit", &lit);
    EXPECT_EQ(lit, 1);  // a bool stays 0 or 1
    // The string is passed with its length and without a terminating NUL.
    EXPECT_EQ(e->SetValue("g_sName", "metal", 5), S_OK);
    std::string name;
    e->GetString("g_sName", &name);
    EXPECT_EQ(name, "metal");

    const float too_many[5] = {};
    // Refusals: 20 bytes exceed the 16 of a float4, 3 bytes are less than one float, 8 bytes
    // exceed the single int, and a texture cannot be set through raw bytes. An unknown name gives
    // E_NOTFOUND instead of E_INVALIDARG.
    EXPECT_EQ(e->SetValue("g_vMaterialColor", too_many, sizeof too_many), E_INVALIDARG);
    EXPECT_EQ(e->SetValue("g_vMaterialColor", color, 3), E_INVALIDARG);
    EXPECT_EQ(e->SetValue("g_iMode", color, 8), E_INVALIDARG);
    EXPECT_EQ(e->SetValue("g_nothing", color, 4), E_NOTFOUND);
    EXPECT_EQ(e->SetValue("g_txScene", color, 4), E_INVALIDARG);
    D3DXMATRIX m;
    // The typed setters also check the parameter type: a matrix into a float4 and a float into a
    // string are both refused.
    EXPECT_EQ(e->SetMatrix("g_vLight", &m), E_INVALIDARG);
    EXPECT_EQ(e->SetFloat("g_sName", 1.0f), E_INVALIDARG);
    auto cube = std::make_shared<CubeTexture>();
    EXPECT_EQ(e->SetTexture("g_txScene", cube), E_INVALIDARG);  // a cube where a flat texture goes
    EXPECT_EQ(e->SetTexture("g_txEnvMap", cube), S_OK);
    // A null texture is accepted for a flat texture slot.
    EXPECT_EQ(e->SetTexture("g_txScene", nullptr), S_OK);
}

// Effects created with the same pool share the storage of parameters declared shared: a sets the
// matrix and b reads it. alone, created without a pool, keeps its default zeros.
TEST_F(EffectOnNullDevice, PoolSharesParametersDeclaredShared) {
    std::shared_ptr<EffectPool> pool;
    ASSERT_EQ(CreateEffectPool(&pool), S_OK);
    auto a = make(pool), b = make(pool), alone = make(nullptr);
    D3DXMATRIX m;
    // D3DXMatrixTranslation puts 1, 2 and 3 in the fourth row, which is elements 12, 13 and 14 of
    // the row-major array.
    D3DXMatrixTranslation(&m, 1, 2, 3);
    ASSERT_EQ(a->SetMatrix("g_mWorldViewProjection", &m), S_OK);
    float seen[16] = {};
    b->GetFloatArray("g_mWorldViewProjection", seen, 16);
    EXPECT_EQ(seen[12], 1.0f);  // the translation row
    alone->GetFloatArray("g_mWorldViewProjection", seen, 16);
    EXPECT_EQ(seen[12], 0.0f);
    // Not shared: each effect keeps its own.
    a->SetFloat("g_vMaterialColor", 0.75f);
    b->GetFloatArray("g_vMaterialColor", seen, 1);
    EXPECT_EQ(seen[0], 0.5f);

    // A shared name of another type is refused.
    const char* clash = "effect 1\nparameter shared float g_vLight\nglsl b\nendglsl\n"
                        "technique T\npass P\nvertex b\nfragment b\nendpass\nendtechnique\n";
    std::shared_ptr<Effect> c;
    std::string error;
    // kGood declared g_vLight shared as a float4, so redeclaring it shared as a float in the same
    // pool fails.
    EXPECT_TRUE(FAILED(CreateEffect(&device, clash, "clash.fx", pool, 0, &c, &error)));
    EXPECT_NE(error.find("another type in the effect pool"), std::string::npos) << error;
}

// Trace: block a records texture_a and 0.125, while block b records only texture_b. After 0.9 is
// set outside any block, applying a restores both of its values. Applying b then changes only the
// texture, so the float keeps a's 0.125.
TEST_F(EffectOnNullDevice, ParameterBlocksRestoreTheirRecordedValues) {
    auto e = make();
    auto texture_a = std::make_shared<Texture>(), texture_b = std::make_shared<Texture>();
    ASSERT_EQ(e->BeginParameterBlock(), S_OK);
    e->SetTexture("g_txScene", texture_a);
    e->SetFloat("g_vMaterialColor", 0.25f);
    e->SetFloat("g_vMaterialColor", 0.125f);  // the last value counts
    // Each EndParameterBlock returns a nonzero handle distinct from the other block's; 0 is
    // refused as a handle below.
    const ParameterBlockHandle a = e->EndParameterBlock();
    e->BeginParameterBlock();
    e->SetTexture("g_txScene", texture_b);
    const ParameterBlockHandle b = e->EndParameterBlock();
    ASSERT_NE(a, 0);
    ASSERT_NE(a, b);

    e->SetFloat("g_vMaterialColor", 0.9f);  // outside any block
    std::shared_ptr<BaseTexture> bound;
    float first = 0;
    ASSERT_EQ(e->ApplyParameterBlock(a), S_OK);
    e->GetTexture("g_txScene", &bound);
    e->GetFloatArray("g_vMaterialColor", &first, 1);
    EXPECT_EQ(bound, texture_a);
    EXPECT_EQ(first, 0.125f);
    ASSERT_EQ(e->ApplyParameterBlock(b), S_OK);
    e->GetTexture("g_txScene", &bound);
    e->GetFloatArray("g_vMaterialColor", &first, 1);
    EXPECT_EQ(bound, texture_b);
    EXPECT_EQ(first, 0.125f);  // block b did not record it

    // A deleted handle, like 0, can no longer be applied.
    EXPECT_EQ(e->DeleteParameterBlock(a), S_OK);
    EXPECT_EQ(e->ApplyParameterBlock(a), E_INVALIDARG);
    EXPECT_EQ(e->ApplyParameterBlock(0), E_INVALIDARG);
}

// FindNextValidTechnique walks the techniques in file order: nullptr gives the first, each name
// gives the next one, and the last gives nullptr.
TEST_F(EffectOnNullDevice, PassesSetTheProgramAndUploadTheParameters) {
    auto e = make();
    const char* first = e->FindNextValidTechnique(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "First");
    EXPECT_STREQ(e->FindNextValidTechnique(first), "Second");
    EXPECT_EQ(e->FindNextValidTechnique("Second"), nullptr);
    EXPECT_EQ(e->SetTechnique("Missing"), E_NOTFOUND);
    ASSERT_EQ(e->SetTechnique(first), S_OK);

    unsigned passes = 0;
    // Calls must go Begin, BeginPass, EndPass, End; BeginPass before Begin fails, and so does a
    // second Begin.
    EXPECT_EQ(e->BeginPass(0), E_FAIL);  // not begun
    ASSERT_EQ(e->Begin(&passes, 0), S_OK);
    // passes receives the technique's pass count, 2 for First, so the valid indices are 0 and 1.
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(e->Begin(&passes, 0), E_FAIL);
    EXPECT_EQ(e->BeginPass(2), E_INVALIDARG);
    // BeginPass binds the pass program on the device and uploads the uniforms.
    ASSERT_EQ(e->BeginPass(0), S_OK);
    EXPECT_NE(device.program, nullptr);
    EXPECT_GT(device.uniform_uploads, 0);
    const int uploads = device.uniform_uploads;
    // CommitChanges uploads the parameters again inside the pass, which raises the count.
    EXPECT_EQ(e->CommitChanges(), S_OK);
    EXPECT_GT(device.uniform_uploads, uploads);
    EXPECT_EQ(e->BeginPass(1), E_FAIL);  // one pass at a time
    EXPECT_EQ(e->EndPass(), S_OK);
    EXPECT_EQ(e->End(), S_OK);
    EXPECT_EQ(device.program, nullptr);  // back to fixed function
}

}  // namespace
