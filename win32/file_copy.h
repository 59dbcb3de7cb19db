#pragma once

#include <cstdint>
#include <string>

// The copy's progress. CopyFileTo (file_helpers.h) copies in steps and tells this hook, when one is
// set, after each step: the source's path, the bytes copied so far and the source's length. The
// window shows how far a long copy is from it, and answers its messages meanwhile.
using CopyProgressHook = void (*)(const std::string& source, std::int64_t copied,
                                  std::int64_t length);
extern CopyProgressHook copyProgress;
