// A headless script runner for tests: scripts are written as source into a
// temporary game folder and compiled on load; ticks run on a manual clock.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "support/temp_game_dir.h"

namespace emaki::test {

inline std::vector<std::string>& ScriptLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void CollectScriptLog(uint32_t, const std::string& line) { ScriptLogLines().push_back(line); }

class HeadlessRunner {
 public:
  HeadlessRunner() {
    platform::UseManualClock(1000, platform::CalendarTime{2024, 5, 3, 17, 12, 30, 45, 0});
    ResetScriptSystem();
    ResetCommandHandlers();
    InitScriptSystem();
    ScriptLogLines().clear();
    platform::SetLogCapture(CollectScriptLog);
    platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return platform::kButtonOk;
    });
  }
  ~HeadlessRunner() {
    ResetScriptSystem();
    SetScriptHostHooks(ScriptHostHooks{});
    platform::SetLogCapture(nullptr);
    platform::SetMessageBoxResponder(nullptr);
    platform::UseRealClock();
  }
  HeadlessRunner(const HeadlessRunner&) = delete;
  HeadlessRunner& operator=(const HeadlessRunner&) = delete;

  // Source of a script, found as Script\<name>.qbs.
  void AddScript(const std::string& name, const std::string& source) { dir.Write("Script/" + name + ".qbs", source); }
  bool Start(const std::string& name = "main") { return StartMainScript(name + ".qbs") == 1; }
  // Adds and starts `main`.
  bool StartWith(const std::string& source) {
    AddScript("main", source);
    return Start();
  }

  // One logic tick; the runner's result (1: scripts stopped).
  int Tick() {
    platform::AdvanceManualClock(16);
    return RunScriptsFrame();
  }
  // Up to n ticks, stopping early when scripts stop; the ticks run.
  int RunTicks(int n) {
    for (int i = 1; i <= n; ++i)
      if (Tick() == 1) return i;
    return n;
  }

  int32_t Reg(int n) const { return GetRegister(n); }
  std::string Text(int n) const { return RegisterText(n); }
  ObjectRecord* Object(int index) const { return GetObject(index); }
  const std::vector<std::string>& log() const { return ScriptLogLines(); }

  TempGameDir dir;
  std::vector<std::string> boxes;
};

}  // namespace emaki::test
