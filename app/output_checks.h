#pragma once
// Checks on the files the player names on the command line, made before the
// game starts, so a run that cannot save its output says so at once.

#include <string>

namespace kestrel {

// Why a file cannot be written at `path` (a folder, a device, a missing or
// read-only folder), or empty when it can.
std::string outputFileProblem(const std::string& path);

// Why `path` cannot hold a profile (a folder or a device), or empty.
std::string profileFileProblem(const std::string& path);

}  // namespace kestrel
