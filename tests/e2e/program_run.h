// The real program on a game folder, run as a player runs it (SDL's dummy
// drivers, no EMAKI_LOG), with its exit status and its stderr kept.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace emaki::test {

struct ProgramRun {
  int status = -1;
  std::string errors;
};

inline std::string Program() {
  const char* other = std::getenv("EMAKI_TEST_PROGRAM");  // to run these on another build
  return other != nullptr && other[0] != '\0' ? other : EMAKI_PROGRAM_PATH;
}

// `environment`: variables set (a null value unsets one). `setUp` runs in the child before the program starts (false:
// the test cannot be made here, status 77). After `seconds` SIGALRM ends the program.
inline ProgramRun RunProgram(const std::string& game,
                             const std::vector<std::pair<std::string, const char*>>& environment,
                             bool (*setUp)(const std::string& game) = nullptr, unsigned seconds = 120) {
  const std::string errorsFile = game + ".stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_RUNTIME_DIR", game.c_str(), 1);
    unsetenv("EMAKI_LOG");
    for (const auto& [name, value] : environment) {
      if (value == nullptr) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value, 1);
      }
    }
    if (setUp != nullptr && !setUp(game)) _exit(77);
    const int fd = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
    // A game that never ends fails its test instead of hanging it.
    alarm(seconds);
    const std::string program = Program();
    execl(program.c_str(), program.c_str(), game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  std::ifstream in(errorsFile);
  run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(errorsFile.c_str());
  return run;
}

inline std::multiset<std::string> Lines(const std::string& text) {
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// "Script/_system.qbs:N: " for the first line of `script` that starts with
// `statement`, as a line about a file the statement asked for begins.
inline std::string PlaceOf(const std::string& script, const std::string& statement,
                           const std::string& file = "Script/_system.qbs") {
  size_t at = script.compare(0, statement.size(), statement) == 0 ? 0 : script.find("\n" + statement);
  if (at == std::string::npos) return "(" + statement + " is not in the script) ";
  if (at > 0) ++at;
  const auto line = 1 + std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return file + ":" + std::to_string(line) + ": ";
}

// Global value `index` as the game's last run stored it in its global save
// (the values start at byte 3680).
inline int32_t SavedGlobalValue(const std::string& game, int index) {
  std::ifstream in(game + "/KZ7V_gbl.dat", std::ios::binary);
  in.seekg(3680 + 4 * index);
  uint8_t b[4] = {};
  in.read(reinterpret_cast<char*>(b), 4);
  return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace emaki::test
