#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/log.h"
#include "platform/quit_signal.h"

namespace emaki::platform {
namespace {

TEST(MessageBox, WithoutDisplayCancelIsTheAnswerWhereOffered) {
  SetMessageBoxResponder(nullptr);
  EXPECT_EQ(ShowMessageBox("x", "t", kBoxRetryCancel), kButtonCancel);
  EXPECT_EQ(ShowMessageBox("x", "t", kBoxOkCancel | kBoxIconWarning), kButtonCancel);
  EXPECT_EQ(ShowMessageBox("x", "t", kBoxOk), kButtonOk);
}

TEST(MessageBox, ResponderSeesTheBoxAndChoosesTheButton) {
  MessageBoxRequest seen;
  SetMessageBoxResponder([&](const MessageBoxRequest& r) {
    seen = r;
    return kButtonRetry;
  });
  EXPECT_EQ(ShowMessageBox("Cannot open file 'a'", "title", kBoxRetryCancel), kButtonRetry);
  EXPECT_EQ(seen.text, "Cannot open file 'a'");
  EXPECT_EQ(seen.caption, "title");
  EXPECT_EQ(seen.type, kBoxRetryCancel);
  SetMessageBoxResponder(nullptr);
}

// Whatever answers the box, its text is also one error line: after the
// place the layers above give, its own line breaks made blanks, Shift-JIS
// made UTF-8.
TEST(MessageBox, ItsTextIsAlsoOneErrorLineAfterThePlace) {
  std::vector<std::string> lines;
  SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == kLogError) lines.push_back(line);
  });
  SetMessageBoxResponder([](const MessageBoxRequest&) { return kButtonOk; });
  const struct {
    std::string (*place)();
    const char* text;
    const char* line;
  } kCases[] = {
      {[] { return std::string("Script/a.qbs:12"); }, "Call stack under.\n", "Script/a.qbs:12: Call stack under.\n"},
      {[] { return std::string(); }, "Label label not found.\n", "Label label not found.\n"},
      {nullptr, "two\r\nlines\n\n", "two  lines\n"},
      {nullptr, "\x8f\x49\x97\xb9", "\xe7\xb5\x82\xe4\xba\x86\n"},  // 終了
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    SetHook(&MessageBoxHooks::place, c.place);
    lines.clear();
    ShowMessageBox(c.text, "t", kBoxOk);
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
  SetHook(&MessageBoxHooks::place, nullptr);
  SetMessageBoxResponder(nullptr);
  SetLogCapture(nullptr);
}

// A box a script meets every tick is told on stderr once for its place and
// text; a box without a place is told each time.
TEST(MessageBox, TheSameBoxAtTheSamePlaceIsToldOnce) {
  ForgetToldMessageBoxes();
  std::vector<std::string> lines;
  SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == kLogError) lines.push_back(line);
  });
  SetMessageBoxResponder([](const MessageBoxRequest&) { return kButtonOk; });
  static std::string place;
  SetHook(&MessageBoxHooks::place, [] { return place; });
  const struct {
    const char* place;
    const char* text;
  } shown[] = {
      {"Script/a.qbs:12", "Label label not found.\n"},
      {"Script/a.qbs:12", "Label label not found.\n"},
      {"Script/a.qbs:12", "Call stack under.\n"},
      {"Script/a.qbs:13", "Label label not found.\n"},
      {"Script/b.qbs:12", "Label label not found.\n"},
      {"", "Label label not found.\n"},
      {"", "Label label not found.\n"},
      {"Script/a.qbs:12", "Label label not found.\n"},
  };
  int answered = 0;
  for (const auto& s : shown) {
    place = s.place;
    answered += ShowMessageBox(s.text, "t", kBoxOk) == kButtonOk;
  }
  EXPECT_EQ(answered, 8);  // every box is still shown and answered
  const std::vector<std::string> told = {
      "Script/a.qbs:12: Label label not found.\n",
      "Script/a.qbs:12: Call stack under.\n",
      "Script/a.qbs:13: Label label not found.\n",
      "Script/b.qbs:12: Label label not found.\n",
      "Label label not found.\n",
      "Label label not found.\n",
  };
  EXPECT_EQ(lines, told);
  // A new game tells them again.
  ForgetToldMessageBoxes();
  lines.clear();
  place = "Script/a.qbs:12";
  ShowMessageBox("Label label not found.\n", "t", kBoxOk);
  EXPECT_EQ(lines, std::vector<std::string>{"Script/a.qbs:12: Label label not found.\n"});
  SetHook(&MessageBoxHooks::place, nullptr);
  SetMessageBoxResponder(nullptr);
  SetLogCapture(nullptr);
}

