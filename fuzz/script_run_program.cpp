#include "script_run_program.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>

#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/script_compiler.h"

namespace emaki::fuzz {

namespace {

constexpr int kFirstStatementRow = 101;
constexpr int kStatementRows = kCommandCount - kFirstStatementRow;
constexpr int kFirstSequenceRow = 52;
// The unary operators, the binary ones but assignment, and the functions.
constexpr int kFirstUnaryRow = 10;
constexpr int kFirstBinaryRow = 16;
constexpr int kBinaryRows = 34 - kFirstBinaryRow;
constexpr int kFirstFunctionRow = 35;
constexpr int kFunctionRows = 52 - kFirstFunctionRow;
// SInit to TweenCtrl, and CInit to CAdjMsg.
constexpr int kFirstSurfaceRow = 136;
constexpr int kSurfaceRows = 161 - kFirstSurfaceRow;
constexpr int kFirstObjectRow = 161;
constexpr int kObjectRows = 208 - kFirstObjectRow;
constexpr int kSequenceRows = 101 - kFirstSequenceRow;
constexpr int kMaxThreads = 3;
constexpr uint8_t kCalledForm = 0x80;
constexpr int kMaxMainStatements = 64;
constexpr int kMaxThreadStatements = 32;
// Operands beyond the minimum an open list may get.
constexpr int kMaxExtraOperands = 8;

std::vector<std::string> g_dictionary;

// The bytes of an input, read front to back; zeros once they run out.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  bool Empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Numbers near the edges of the tables and of 32 bits.
constexpr int64_t kEdges[] = {0,    -1,   1,    2,     INT_MIN, INT_MAX,   INT_MIN + 1, INT_MAX - 1, 7,
                              8,    15,   16,   31,    32,      33,        63,          64,          255,
                              256,  999,  1000, 1001,  1002,    1499,      1500,        1501,        2099,
                              2100, 4999, 5000, 32767, 32768,   -32768,    65535,       65536,       800,
                              600,  801,  601,  -800,  100000,  0x1000000, 127,         128,         -128};

std::string Number(int64_t value) {
  // The compiler reads decimal literals as unsigned magnitudes; the most
  // negative value is written in hex.
  if (value == INT_MIN) return "0x80000000";
  return std::to_string(value);
}

// Registers: the game's own, the system's and the table's ends.
constexpr int kRegisters[] = {0, 1, 4, 10, 11, 23, 50, 51, 52, 60, 70, 71, 150, 2100, 2101, 4998, 4999};

const char* const kLabels[] = {"m0", "m1", "m2", "m3", "t0", "t1", "t2", "end", "start", "nolabel", ""};

// Texts: short Shift-JIS, resource names the sample has and has not,
// backslash sequences, format directives and paths that try to leave.
const char* const kTexts[] = {
    "\x82\xa0\x82\xa2\x82\xa4",  // あいう
    "\x8a\xbf\x8e\x9a",          // 漢字
    "cur",
    "SEok",
    "SEcmove",
    "face01",
    "title",
    "room",
    "menu",
    "bgm01",
    "01_00001",
    "ch_pos",
    "th0",
    "_system",
    "nosuch",
    "\\n\\p\\e",
    "\\",
    "%d%s%x%n",
    "../../etc/passwd",
    "/tmp",
    ("IPA\x83S\x83V\x83"
     "b\x83N"),  // IPAゴシック
    "\x82",      // a lone lead byte
    "",
};

class Generator {
 public:
  Generator(Reader& in, bool scenes) : in_(in), scenesOn_(scenes) {}

  std::string Operand() {
    switch (in_.Byte() % 12) {
      case 0:
      case 1:
      case 2: return std::to_string(in_.Byte() % 16);
      case 3:
      case 4: return Number(kEdges[in_.Byte() % std::size(kEdges)]);
      case 5: return "@" + std::to_string(kRegisters[in_.Byte() % std::size(kRegisters)]);
      case 6: return "@@" + std::to_string(in_.Byte() % 66);
      case 7: return Quoted(kLabels[in_.Byte() % std::size(kLabels)]);
      case 8: return Text();
      case 9: return depth_ < 4 ? Nested() : "1";
      case 10: return std::to_string(static_cast<int32_t>(in_.Word() | (in_.Word() << 16)));
      default: return "0x" + Hex(in_.Word() | (in_.Word() << 16));
    }
  }

