#pragma once

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 64;
inline constexpr int kExitNoClass = 65;
inline constexpr int kExitCreateFailed = 66;
inline constexpr int kExitCallFailed = 67;

int create_command(int argc, char** argv);  // argv[0] is "create"
