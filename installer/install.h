#pragma once

// The Install command.
bool InstallMod();