  // One line (or a few) of a script body.
  void Statement(std::string* out) {
    const uint8_t kind = in_.Byte();
    switch (kind % 16) {
      case 0:
      case 1: DictionaryLine(out); return;
      case 2:
        Line(out, "@" + std::to_string(kRegisters[in_.Byte() % std::size(kRegisters)]) + " = " + Operand());
        return;
      case 3: Line(out, MessageBlock()); return;
      case 4: Label(out, "m" + std::to_string(in_.Byte() % 4)); return;
      case 5: *out += "Wait " + std::to_string(in_.Byte() % 4) + "\n"; return;
      // The object and thread commands, on the running thread's own object
      // half the time, and the surface commands.
      case 6:
      case 7: Command(out, kFirstObjectRow + in_.Byte() % kObjectRows, true); return;
      case 8: Command(out, kFirstSurfaceRow + in_.Byte() % kSurfaceRows); return;
      case 9:
        if (scenesOn_ && ownObject_ < 0) {
          SceneOf(out, in_.Byte());
          return;
        }
        [[fallthrough]];
      default: Command(out, kFirstStatementRow + in_.Word() % kStatementRows); return;
    }
  }

  // The scenes' own threads, ended by the script's end, and what the
  // other script holds for them.
  const std::string& SceneThreads() const { return sceneThreads_; }
  const std::string& OtherScript() const { return other_; }
  uint32_t Scenes() const { return scenes_; }
  const std::vector<std::pair<Scene, int>>& ScenePages() const { return scenePages_; }

  // The object whose thread the following statements run on, or -1.
  void SetOwnObject(int object) { ownObject_ = object; }

  void CloseBlocks(std::string* out) {
    while (!blocks_.empty()) {
      *out += blocks_.back() == 'I' ? "EndIf\n" : "EndSwitch\n";
      blocks_.pop_back();
    }
  }

 private:
  static std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }
  static std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
  }

  std::string Text() {
    const uint8_t pick = in_.Byte();
    if (pick < 8) return Quoted(std::string(pick < 4 ? 300 : 5000, pick & 1 ? 'A' : '\x82'));
    return Quoted(kTexts[pick % std::size(kTexts)]);
  }

  std::string Nested() {
    ++depth_;
    std::string text = Expression();
    --depth_;
    return text;
  }

  // An expression function of any row with its operands, or an operator
  // of any row between two operands.
  std::string Expression() {
    const uint8_t pick = in_.Byte();
    if (pick % 2 == 0) {
      const CommandRecord& record = CommandRow(kFirstFunctionRow + in_.Byte() % kFunctionRows);
      std::string text = record.name;
      if (text.back() != '(') return text;
      for (int k = 0; k < record.s.minOperands; ++k) text += (k == 0 ? "" : ", ") + Operand();
      return text + ")";
    }
    const std::string a = Operand();
    if (pick % 8 == 1) return std::string(CommandRow(kFirstUnaryRow + in_.Byte() % 4).name) + "(" + a + ")";
    return "(" + a + " " + CommandRow(kFirstBinaryRow + in_.Byte() % kBinaryRows).name + " " + Operand() + ")";
  }

  // A message block for a small text object: plain text and control
  // sequences of every row with their own operand counts.
  std::string MessageBlock() {
    std::string text = "{" + std::to_string(in_.Byte() % 40) + " ";
    const int parts = 1 + in_.Byte() % 6;
    for (int i = 0; i < parts; ++i) {
      const uint8_t pick = in_.Byte();
      if (pick % 4 == 0) {
        text += "\x82\xa0\x82\xa2\x82\xa4\x81\x42";  // あいう。
        continue;
      }
      const int row = kFirstSequenceRow + in_.Byte() % kSequenceRows;
      const CommandRecord& record = CommandRow(row);
      const std::string_view name = record.name;
      text += name;
      const int count = OperandCount(record.s);
      const bool parenthesised = name.back() == '(';
      for (int k = 0; k < count; ++k) {
        if (k > 0) text += parenthesised ? ", " : " ";
        if (!parenthesised && k == 0) text += " ";
        text += Operand();
      }
      if (parenthesised)
        text += ")";
      else if (count > 0)
        text += ";";
    }
    return text + "}";
  }

  int OperandCount(const CommandSettings& s) {
    const int most = s.maxOperands == kOpenList ? s.minOperands + kMaxExtraOperands
                                                : std::min<int>(s.maxOperands, s.minOperands + kMaxExtraOperands);
    return s.minOperands + in_.Byte() % (most - s.minOperands + 1);
  }

  // A label, then a wait: any jump back to it yields each time round, so a
  // loop of the script never holds the tick for ever.
  // A name is defined once in a script; the dictionary's own labels too.
  void Label(std::string* out, const std::string& name) {
    if (name.empty() || !labels_.insert(name).second) return;
    *out += ":" + name + "\nWait 1\n";
  }

  // A line that compiles on its own; one that does not is left out. A
  // thread starts no page: a page snapshot takes the running script as the
  // main script's, so a restore would send the main script into the
  // thread's code.
  void Line(std::string* out, const std::string& line) {
    if (ownObject_ >= 0 && line.rfind("IPageStart", 0) == 0) return;
    if (!CompileScript(line + "\n").ok()) return;
    *out += line + "\n";
  }

