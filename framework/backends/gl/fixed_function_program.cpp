/*
 * Holds the GLSL 3.30 sources of the built-in program that GlDevice uses for draws without a
 * program of their own. The vertex stage transforms by world, then view-projection, and passes on
 * the world-rotated normal and the texture coordinate. The fragment stage lights with the
 * directional lights and the material, then combines that with the texel by the colour and alpha
 * stage codes. When lighting is off, the diffuse input is opaque white.
 */
#include "framework/backends/gl/fixed_function_program.h"

// Attribute locations 0, 1 and 2 match the layout set in GlDevice::CreateMeshBuffer: position at
// byte 0, normal at 12 and texture coordinate at 24. The normal is only rotated by the world
// matrix's upper 3 x 3, so it stays unit length only without scaling unless u_normalize is set.
const char* const kFixedFunctionVertexSource = R"(#version 330 core
layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_texcoord;
uniform mat4 u_world;
uniform mat4 u_view_projection;
out vec3 v_normal;
out vec2 v_texcoord;
void main() {
    gl_Position = u_view_projection * (u_world * vec4(in_position, 1.0));
    v_normal = mat3(u_world) * in_normal;
    v_texcoord = in_texcoord;
}
)";

// Stage arguments: 0 diffuse, 1 current, 2 texture. Operations: 1 disable, 2 select
// argument 1, 3 select argument 2, 4 modulate.
const char* const kFixedFunctionFragmentSource = R"(#version 330 core
in vec3 v_normal;
in vec2 v_texcoord;
uniform bool u_lighting;
uniform bool u_normalize;
uniform int u_light_count;
uniform vec3 u_light_direction[8];
uniform vec4 u_light_diffuse[8];
uniform vec4 u_material_diffuse;
uniform vec4 u_material_ambient;
uniform vec4 u_material_emissive;
uniform vec4 u_ambient;
uniform sampler2D u_texture;
uniform ivec3 u_color_stage;
uniform ivec3 u_alpha_stage;
out vec4 frag_color;

vec4 argument(int which, vec4 diffuse, vec4 texel) {
    return which == 2 ? texel : diffuse;
}

vec4 stage(ivec3 s, vec4 diffuse, vec4 texel) {
    if (s.x == 2) return argument(s.y, diffuse, texel);
    if (s.x == 3) return argument(s.z, diffuse, texel);
    if (s.x == 4) return argument(s.y, diffuse, texel) * argument(s.z, diffuse, texel);
    return diffuse;
}

void main() {
    vec4 diffuse = vec4(1.0);
    if (u_lighting) {
        vec3 n = u_normalize ? normalize(v_normal) : v_normal;
        vec3 c = u_material_emissive.rgb + u_material_ambient.rgb * u_ambient.rgb;
        for (int i = 0; i < u_light_count; ++i)
            c += u_material_diffuse.rgb * u_light_diffuse[i].rgb * max(dot(n, -u_light_direction[i]), 0.0);
        diffuse = vec4(clamp(c, 0.0, 1.0), u_material_diffuse.a);
    }
    vec4 texel = texture(u_texture, v_texcoord);
    vec4 color = vec4(stage(u_color_stage, diffuse, texel).rgb, stage(u_alpha_stage, diffuse, texel).a);
    // Pure white is the windows' colour key: the character never draws it.
    frag_color = vec4(min(color.rgb, vec3(254.0 / 255.0)), color.a);
}
)";
