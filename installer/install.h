#pragma once

#include <string>

// The Install command.
bool InstallMod();

// Shared with Restore original.
void DeriveGamePaths();
bool CheckInstallTargets();

bool InstallModFile(const std::string& source, const std::string& target);

// The game folder dialog of both commands: the chosen folder ending with "\", or empty.
std::string AskForGameFolder();