  void DictionaryLine(std::string* out) {
    const uint16_t index = in_.Word();
    if (g_dictionary.empty()) return;
    const std::string& line = g_dictionary[index % g_dictionary.size()];
    if (line[0] == ':') {
      Label(out, line.substr(1));
      return;
    }
    const std::string_view first = std::string_view(line).substr(0, line.find_first_of(" \t"));
    if (Block(out, first, line)) return;
    Line(out, first == "Menu" ? PolledMenu(line) : line);
  }

  // The sample's Menu waits for the player's choice, which a game played
  // with no one at the keys never makes: it polls instead (flag 0x8000).
  static std::string PolledMenu(const std::string& line) {
    size_t at = line.find(',');
    if (at == std::string::npos) return line;
    at = line.find(',', at + 1);
    if (at == std::string::npos) return line;
    const size_t end = std::min(line.find(',', at + 1), line.size());
    const size_t from = line.find_first_not_of(' ', at + 1);
    return line.substr(0, from) + "(" + line.substr(from, end - from) + " | 0x8000)" + line.substr(end);
  }

  // The block commands, kept in pairs; true when `name` is one.
  bool Block(std::string* out, std::string_view name, const std::string& line) {
    const char top = blocks_.empty() ? 0 : blocks_.back();
    if (name == "If2" || name == "Switch") {
      if (blocks_.size() >= 8) return true;
      blocks_.push_back(name == "If2" ? 'I' : 'S');
      *out += line + "\n";
      return true;
    }
    if (name == "Else") {
      if (top == 'I') *out += "Else\n";
      return true;
    }
    if (name == "Case") {
      if (top == 'S') *out += line + "\n";
      return true;
    }
    if (name == "EndIf" || name == "EndSwitch") {
      if (top == (name == "EndIf" ? 'I' : 'S')) {
        *out += std::string(name) + "\n";
        blocks_.pop_back();
      }
      return true;
    }
    if (name == "Continue" || name == "Break") {
      // Continue goes back to the block's test: wait first, as after a label.
      if (top != 0) *out += (name == "Continue" ? "Wait 1\nContinue\n" : "Break\n");
      return true;
    }
    return false;
  }

  void Command(std::string* out, int row, bool onObject = false) {
    const CommandRecord& record = CommandRow(row);
    const std::string name = record.name;
    const int count = OperandCount(record.s);
    std::string line = name;
    for (int k = 0; k < count; ++k) {
      const bool own = k == 0 && onObject && ownObject_ >= 0 && in_.Byte() % 2 == 0;
      line += (k == 0 ? " " : ", ") + (own ? Number(ownObject_) : Operand());
    }
    if (Block(out, name, line)) return;
    Line(out, line);
  }

