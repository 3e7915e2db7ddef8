effect 1
// The character's skin: a soft toy material lit by a light at the camera, the studio
// around it (lobbycube.dds) for ambient light and reflections, and a light rim.
//
// Pure white is the character windows' colour key, so no pixel may come out as
// (255, 255, 255): the result is tone-mapped and kept below 250 in every channel.

// Set by the scene every frame, shared by every effect of the character.
parameter shared float4 g_vLight = 0 0 0 1              // view space; w = 1 a position, w = 0 a direction
parameter shared float4 g_vLightColor = 1.5 1.5 1.5 1.5
parameter shared float4x4 g_mViewInv
parameter shared float4x4 g_mWorldView
parameter shared float4x4 g_mWorldViewProjection

// Per material (the model's texture and environment; defaults from the character file).
parameter texture g_txScene
parameter texturecube g_txEnvMap
parameter float4 g_vMaterialColor = 0.96 0.62 0.32 1    // multiplies the texture
parameter float g_fSpecularPower = 48
parameter float g_fSpecular = 0.35
parameter float g_fReflectivity = 0.18                  // mirror strength at normal incidence
parameter float g_fRim = 0.45
parameter float g_fWrap = 0.45                          // how far light wraps round the terminator
parameter float4 g_vSubsurface = 0.95 0.35 0.25 1       // the warm tint where light wraps

// Gamma 2 instead of 2.2: close enough for a toy, and much cheaper on a software
// rasteriser than pow().
glsl colour_space
vec3 to_linear(vec3 c) { return c * c; }
vec3 to_display(vec3 c) { return sqrt(c); }
endglsl

// The studio is looked up per vertex: its light changes slowly over the surface, the glossy
// reflection is blurred, and the mesh is dense; a software rasteriser pays dearly for cube
// lookups per pixel.
glsl skin_vertex
out vec3 v_view_position;
out vec3 v_view_normal;
out vec2 v_texcoord;
out vec3 v_ambient;
out vec3 v_rim_light;
out vec3 v_reflection;
void main() {
    vec4 p = vec4(in_position, 1.0);
    gl_Position = g_mWorldViewProjection * p;
    v_view_position = (g_mWorldView * p).xyz;
    v_view_normal = mat3(g_mWorldView) * in_normal;
    v_texcoord = in_texcoord;
    vec3 world_normal = normalize(mat3(g_mViewInv) * v_view_normal);
    v_ambient = to_linear(textureLod(g_txEnvMap, world_normal, 5.0).rgb);
    v_rim_light = to_linear(textureLod(g_txEnvMap, world_normal, 3.0).rgb);
    vec3 view_reflection = reflect(normalize(v_view_position), normalize(v_view_normal));
    v_reflection = to_linear(textureLod(g_txEnvMap, mat3(g_mViewInv) * view_reflection, 1.5).rgb);
}
endglsl

glsl skin_fragment
in vec3 v_view_position;
in vec3 v_view_normal;
in vec2 v_texcoord;
in vec3 v_ambient;
in vec3 v_rim_light;
in vec3 v_reflection;
out vec4 frag_color;

void main() {
    vec3 n = normalize(v_view_normal);
    vec3 v = normalize(-v_view_position);
    // Faces seen from behind (thin parts) still light as if facing the camera.
    if (dot(n, v) < 0.0) n = -n;
    vec3 l = g_vLight.w > 0.5 ? normalize(g_vLight.xyz - v_view_position) : normalize(-g_vLight.xyz);
    vec3 h = normalize(l + v);

    vec4 texel = texture(g_txScene, v_texcoord);
    vec3 albedo = to_linear(texel.rgb * g_vMaterialColor.rgb);

    // Wrapped diffuse with a warm band at the terminator: soft, like painted rubber.
    float ndl = dot(n, l);
    float wrapped = max((ndl + g_fWrap) / (1.0 + g_fWrap), 0.0);
    float band = clamp(wrapped - max(ndl, 0.0), 0.0, 1.0);
    vec3 light = g_vLightColor.rgb * 0.55;
    vec3 diffuse = albedo * light * (wrapped + to_linear(g_vSubsurface.rgb) * band * 0.5);
    vec3 ambient = albedo * v_ambient * 0.85;

    float edge = 1.0 - max(dot(n, v), 0.0);
    float edge2 = edge * edge;
    float fresnel = g_fReflectivity + (1.0 - g_fReflectivity) * edge2 * edge2 * edge * 0.6;
    vec3 reflection = v_reflection * fresnel;
    vec3 specular = light * g_fSpecular * pow(max(dot(n, h), 0.0), g_fSpecularPower);
    vec3 rim = v_rim_light * g_fRim * edge2 * edge;

    vec3 color = mix(diffuse + ambient, reflection, fresnel * 0.5) + specular + rim;
    // Tone map: bright light rolls off instead of clipping to the colour key.
    color = vec3(1.0) - exp(-color * 1.35);
    frag_color = vec4(min(to_display(color), vec3(250.0 / 255.0)), g_vMaterialColor.a * texel.a);
}
endglsl

technique Skin
    pass Lit
        vertex colour_space skin_vertex
        fragment colour_space skin_fragment
        cull ccw
        depth on
        blend off
    endpass
endtechnique
