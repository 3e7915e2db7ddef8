effect 1
// Stands in for the program's default effect.
parameter shared float4x4 g_mWorldViewProjection
parameter shared float4x4 g_mWorldView
parameter texture g_txScene
parameter texturecube g_txEnvMap
glsl vs
void main() { gl_Position = g_mWorldViewProjection * vec4(in_position, 1.0); }
endglsl
glsl fs
out vec4 color;
void main() { color = texture(g_txScene, vec2(0.5)); }
endglsl
technique Plain
  pass P0
    vertex vs
    fragment fs
  endpass
endtechnique
