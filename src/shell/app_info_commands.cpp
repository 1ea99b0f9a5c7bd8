// GetAppInfo and SetAppInfo: the scripts' access to the application info
// values the shell keeps.
#include "shell/app_info_commands.h"

#include <cstring>
#include <string>

#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

namespace emaki {

namespace {

// Texts are kept below this many bytes, as the buffers behind them hold.
constexpr size_t kAppInfoTextBytes = 256;

// The text cut to fit `limit` bytes without leaving half a character.
std::string CutText(const char* text, size_t limit) {
  std::string out;
  for (size_t i = 0; text[i] != '\0';) {
    const size_t length = platform::IsCp932LeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
    if (out.size() + length > limit) break;
    out.append(text + i, length);
    i += length;
  }
  return out;
}

void GetAppInfo(OperandCursor* cursor) {
  const int32_t r = FetchIntOr(cursor, -1);
  const int32_t n = FetchIntOr(cursor, 0);
  const int32_t key = FetchIntOr(cursor, -1);
  if (ReplayGateClosed() || r < 0 || n <= 0) return;
  const ShellState& s = Shell();
  if (auto text = s.appInfoText.find(key); text != s.appInfoText.end()) {
    // The store keeps at most 4n - 1 bytes and never half a character.
    StoreRegisterText(r, n, text->second);
  } else if (auto value = s.appInfoInt.find(key); value != s.appInfoInt.end()) {
    SetRegister(r, value->second);
  }
}

void SetAppInfo(OperandCursor* cursor) {
  const int32_t key = FetchIntOr(cursor, -1);
  const int32_t r = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  const ShellState& s = Shell();
  if (r >= 0) {
    if (s.appInfoText.count(key)) {
      const char* text = RegisterText(r);
      SetAppInfoText(key, CutText(text ? text : "", kAppInfoTextBytes - 1));
    } else if (s.appInfoInt.count(key)) {
      SetAppInfoInt(key, GetRegister(r));
    }
  }
  // Key 0 is the caption: it is shown again even without a new text.
  if (key == kAppInfoTitle) SetAppInfoText(kAppInfoTitle, GetAppInfoText(kAppInfoTitle));
}

}  // namespace

void BindAppInfoCommands() {
  BindRunHandler("GetAppInfo", GetAppInfo);
  BindRunHandler("SetAppInfo", SetAppInfo);
}

}  // namespace emaki
