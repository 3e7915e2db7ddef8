// The overlay's sounds and volume, through the sound player of the state record when
// there is one.
#pragma once

struct App_State_Record;

// The tick of an obstacle fading in or out: the impact of group 0 at strength 12.
void play_obstacle_tick(App_State_Record& s);
void play_appearance_sound(App_State_Record& s);
void set_master_volume(App_State_Record& s, int hundredths_db);
