/*
 * Holds the single definition behind the header's extern, starting from the members' defaults.
 */
#include "win32/mod_state.h"

ModState modState;
