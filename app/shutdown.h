#pragma once
struct App_State_Record;
// Exit: stops the character thread (waiting for it), then frees the long-lived objects in order.
void shutdown_program(App_State_Record& s);