  // A page of its own that drives one of the engine's state machines and
  // goes on by itself, whatever the statements around it did: waits are
  // bounded, what a wait counted is cleared, names are the sample's.
  void SceneOf(std::string* out, uint8_t pick) {
    if (!blocks_.empty()) return;  // a page starts outside any block
    const auto scene = static_cast<Scene>(pick % static_cast<int>(Scene::kCount));
    const std::string n = std::to_string(sceneCount_++);
    const std::string label = "sc" + n;
    labels_.insert(label);
    labels_.insert(label + "b");
    labels_.insert(label + "t60");
    labels_.insert(label + "t61");
    scenes_ |= 1u << static_cast<int>(scene);
    scenePages_.emplace_back(scene, 10 + sceneCount_);
    *out += "IPageStart " + std::to_string(10 + sceneCount_) + ", 0\n";
    const std::string surface = std::to_string(40 + sceneCount_ % 8);
    switch (scene) {
      case Scene::kQueuedPictures: {
        // A grant made ahead of the queue half the time, else one after.
        const bool ahead = pick / static_cast<int>(Scene::kCount) % 2 == 1;
        if (ahead) *out += "SAsyncCtrl 1, 2\n";
        *out += "LoadPic " + surface + ", \"room\", 0x10000\nLoadPic 48, \"chara\", 0x10000\n";
        if (!ahead) *out += "SAsyncCtrl 1, -1\n";
        *out += "@301 = 0\n:" + label + "\nSAsyncCtrl 2, 300, 48\nIf @300, \"" + label +
                "b\"\nWait 1\n@301 = @301 + 1\nIf @301 < 600, \"" + label + "\"\n:" + label + "b\n@300 = 0\n@301 = 0\n";
        break;
      }
      case Scene::kMusic: *out += "MPlay 5, \"bgm01\", 44100, -1, 60, 60\n"; break;
      case Scene::kLoopingSound:
        *out +=
            "RegSetStr 40, 5, \"SEok\"\n@45 = 6\n@46 = 0\n@47 = -1\n@48 = 100\n@49 = 100\n"
            "PcmPlay 6, \"SEok\", 0, -1, 100, 100\n";
        break;
      case Scene::kVoice: *out += "PcmPlay 8, \"01_00001\", -1, -1, 100, 100\n"; break;
      case Scene::kMenu:
        // Polled for some ticks with no one to choose, then left.
        *out +=
            "SMake 21, 60, 40, 0\nSFillR 21, 0, 0, 60, 20, 0xFF203060\nSFillR 21, 0, 20, 60, 20, 0xFF602030\n"
            "CMake 40, 21, 0, 0, 60, 20, 250, 200, 0, 50\nCMake 41, 21, 0, 20, 60, 20, 250, 230, 0, 50\n"
            "MenuInit\nSetMenu 0, 40, 1\nSetMenu 1, 41, 1\n@302 = 0\n:" +
            label + "\nMenu 2, 303, 0x8003, 21\nIf @303 >= 0, \"" + label +
            "b\"\nWait 1\n@302 = @302 + 1\nIf @302 < 20, \"" + label + "\"\n:" + label + "b\n@302 = 0\n";
        break;
      case Scene::kPopupMenu:
        // The sample's quit menu, opened and closed by requests queued at
        // once: while it is open the script waits for the player.
        *out +=
            "LoadPic 12, \"menu\"\nLoadPic 13, \"menuitem\"\n"
            "ExCmdCtrl -1, 1, 1, 0, 0x86500000, 2, 0, 0, 0x100, 0, 0x1FF, 0, 0x100\n"
            "ExCmdCtrl -1, 1, 1, 1, 12, -1, 810, 0, 0, 200, 120, 0, 0, 300, 240, 0, 900\n"
            "ExCmdCtrl -1, 1, 1, 2, 13, -1, 811, 0, 80, 160, 40, -20, -20, 0, 0, 0, 901\n"
            "ExCmdCtrl -1, 1, 1, 3, 13, -1, 0, 160, 80, 160, 40, -20, -20\n"
            "ExCmdCtrl -1, 1, 1, 4, 13, -1, 812, 0, 120, 160, 40, -20, -70, 0, 0, 0, 902\n"
            "ExCmdCtrl -1, 1, 1, 5, 13, -1, 0, 160, 120, 160, 40, -20, -70\n"
            "ExCmdCtrl -1, 19, -1, 16, 0x101\nExCmdCtrl -1, 19, -1, 16, 0x100\nWait 3\n";
        break;
      case Scene::kControlWindow:
        *out += "MenuCtrl -1, 3, 0, 1, 0x1000003, 620, 0, 0, 0, 0\nMenuCtrl -1, 3, 16, 10, " + std::to_string(pick) +
                ", 0\nMenuCtrl 304, 3, 16, 10, 1, 16\n";
        break;
      case Scene::kTextField:
        *out +=
            "SMake 15, 480, 48, 0\nCMake 32, 15, 0, 0, 480, 48, 160, 346, 0, 36\n"
            "IMMCtrl -1, 128, 0, 32, 16, 20, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0\nIMMCtrl -1, 144, 0, \"ab\"\n"
            "IMMCtrl -1, 129, 0, 7, 1, -1, -1, 0, -1\nIMMCtrl -1, 145, 0\nWait 1\nIMMCtrl 305, 146, 0x10, 306, 307\n"
            "IMMCtrl -1, 147\n";
        break;
      case Scene::kBacklogReplay:
        // A page of text with its end, then replayed into a window of its own.
        backlog_ = true;
        *out +=
            "SMake 14, 64, 32, 0\nCMake 853, 14, 0, 0, 64, 32, 0, 0, 0, 60\nTSet 853, 18, 0, 0, 0, 1, 0, 0\n"
            "{853 \\e\x82\xa0}\nIPageEnd 853, 0\nIHistCntGet 308\n{853 \\e}\nIMsgDisp " +
            std::to_string(10 + sceneCount_) + ", 853\n";
        break;
      case Scene::kThreads: {
        // One thread on an object on the snapshot list, one on an object on none.
        for (const char* object : {"60", "61"}) {
          *out += "CMake " + std::string(object) + ", 0, 0, 0, 8, 8, 0, 0, 0, 0\n";
          if (object[1] == '0') *out += "IChrSet 60\n";
          *out += "CAnime " + std::string(object) + ", \"" + label + "t" + object + "\"\n";
          // A tick at a time, counting nothing: what they show at a page
          // start does not hang on the tick the page came at.
          sceneThreads_ += ":" + label + "t" + object + "\nWait 1\nJump \"" + label + "t" + object + "\"\n";
        }
        break;
      }
      case Scene::kSaveAndLoad:
        // Loaded once: a register no snapshot holds says it was. First a
        // few ticks, so that a load asked beside the page start is done
        // before the page asks its own.
        *out += "Wait 3\nISave 3\nIf @" + std::to_string(2200 + sceneCount_ % 50) + ", \"" + label + "\"\n@" +
                std::to_string(2200 + sceneCount_ % 50) + " = 1\nILoad 3\nWait 1\n:" + label + "\n";
        break;
      case Scene::kExtJump:
        *out += "ExtJump \"ex0\", \"" + label + "\"\n:" + label + "b\n";
        other_ += ":" + label + "\n@321 = @321 + 1\nExtJump \"_system\", \"" + label + "b\"\n";
        break;
      case Scene::kExtCall:
        *out += "ExtCall \"ex0\", \"" + label + "\"\n";
        other_ += ":" + label + "\n@320 = @320 + 1\nReturn\n";
        break;
      case Scene::kMotion: {
        // Object 62, listed, eased (or moved in depth) by a program of two
        // steps over 14 ticks; a page starts 4 ticks in, mid-step, and the
        // step ends on that page: what a restore's own pass of the runner
        // puts one tick on is over by the next page.
        Once("IChrSet 62\n");
        const int kind = pick / static_cast<int>(Scene::kCount) % 4;
        *out +=
            "CMake 62, 0, 0, 0, 16, 16, 100, 100, 100, 3\nAutoDBCtrl -1, 256, 3, 16, 62\n"
            "AutoDBCtrl -1, 512, 4, 0x2010, 0, 100, 40, 30, 120, 5\n"
            "AutoDBCtrl -1, 512, 5, 0x2011, 0, " +
            std::to_string(kind == 0   ? 0
                           : kind == 1 ? 1
                                       : 16) +
            ", 1, 1, 20, 0\nAutoDBCtrl -1, 512, 6, 0x1010, 0, 100, 0, 60, 20, 150, 7\n";
        *out += kind == 3 ? "AutoDBCtrl 330, 768, 14, 3, 6, -1, -1, -1, -1, -1, -1, -1\n"
                          : "AutoDBCtrl 330, 768, 14, 3, 4, 5, -1, -1, -1, -1, -1, -1\n";
        *out += "Wait 4\nIPageStart " + std::to_string(200 + sceneCount_) + ", 0\nWait 14\n";
        break;
      }
      case Scene::kSchedule: {
        // The tables, the lists and the animation level at the start (no
        // snapshot holds them); on the page the rows are filled, the map
        // built and ticked, and a page starts mid-fade (or mid-state).
        Once(
            "EvtCtrl 0\nEvtCtrl 1, 0, \"none\"\nEvtCtrl 1, 1, \"a\"\nEvtCtrl 2, 1, 0, 0, 3, 1, 2, -2, 1\n"
            "EvtCtrl 1, 2, \"b\"\nEvtCtrl 2, 2, 0, 2, 2, 3, 4, -2, 1\n"
            "EvtCtrl 3, 1, \"p1\", 180, 230, 10, 180, 130, 0, 40, 1, 0, -1, 0, -1\n"
            "EvtCtrl 3, 2, \"p2\", 600, 210, 10, 600, 110, 0, 40, 2, 0, -1, 0, -1\n"
            "EvtCtrl 4, \"none\", 0\nEvtCtrl 4, \"e1\", 11, 341, 2, 1, 1, 1, -1, 3, 0, 100, 10, 1, 1, 1\n"
            "EvtCtrl 4, \"e2\", 12, 341, 2, 5, 2, 2, -1, 2, 0, 100, 10, 1, 1, 1\n"
            "@342 = 1\nIGblValSet 25, 342, 1\n"
            "IFileSet 41, \"daymap\"\nIFileSet 42, \"daymask\"\nIFileSet 43, \"dayicon\"\nIFileSet 44, \"dayiconm\"\n"
            "IFileSet 45, \"mppos001\"\nIFileSet 46, \"mppos002\"\nIFileSet 47, \"mppos999\"\n"
            "ISurfSet 500\nISurfSet 501\nISurfSet 502\nISurfSet 503\nISurfSet 510\nISurfSet 511\n"
            "IChrSet 502\nIChrSet 503\nIChrSet 515\nIChrSet 516\nIChrSet 520\nIChrSet 521\n");
        const char* const states[] = {"0x1000000", "0x3000000", "0x4000000", "0x1010000"};
        *out +=
            "EvtCtrl 16, -1\nEvtCtrl 24, 2, 1\nEvtCtrl 24, 2, 2\nEvtCtrl 28, 0, 0, 2\n"
            "LoadPic 502, \"daymap\"\nLoadPic 503, \"daymask\"\nLoadPic 500, \"dayicon\"\n"
            "LoadPic 501, \"dayiconm\"\nEvtCtrl 240\n@332 = " +
            std::string(states[pick / static_cast<int>(Scene::kCount) % 4]) + "\n@333 = 0\n@334 = 256\n:" + label +
            "\nEvtCtrl 241, 332, 0, 0, 0, -1\nEvtCtrl 242, 334, 335, 336, 337, 338, 339\nWait 1\n@333 = @333 + 1\n"
            "If @333 == 6, \"" +
            label + "b\"\nIf @333 < 12, \"" + label + "\"\nJump \"" + label + "e\"\n:" + label + "b\nIPageStart " +
            std::to_string(200 + sceneCount_) + ", 0\nJump \"" + label + "\"\n:" + label + "e\n@333 = 0\n";
        labels_.insert(label + "e");
        break;
      }
      case Scene::kChips: {
        // An emitter over objects 710 to 729, spawning every other step
        // from the start; what a restore made of an empty emitter block is
        // deleted first, so that the game's emitter has the same id either
        // way. A page starts with its chips alive; they go at the scene's
        // end, before the random sources they draw on could take them
        // apart in plays whose ticks differ (a picture queued comes when
        // the disk gives it).
        const int kind = pick / static_cast<int>(Scene::kCount) % 3;
        *out += "ChipDel 0\nChipAlloc 340, " + std::to_string(kind) +
                ", 710, 1, 730, 0, 65536\nChipPrm @340, 6, 0, 0\nChipPrm @340, 3, 2, 0\nWait 6\nIPageStart " +
                std::to_string(200 + sceneCount_) + ", 0\nWait 4\nChipDel 0\n";
        break;
      }
      case Scene::kPictureAdd: {
        // Listed surfaces, a picture composited on a picture, or through a
        // mask picture, shown by a listed object.
        // Registered, as a game registers what its restores load again.
        Once(
            "ISurfSet 56\nISurfSet 57\nIChrSet 63\nIFileSet 48, \"room\"\nIFileSet 49, \"chara\"\n"
            "IFileSet 50, \"ch01001\"\n");
        *out += "LoadPic 56, \"room\"\nLoadPic 57, \"chara\"\n";
        *out += pick / static_cast<int>(Scene::kCount) % 2 == 0 ? "LoadPicAdd 56, 2, 3, \"chara\", 0xFF00FF00\n"
                                                                : "LoadPicAddA 56, 57, 1, 1, \"ch01001\", \"room\"\n";
        *out += "CMake 63, 56, 0, 0, 8, 8, 300, 300, 0, 0\nCShow 63, 1\n";
        break;
      }
      case Scene::kPageKind:
        // A page started under a page kind, which its page word carries,
        // and the pages after it too. The kind is set before the page
        // starts and nothing is drawn after: a restore there frees the text
        // object and its surface (on no list), which the play before keeps
        // as they were.
        *out +=
            "SMake 16, 64, 32, 0\nCMake 854, 16, 0, 0, 64, 32, 0, 40, 0, 61\nTSet 854, 19, 0, 0, 0, 1, 0, 0\n"
            "{854 \\PageKind(" +
            std::to_string(1 + pick / static_cast<int>(Scene::kCount) % 15) + ")}\nIPageStart " +
            std::to_string(200 + sceneCount_) + ", 0\nWait 2\n";
        break;
      case Scene::kVoiceText:
        // Character 1's voice on voice channel 0 (PCM channel 9), switched
        // on by a global flag, all set at the start.
        Once(
            "SEKWaitSet 0, 0, 9, -1, -1, -1\nVoiceChrSet 1, 351, 0, -1, -1, -1, -1, \"\", "
            "\"\", \"\", \"\", \"\", "
            "\"\", \"\", \"\"\nIGblFlgSet 351, 1\n");
        *out +=
            "SMake 17, 64, 32, 0\nCMake 855, 17, 0, 0, 64, 32, 0, 80, 0, 62\nTSet 855, 20, 0, 0, 0, 1, 0, 0\n"
            "{855 \\Voice(0, 1, " +
            std::to_string(1 + pick / static_cast<int>(Scene::kCount) % 2) + ", 100)\x82\xa0}\nWait 3\n";
        break;
      case Scene::kCount: break;
    }
    *out += "Wait 2\n";
  }