// A stand-in for the backend's box: it waits in a child process that
// does not hear the quit signals and has started a helper of its own (a
// dialog program's); when that child dies by a signal, the box is shown
// again another way, as SDL goes on to its next backend.
struct ShownBox {
  pid_t child = 0;
  pid_t helper = 0;
  int status = 0;
};

// Only a safety net for a box nothing ends: each process goes by itself
// after this many seconds, by SIGALRM rather than the watch's SIGKILL.
constexpr unsigned kBoxSafetySeconds = 30;

ShownBox ShowStandInBox() {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGTERM, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    const pid_t helper = fork();
    if (helper == 0) {
      alarm(kBoxSafetySeconds);
      for (;;) pause();
    }
    if (write(fds[1], &helper, sizeof helper) != sizeof helper) _exit(1);
    alarm(kBoxSafetySeconds);
    for (;;) pause();
  }
  close(fds[1]);
  ShownBox box;
  box.child = child;
  if (read(fds[0], &box.helper, sizeof box.helper) != sizeof box.helper) box.helper = 0;
  close(fds[0]);
  return box;
}

// Gone, dead and not reaped yet, or with a SIGKILL on its way.
bool ProcessKilled(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  bool seen = false;
  while (std::getline(status, line)) {
    seen = true;
    if (line.starts_with("State:") && (line.find('Z') != std::string::npos || line.find('X') != std::string::npos))
      return true;
    if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:")) {
      const unsigned long long pending = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
      if (pending & (1ull << (SIGKILL - 1))) return true;
    }
  }
  return !seen;
}

TEST(MessageBox, TwoQuitSignalsEndTheBoxHoweverOftenItIsShownAgain) {
  const struct {
    const char* what;
    int first, second;
    bool beforeTheBox;  // both already pending as the box opens
    int ways;           // how many ways the backend tries
  } kCases[] = {
      {"two SIGTERMs once the box is up, three ways", SIGTERM, SIGTERM, false, 3},
      {"a SIGTERM and a SIGINT once the box is up, two ways", SIGTERM, SIGINT, false, 2},
      {"two SIGINTs before the box, three ways", SIGINT, SIGINT, true, 3},
      {"two SIGTERMs once the box is up, one way", SIGTERM, SIGTERM, false, 1},
  };
  InstallQuitSignals();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    while (TakeQuitSignal()) {
    }
    if (c.beforeTheBox) {
      kill(getpid(), c.first);
      kill(getpid(), c.second);
    }
    std::vector<ShownBox> shown;
    const int result = WatchedForQuitSignals([&] {
      for (int way = 0; way < c.ways; ++way) {
        ShownBox box = ShowStandInBox();
        if (box.child <= 0) return 1;
        if (way == 0 && !c.beforeTheBox) {
          kill(getpid(), c.first);
          kill(getpid(), c.second);
        }
        waitpid(box.child, &box.status, 0);
        shown.push_back(box);
      }
      return -1;
    });
    EXPECT_EQ(result, -1);
    ASSERT_EQ(shown.size(), static_cast<size_t>(c.ways));
    for (size_t way = 0; way < shown.size(); ++way) {
      SCOPED_TRACE("way " + std::to_string(way + 1));
      EXPECT_TRUE(WIFSIGNALED(shown[way].status) && WTERMSIG(shown[way].status) == SIGKILL)
          << "status 0x" << std::hex << shown[way].status;
      // A box shown with the signals already pending, or shown again, is
      // ended at once, maybe before it has a helper.
      if (shown[way].helper > 0) {
        EXPECT_TRUE(ProcessKilled(shown[way].helper)) << "the box's helper " << shown[way].helper << " lives on";
      } else {
        EXPECT_TRUE(way > 0 || c.beforeTheBox) << "the first box had its helper before the signals came";
      }
    }
    EXPECT_EQ(PendingQuitSignals(), 2) << "the signals are left for the pump";
  }
  while (TakeQuitSignal()) {
  }
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace emaki::platform
