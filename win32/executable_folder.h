#pragma once

#include <string>

// The folder of the running executable, ending with "\"; every mod-side path starts from it.
std::string GetExecutableFolder();

// The mod package's folder beside it, "MOD\".
std::string GetModFolder();