 public:
  bool Backlog() const { return backlog_; }

 private:
  Reader& in_;
  std::vector<char> blocks_;
  std::set<std::string> labels_ = {"start", "end", "body", "t0", "t1", "t2", "t0b", "t1b", "t2b", "t0e", "t1e", "t2e"};
  int ownObject_ = -1;
  int depth_ = 0;
  bool scenesOn_ = false;
  int sceneCount_ = 0;
  uint32_t scenes_ = 0;
  bool backlog_ = false;
  std::string sceneThreads_;
  std::string other_;
  std::string startUp_;
  std::set<std::string> once_;
  std::vector<std::pair<Scene, int>> scenePages_;

  // Start-up lines a scene needs, once however often the scene comes.
  void Once(const std::string& lines) {
    if (once_.insert(lines).second) startUp_ += lines;
  }

 public:
  const std::string& StartUp() const { return startUp_; }
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The lines of a source that say something: no blanks, no comments.
void AddLines(const std::string& source) {
  size_t at = 0;
  while (at < source.size()) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line.erase(0, start);
    if (line.rfind("//", 0) == 0) continue;
    g_dictionary.push_back(line);
  }
}

// A line that draws on a surface or shows an object made by the lines
// before it.
bool BuildsOnWhatCameBefore(const std::string& line) {
  static const char* const kBuilders[] = {"SFillR", "SCopy",  "SCopyR", "SCopyRL",  "SPrintf", "CellTSet", "CellI",
                                          "SSize",  "SMode",  "CMake",  "CCKey",    "CShow",   "CExtDraw", "CExtPrm",
                                          "TSet",   "CPos",   "CPosM",  "CAlpha",   "CTone",   "CSrc",     "COvl",
                                          "CClip",  "CGroup", "CCell",  "CDrawMode"};
  if (line.empty() || line[0] == '{') return true;
  const std::string_view command = std::string_view(line).substr(0, line.find_first_of(" \t"));
  return std::any_of(std::begin(kBuilders), std::end(kBuilders), [&](const char* b) { return command == b; });
}

}  // namespace

