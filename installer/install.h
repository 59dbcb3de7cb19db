#pragma once

#include <string>

// The Install command.
bool InstallMod();

// Shared with Restore original.
void DeriveGamePaths();
enum class GameCommand { Install, Restore };
bool CheckInstallTargets(GameCommand command);

// The game folder dialog of both commands: the chosen folder ending with "\", or empty.
std::string AskForGameFolder();
