// The character thread: set-up, the frame loop, teardown.
#pragma once

class CharacterWindows;
class FrameClock;
struct App_State_Record;

// Thread entry: makes the session's windows and runs the character until it is stopped.
void character_thread_main(App_State_Record& s);

// Set-up, loop and teardown with the given windows and clock (tests and benchmarks drive it).
void run_character(App_State_Record& s, CharacterWindows& windows, FrameClock& clock);

// The thread's whole set-up (the thread itself makes the sound player only after its first
// frame) and its teardown after the last frame (a simulated session drives frame_step between).
bool set_up_character(App_State_Record& s, CharacterWindows& windows);
void tear_down_character(App_State_Record& s, CharacterWindows& windows);

// One frame step: gated by accumulated time, then fade, physics, frame time, update, render, present.
// True when the gate let a frame through.
bool frame_step(App_State_Record& s, CharacterWindows& windows, FrameClock& clock);
