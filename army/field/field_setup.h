// Connects the battle field to the rest of the game at program start.
#pragma once

// Adds the sort lists' reservation to the colour-table start-up steps, points the new game's
// field reset at ResetFieldState and fills the rules' field hooks that the field serves.
void InstallFieldHooks();
