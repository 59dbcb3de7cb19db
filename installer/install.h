#pragma once

#include <string>

// The Install command.
bool InstallMod();

// Shared with Restore original.
void DeriveGamePaths();
bool CheckInstallTargets();

bool InstallModFile(const std::string& source, const std::string& target);
