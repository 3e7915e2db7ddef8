// The built-in program that stands in for fixed-function drawing: world, view and
// projection transforms, up to eight directional lights with a material and the global
// ambient colour, and texture stage 0 (modulate, select, disable).
#pragma once

extern const char* const kFixedFunctionVertexSource;
extern const char* const kFixedFunctionFragmentSource;
