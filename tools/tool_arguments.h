// What every tool does with its arguments before anything else: --help or
// -h prints the usage on stdout and ends with 0; a missing argument or an
// unknown option prints it on stderr and ends with 2. Nothing is written
// either way, so a mistyped option never becomes a folder of that name.
#pragma once

#include <cstdio>
#include <string_view>

namespace tools {

inline constexpr int kUsageStatus = 2;

inline bool AsksForHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }
inline bool LooksLikeOption(std::string_view arg) { return !arg.empty() && arg[0] == '-'; }

inline int PrintUsage(const char* usage) {
  std::fputs(usage, stdout);
  return 0;
}
inline int UsageError(const char* usage) {
  std::fputs(usage, stderr);
  return kUsageStatus;
}

// For a tool whose one argument is the folder it writes: -1 to go on, else
// the status to end with, the usage printed.
inline int CheckFolderArgument(int argc, char** argv, const char* usage) {
  for (int i = 1; i < argc; ++i)
    if (AsksForHelp(argv[i])) return PrintUsage(usage);
  if (argc != 2 || LooksLikeOption(argv[1]) || argv[1][0] == '\0') return UsageError(usage);
  return -1;
}

}  // namespace tools
