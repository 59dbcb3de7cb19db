/*
 * Holds the program's single ModState, default-initialised until start-up fills it.
 */
#include "package/mod_state.h"

ModState modState;