void LoadStatementDictionary(const std::string& sourceDir) {
  g_dictionary.clear();
  const std::filesystem::path root = sourceDir;
  std::vector<std::filesystem::path> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(root / "sample" / "Script"))
    scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  for (const auto& path : scripts) AddLines(ReadFile(path));
  // The guide's whole small game: the code block that starts with ":start".
  const std::string guide = ReadFile(root / "docs" / "scripting.md");
  const size_t begin = guide.find("```\n:start\n");
  if (begin != std::string::npos) {
    const size_t end = guide.find("```", begin + 4);
    AddLines(platform::Utf8ToCp932(guide.substr(begin + 4, end - begin - 4)));
  }
}

const std::vector<std::string>& StatementDictionary() { return g_dictionary; }

ScriptRunProgram BuildScriptRunProgram(const uint8_t* data, size_t size) {
  Reader in(data, size);
  ScriptRunProgram program;
  // Bit 7 of the first byte: the program's second form, whose statements
  // are called and may hold scenes (inputs kept from before it have it
  // clear, and stand for the programs they always did).
  const uint8_t head = in.Byte();
  const bool called = (head & kCalledForm) != 0;
  const int threads = (head & ~kCalledForm) % (kMaxThreads + 1);
  program.ticks = 100 + in.Byte();
  program.messageBoxAnswer = in.Byte();
  const int mainCount = in.Byte() % (kMaxMainStatements + 1);
  struct Thread {
    int count;
    int object;
    uint8_t mode;
  };
  std::vector<Thread> heads;
  for (int i = 0; i < threads; ++i) {
    Thread t;
    t.count = in.Byte() % (kMaxThreadStatements + 1);
    const uint8_t object = in.Byte();
    // Mostly the small objects the statements use, now and then any.
    t.object = object < 240 ? object % 8 : static_cast<int>(kEdges[object % std::size(kEdges)]);
    t.mode = in.Byte();
    heads.push_back(t);
  }

  Generator gen(in, called);
  std::string& main = program.mainScript;
  // Each script's first label waits too: a Connect to the script, or a
  // jump to the label, before any other wait would never yield.
  main = ":start\nWait 1\n";
  for (int i = 0; i < threads; ++i) {
    const std::string label = "\"t" + std::to_string(i) + "\"";
    // A thread needs its object; now and then it is not there.
    if (!(heads[i].mode & 4))
      main += "CMake " + Number(heads[i].object) + ", " + std::to_string(i) + ", 0, 0, 32, 32, 0, 0, 0, 0\n";
    // On the snapshot list: a restore frees a thread's object on no list,
    // and the thread with it, while the play before goes on running it.
    if (heads[i].object >= 0 && heads[i].object < 1500) main += "IChrSet " + Number(heads[i].object) + "\n";
    if (heads[i].mode & 1)
      main += "CExtAnime " + Number(heads[i].object) + ", \"th" + std::to_string(i) + "\", " + label + "\n";
    else
      main += "CAnime " + Number(heads[i].object) + ", " + label + "\n";
  }
  // In the second form the statements are called: a Return among them (the
  // sample's lines hold some) ends them early instead of the game, at "Call
  // stack under.".
  const size_t startUpEnd = main.size();
  if (called) main += "Call \"body\"\nJump \"end\"\n:body\nWait 1\n";
  for (int i = 0; i < mainCount; ++i) gen.Statement(&main);
  gen.CloseBlocks(&main);
  // A replay finds its page only in a script registered by its source
  // name, at the start.
  if (gen.Backlog()) main.insert(startUpEnd, "IFileSet 0, \"_system.qbs\"\nIPageInit\n");
  main.insert(startUpEnd, gen.StartUp());
  if (called) main += "Return\n";
  main += ":end\nWait 1\nJump \"end\"\n" + gen.SceneThreads();

  for (int i = 0; i < threads; ++i) {
    const std::string name = "t" + std::to_string(i);
    std::string body = ":" + name + "\nWait 1\n";
    // Most threads go round; some run off their end.
    const std::string round = heads[i].mode & 2 ? "" : "Wait 1\nJump \"" + name + "\"\n";
    // Called in the second form, as the main script's statements are.
    if (called)
      body += "Call \"" + name + "b\"\n" + (round.empty() ? "Jump \"" + name + "e\"\n" : round) + ":" + name + "b\n";
    gen.SetOwnObject(heads[i].object);
    for (int k = 0; k < heads[i].count; ++k) gen.Statement(&body);
    gen.CloseBlocks(&body);
    body += called ? "Return\n:" + name + "e\n" : round;
    main += body;
    program.threadFiles.push_back(body);
  }
  program.otherScript = gen.OtherScript();
  program.startUp = gen.StartUp();
  program.scenePages = gen.ScenePages();
  program.scenes = gen.Scenes();

  // The player: one record of four bytes per action.
  int tick = 0;
  while (!in.Empty()) {
    PlayerEvent event;
    tick += in.Byte() % 32;
    event.tick = tick;
    event.action = static_cast<PlayerAction>(in.Byte() % static_cast<int>(PlayerAction::kCount));
    event.a = in.Byte();
    event.b = in.Byte();
    program.events.push_back(event);
  }
  return program;
}

