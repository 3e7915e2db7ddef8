/*
 * Defines the single process-wide state record that the header declares.
 */
#include "app/app_state.h"

App_State_Record App_State;
