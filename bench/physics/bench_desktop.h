// The program's state for a desktop of the given size, for runs of the ragdoll without the
// program: the eye set back for the width, the character on its plane, physics on.
#pragma once

void set_bench_desktop(int width, int height, float frame_time);