const char* SceneName(Scene scene) {
  switch (scene) {
    case Scene::kQueuedPictures: return "queued pictures";
    case Scene::kMusic: return "music";
    case Scene::kLoopingSound: return "looping sound";
    case Scene::kVoice: return "voice";
    case Scene::kMenu: return "Menu";
    case Scene::kPopupMenu: return "popup menu";
    case Scene::kControlWindow: return "control window";
    case Scene::kTextField: return "text field";
    case Scene::kBacklogReplay: return "backlog replay";
    case Scene::kThreads: return "threads on and off the list";
    case Scene::kSaveAndLoad: return "save and load";
    case Scene::kExtJump: return "ExtJump";
    case Scene::kExtCall: return "ExtCall";
    case Scene::kMotion: return "motion program";
    case Scene::kSchedule: return "schedule and map";
    case Scene::kChips: return "chips";
    case Scene::kPictureAdd: return "LoadPicAdd";
    case Scene::kPageKind: return "page kind";
    case Scene::kVoiceText: return "voice text";
    case Scene::kCount: break;
  }
  return "?";
}

std::vector<uint8_t> DictionarySeed(size_t first, size_t count, int threads, const std::vector<Scene>& scenes) {
  // Header: threads, ticks, message box answer, main count; per thread its
  // count, object and mode.
  const size_t perThread = threads > 0 ? std::min<size_t>(kMaxThreadStatements, count / 4) : 0;
  const size_t mainCount = std::min<size_t>(kMaxMainStatements, count - perThread * threads);
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(threads | kCalledForm), 120, 0, static_cast<uint8_t>(mainCount)};
  for (int i = 0; i < threads; ++i) {
    bytes.push_back(static_cast<uint8_t>(perThread));
    bytes.push_back(static_cast<uint8_t>(1 + i));
    // Run once (bit 1): the sample's lines were not written to go round.
    bytes.push_back(static_cast<uint8_t>(i | 2));
  }
  // The scenes among the main script's lines, the last after them.
  const size_t total = mainCount + perThread * threads;
  const size_t every = scenes.empty() ? 0 : std::max<size_t>(1, mainCount / scenes.size());
  size_t scene = 0;
  size_t due = every == 0 ? total : every - 1;
  for (size_t i = 0; i < total; ++i) {
    // A scene's page start never comes between a surface or object made
    // and the lines that build on it: a restore there would free what they
    // build on (a surface or object on no list), and the play before goes
    // on drawing it.
    const size_t at = first + i;
    const bool builds = !g_dictionary.empty() && BuildsOnWhatCameBefore(g_dictionary[at % g_dictionary.size()]);
    // A scene; its variant (every other queue of pictures granted ahead,
    // the kinds of motion and map state) from its place and the game's.
    auto putScene = [&]() {
      bytes.push_back(9);
      const int variant = static_cast<int>((first / 37 + scene) % 4);
      bytes.push_back(
          static_cast<uint8_t>(static_cast<int>(scenes[scene]) + static_cast<int>(Scene::kCount) * variant));
      ++scene;
    };
    if (scene < scenes.size() && i < mainCount && i >= due && !builds && mainCount + scene < kMaxMainStatements) {
      due = i + every;
      putScene();
    }
    const size_t index = at;
    bytes.push_back(0);  // a dictionary line
    bytes.push_back(static_cast<uint8_t>(index & 0xFF));
    bytes.push_back(static_cast<uint8_t>(index >> 8));
    // The scenes not placed among the lines come after the last of them.
    while (i + 1 == mainCount && scene < scenes.size() && mainCount + scene < kMaxMainStatements) putScene();
  }
  bytes[3] = static_cast<uint8_t>(mainCount + scene);
  // A click, a key, some text, a save and a load, spread over the run.
  const uint8_t player[][4] = {{70, 0, 100, 100}, {20, 3, 13, 0}, {3, 4, 13, 0},    {10, 5, 1, 0},
                               {20, 7, 1, 0},     {10, 8, 1, 0},  {20, 0, 200, 150}};
  for (const auto& record : player) bytes.insert(bytes.end(), std::begin(record), std::end(record));
  return bytes;
}

}  // namespace emaki::fuzz
