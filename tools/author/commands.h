#pragma once

#include <string>
#include <vector>

// The tool's commands. Each takes the arguments after its name (without --help, which the
// dispatcher answers) and returns the exit status of report.h.

using Arguments = std::vector<std::string>;

int RunCars(const Arguments& arguments);
int RunExtract(const Arguments& arguments);
int RunPack(const Arguments& arguments);
int RunUnpack(const Arguments& arguments);
int RunShow(const Arguments& arguments);
int RunDiff(const Arguments& arguments);
int RunCheck(const Arguments& arguments);
int RunMakeGame(const Arguments& arguments);
