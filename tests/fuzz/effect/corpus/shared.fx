effect 1
// A material effect for the loader's tests.
parameter shared float4x4 g_mWorldViewProjection
parameter shared float4x4 g_mWorldView
parameter float4 g_vTint = 1 1 1 1
parameter int g_iMode = 0
parameter string g_sName = "none"
parameter texture g_txScene
parameter texturecube g_txEnvMap
glsl vs
void main() { gl_Position = g_mWorldViewProjection * vec4(in_position, 1.0); }
endglsl
glsl fs
out vec4 color;
void main() { color = g_vTint * texture(g_txScene, vec2(0.5)); }
endglsl
technique Tinted
  pass P0
    vertex vs
    fragment fs
  endpass
  pass P1
    vertex vs
    fragment fs
  endpass
endtechnique
