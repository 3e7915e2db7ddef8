// The commands of the main thread (menu items and internal requests) and their handling.
#pragma once

enum Command : int {
    kAnimateTrayIcon = 32773,
    kStartCharacter = 32776,
    kStopCharacter = 32778,
    kWalkOffRun = 32781,
    kRestartMode5 = 32783,
    kStartCharacterAtStartup = 32784,
    kNoOperation = 32787,
    kSaveSettingsSoon = 32789,  // the kept settings changed: write them a little later
    kToggleCharacter = 32792,   // "Wobbleto ON"
    kToggleUserInterface = 32793,  // "User Interface"
    kAbout = 57664,             // "About VonziWorks"
    kExit = 57665,              // "Exit"
    kToggleSound = 32794,       // "Sound"
    kToggleStartAtLogin = 32795,  // "Start at login"
};

struct App_State_Record;

// Runs one command on the main thread. Returns false once the program should end (Exit).
bool handle_command(App_State_Record& s, int command);

// Lets the main thread look at the state record again (the tray menu's ticks follow it).
void wake_main_thread(App_State_Record& s);

// True while a character thread runs its loop and has not been asked to stop.
bool character_is_live(const App_State_Record& s);

// Starts a character thread unless one is live; waits for a stopping one to end first.
void start_character_thread(App_State_Record& s);

// Asks the character thread to stop and waits for its end (no time-out).
void stop_and_join_character_thread(App_State_Record& s);
