#include "seams/state_digest.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "effects/effect_slots.h"
#include "input/buttons.h"
#include "platform/log.h"
#include "render/effect_param_slots.h"
#include "scene/chips.h"
#include "scene/clip_table.h"
#include "scene/cursor_layer.h"
#include "scene/frame_words.h"
#include "script/flow_commands.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/object_table.h"
#include "script/random.h"
#include "script/register_file.h"
#include "script/script_threads.h"
#include "seams/digest_lines.h"
#include "seams/frame_clock.h"
#include "seams/play_position.h"
#include "seams/snapshot_digest.h"
#include "seams/surface_hash.h"
#include "services/config_commands.h"
#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/history.h"
#include "services/music_channel.h"
#include "services/page_cycle.h"
#include "services/page_snapshot.h"
#include "services/pcm_channels.h"
#include "services/sound_config.h"
#include "services/system_voice.h"
#include "sim/event_scheduler.h"
#include "sim/plan_calendar.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "ui/control_windows.h"
#include "ui/popup_menus.h"
#include "ui/selection_menus.h"
#include "ui/text_input_fields.h"
#include "ui/window_buttons.h"

// What the digest leaves out, because it follows the wall clock and not the
// game's ticks, so that two plays of one game would differ by themselves:
// - whether a sound, voice or music plays, and its play position: the mixer
//   runs on the audio driver's own clock (the channel records, names,
//   format levels and parameters are kept);
// - movie positions and frames, for the same reason;
// - the tick of a record is written but is not part of the state: a load in
//   a new process, or a page run again from the ring, comes to the same page
//   after another count of ticks;
// - the pixels of surface 999, the cursor's save buffer: it holds what lay
//   under the cursor at the last frame drawn, and frames are drawn as the
//   wall clock allows;
// - the pixels of surface 1000, the primary image: it holds the last frame
//   presented with the pointer over it, whose animation follows the wall
//   clock (the drawing pages 1001 and 1002 are written);
// - each object's changed mark: every frame drawn clears it, and a burst
//   of ticks draws one frame;
// - the instruction word of the object whose script runs (at a page start,
//   object 1500): it holds where that script last yielded;
// - the backlog's display cursor and the frame counters of the shell, which
//   follow frames, not ticks.
// The background loader finishes its pictures on its own thread: a record
// waits until it has nothing it may do, so that the queue, grant and
// outcomes it writes do not depend on how fast the disk was (asking a
// slot's outcome takes its finished picture in, as any command reading the
// slot does).

namespace emaki {

namespace {

constexpr int kCursorSaveSlot = 999;
constexpr int kObjectScriptNameWord = 39;
constexpr int kPictureSlots = 1000;

void WriteRegisters() {
  for (int n = 0; n < kRegisterCount; ++n) {
    const int32_t v = GetRegister(n);
    if (v != 0) Line("reg." + std::to_string(n), std::to_string(v));
  }
}

void WriteGlobals() {
  // The full-screen start flag on its own: the close sets it after a play
  // that ended in full screen.
  Line("gflag.fullscreen", std::to_string(TestGlobalFlag(kFlagStartFullScreen)));
  const auto flags = GlobalFlagWords();
  for (size_t w = 0; w < flags.size(); ++w) {
    uint32_t word = flags[w];
    if (w == kFlagStartFullScreen / 32) word &= ~(1u << (kFlagStartFullScreen % 32));
    if (word != 0) Line("gflags." + std::to_string(w), Hex(word));
  }
  const auto values = GlobalValues();
  for (size_t n = 0; n < values.size(); ++n) {
    if (values[n] != 0) Line("gvalue." + std::to_string(n), std::to_string(values[n]));
  }
}

void WriteObjects(bool atPageStart) {
  for (int i = 0; i < kObjectCount; ++i) {
    const ObjectRecord* object = GetObject(i);
    if (!object) continue;
    // The script's name on its own line, so a diff names it.
    std::array<int32_t, kObjectWordCount> words = object->words;
    std::fill_n(words.begin() + kObjectScriptNameWord, kObjectScriptNameSize / 4, 0);
    // The running object's position word holds where it last yielded, not
    // the statement that runs (the page start): a restore enters the page
    // without yielding first. At the end every script has yielded, and the
    // last to run in a tick is the last on the thread list, whose order a
    // restore may change.
    if (atPageStart && i == ScriptRun().objectIndex) words[kInstructionPosition] = 0;
    // Cleared by each frame drawn, and frames follow the wall clock.
    words[kChanged] = 0;
    Line("obj." + std::to_string(i), Words(words));
    const std::string script = object->ScriptName();
    if (!script.empty()) Line("obj." + std::to_string(i) + ".script", Text(script));
    const int32_t* locals = LocalVariables(i);
    if (!locals) continue;
    const std::span<const int32_t> localWords(locals, kLocalVariableCount);
    for (int32_t v : localWords) {
      if (v != 0) {
        Line("obj." + std::to_string(i) + ".locals", Words(localWords));
        break;
      }
    }
  }
}

void WriteSurfaces() {
  for (int slot = 0; slot < kSurfaceSlotCount; ++slot) {
    const SurfaceRecord* record = SurfaceSlot(slot);
    if (!record) continue;
    const std::string at = "surf." + std::to_string(slot);
    Line(at + ".name", Name(SurfaceName(slot)));
    Line(at + ".whole", Name(SurfaceWholeName(slot)));
    Line(at + ".size", std::to_string(record->width) + "x" + std::to_string(record->height));
    Line(at + ".mode", std::to_string(SurfaceMode(slot)));
    Line(at + ".key", Hex(record->colourKey));
    if (slot != kCursorSaveSlot && slot != kPrimarySurfaceSlot) Line(at + ".pixels", Hex(SlotPixelHash(slot, *record)));
  }
}

// The numbers once each, sorted: where a list holds a number follows when
// the page set it, which a restore may change.
void WriteNumberSet(const char* field, std::array<int32_t, kSnapshotListSize> numbers, size_t count) {
  std::sort(numbers.begin(), numbers.begin() + static_cast<ptrdiff_t>(count));
  const auto end = std::unique(numbers.begin(), numbers.begin() + static_cast<ptrdiff_t>(count));
  Line(field, Words(std::span<const int32_t>(numbers.begin(), end)));
}

// What a restore rebuilds and what it leaves as the play before it left
// it, so that a twin can tell a surface or object a restore frees by
// design from one it loses.
void WriteSnapshotLists() {
  for (const auto& [field, list] :
       {std::pair{"keep.surfaces", &KeepSurfaceList()}, std::pair{"keep.objects", &KeepObjectList()},
        std::pair{"snap.objects", &SnapshotObjectList()}}) {
    std::array<int32_t, kSnapshotListSize> numbers{};
    size_t count = 0;
    for (const int32_t entry : list->entries) {
      if (entry > 0) numbers[count++] = entry - 1;
    }
    WriteNumberSet(field, numbers, count);
  }
  std::array<int32_t, kSnapshotListSize> numbers{};
  size_t count = 0;
  for (const SurfaceHistoryEntry& entry : SurfaceHistoryList()) {
    if (entry.surfacePlusOne > 0) numbers[count++] = entry.surfacePlusOne - 1;
  }
  WriteNumberSet("snap.surfaces", numbers, count);
}

// The chips that live, each by its words, and the chips' mode word.
void WriteChips() {
  Line("chip.mode", std::to_string(ChipModeWord()));
  for (int id = 1; id <= kChipLastId; ++id) {
    if (IsChipLive(id)) Line("chip." + std::to_string(id), Words(ChipAt(id).words));
  }
}

// The sound settings a script sets and reads back: the format levels and
// the master volumes of the voice, sound-effect and music classes.
void WriteSoundSettings() {
  Line("sound.levels", Words(FormatLevels()));
  Line("sound.masters", Words(MasterVolumes()));
}

const char* QueuedLoadWord(QueuedLoad state) {
  switch (state) {
    case QueuedLoad::kNone: return "none";
    case QueuedLoad::kWaiting: return "waiting";
    case QueuedLoad::kLoaded: return "loaded";
    case QueuedLoad::kFailed: return "failed";
  }
  return "?";
}

void WriteLoader() {
  WaitForLoaderIdle();
  Line("loader.queue", std::to_string(LoadQueueCount()));
  Line("loader.budget", std::to_string(LoadBudget()));
  for (int slot = 0; slot < kPictureSlots; ++slot) {
    const QueuedLoad state = QueuedLoadState(slot);
    if (state == QueuedLoad::kNone) continue;
    Line("loader." + std::to_string(slot),
         std::string(QueuedLoadWord(state)) + "," + FileName(QueuedPictureName(slot)));
  }
}

std::string Params(const PcmParams& p) {
  return Words(std::array<int32_t, 5>{p.channel, p.loopStart, p.loopEnd, p.left, p.right});
}

void WriteSound() {
  const MusicChannel& music = MusicRecord();
  Line("music.path", FileName(music.path));
  Line("music.format", std::to_string(music.format));
  if (music.format >= 0 && static_cast<size_t>(music.format) < music.params.size()) {
    Line("music.params", Params(music.params[static_cast<size_t>(music.format)]));
  }
  const MusicMemo& memo = CurrentMusicMemo();
  Line("music.memo", Words(std::array<int32_t, 7>{memo.id, memo.format, memo.channel, memo.loopStart, memo.loopEnd,
                                                  memo.left, memo.right}));
  for (int channel = 0; channel < kPcmChannelCount; ++channel) {
    const PcmChannel* pcm = PcmChannelRecord(channel);
    if (!pcm || pcm->name.empty()) continue;
    std::string value = FileName(pcm->name) + "," + std::to_string(pcm->format);
    if (pcm->format >= 0 && static_cast<size_t>(pcm->format) < pcm->params.size()) {
      value += "," + Params(pcm->params[static_cast<size_t>(pcm->format)]);
    }
    Line("pcm." + std::to_string(channel), value);
  }
}

// Whether every word is 0, a block at a time: the control windows' records
// are 8 MB, most of it unused, and a word-by-word test of each was the
// slowest part of a record.
bool ZeroWords(std::span<const int32_t> words) {
  constexpr size_t kBlock = 256;
  for (size_t at = 0; at < words.size(); at += kBlock) {
    const size_t end = std::min(words.size(), at + kBlock);
    uint32_t any = 0;
    for (size_t i = at; i < end; ++i) any |= static_cast<uint32_t>(words[i]);
    if (any != 0) return false;
  }
  return true;
}

void WriteControlWindows() {
  for (int window = 0; window < kControlWindowCount; ++window) {
    const ControlWindow* control = GetControlWindow(window);
    if (!control) continue;
    if (ZeroWords(control->words)) continue;
    const std::string prefix = "ctlwin." + std::to_string(window);
    Line(prefix + ".header", Words(std::span<const int32_t>(control->words.data(), kControlHeaderWords)));
    for (int item = 0; item < kControlItemCount; ++item) {
      const std::span<const int32_t> words(control->Item(item), kControlItemWords);
      if (!ZeroWords(words)) Line(prefix + ".item." + std::to_string(item), Words(words));
    }
  }
}

void WriteWindowsAndMenus() {
  const auto& windows = MessageWindowTable();
  for (size_t i = 0; i < windows.size(); ++i) WriteMessageWindow("msgwin.", i, windows[i]);
  const MessagePageWords& page = MessagePage();
  Line("page.current", std::to_string(page.currentPage));
  Line("page.flags", std::to_string(page.currentPageFlags));
  Line("page.read", std::to_string(page.pageReadState));
  const HistoryList& history = History();
  Line("history.count", std::to_string(history.count));
  if (history.count > 0) {
    const auto count = static_cast<size_t>(std::min<int32_t>(history.count, kHistorySize));
    Line("history.entries",
         Hex(Fnv(std::span(reinterpret_cast<const uint8_t*>(history.entries.data()), count * sizeof(int32_t)))));
    Line("history.choices", Hex(Fnv(std::span(history.choices.data(), count))));
  }
  for (const auto& [name, menu] :
       {std::pair{"menu", &MainSelectionMenu()}, std::pair{"smenu", &SimpleSelectionMenu()}}) {
    std::string value =
        Words(menu->itemObjects) + ";" + Words(menu->itemEnabled) + ";" + Words(menu->itemStates) + ";" +
        Words(menu->companions) + ";" + std::to_string(menu->companionCount) + ";" +
        Words(std::array<int32_t, 4>{menu->rect.left, menu->rect.top, menu->rect.right, menu->rect.bottom});
    Line(name, value);
  }
  for (int menu = 0; menu < kPopupMenuCount; ++menu) {
    if (!PopupMenuDefined(menu)) continue;
    Line("popup." + std::to_string(menu), Words(*PopupMenuView(menu)));
  }
  const auto requests = PopupRequestQueue();
  if (!requests.empty()) Line("popup.queue", Words(requests));
  WriteControlWindows();
  const TextInputState& fields = GetTextInputState();
  for (int i = 0; i < kTextInputFieldCount; ++i) {
    const TextInputField& field = fields.fields[static_cast<size_t>(i)];
    if (field.text[0] == 0 && !field.layoutSet) continue;
    Line("field." + std::to_string(i) + ".text", Text(reinterpret_cast<const char*>(field.text.data())));
    Line("field." + std::to_string(i) + ".layout", Words(field.layout));
    Line("field." + std::to_string(i) + ".caret",
         Words(std::array<int32_t, 3>{field.caret.byte, field.caret.line, field.caret.column}));
  }
  Line("field.active", std::to_string(fields.activeField));
}

void WriteScripts() {
  const ScriptRunState& run = ScriptRun();
  Line("run.script", Text(run.scriptFile));
  Line("run.modes", Hex(run.runModeFlags));
  for (int stack = 0; stack < kCallStackCount; ++stack) {
    const CallStack& calls = CallStackAt(stack);
    if (calls.depth == 0) continue;
    std::string value = std::to_string(calls.depth);
    for (int i = 0; i < calls.depth && i < kCallStackDepth; ++i) {
      const CallFrame& frame = calls.frames[static_cast<size_t>(i)];
      value.append(";")
          .append(Text(std::string_view(frame.scriptName.data(), strnlen(frame.scriptName.data(), kCallFrameNameSize))))
          .append("+")
          .append(std::to_string(frame.returnOffset));
    }
    Line(CallStackField(stack), value);
  }
  const ThreadList& threads = Threads();
  std::string list;
  for (int i = 0; i < threads.count; ++i) {
    const int object = threads.objects[static_cast<size_t>(i)];
    if (i) list += ';';
    list += std::to_string(object) + "@" + std::to_string(ThreadPosition(object));
  }
  Line("threads", list);
}

// What a script reads back beside the object table: the clip rectangles,
// both random sources, the live overlay-off flag, the last Switch value.
void WriteSceneWords() {
  const ClipTableRecord& clips = ClipTable();
  std::string value = std::to_string(clips.count);
  for (int i = 0; i < std::clamp(clips.count, 0, kClipTableSize); ++i) {
    const Rect& r = clips.rects[static_cast<size_t>(i)];
    value += ";" + Words(std::array<int32_t, 4>{r.left, r.top, r.right, r.bottom});
  }
  Line("clips", value);
  // Seeded from the clock, unless the frame clock fixes the seed.
  if (FrameClockOn()) {
    Line("random.state", std::to_string(RandomState()));
    Line("random2.state", Hex(Random2Fingerprint()));
  }
  Line("overlayOff", std::to_string(OverlayOffFlag()));
  Line("switch.value", std::to_string(SwitchValue()));
}

// The jumps a later tick takes: the pending event jumps and the reserved
// jumps and calls.
void WriteJumpTables() {
  for (int i = 0; i < kPendingEventJumpCount; ++i) {
    const PendingEventJump& e = PendingEventJumpAt(i);
    if (e.eventBits == 0 && e.script.empty() && e.label.empty()) continue;
    Line("jump.event." + std::to_string(i), std::to_string(e.object) + "," + Hex(e.eventBits) + "," +
                                                FileName(e.script) + "," + Text(e.label) + "," + Words(e.values));
  }
  for (int i = 0; i < kReservedJumpCount; ++i) {
    const ReservedJump& j = ReservedJumpAt(i);
    if (j.kind == 0 && j.script.empty() && j.label.empty()) continue;
    Line("jump.reserved." + std::to_string(i),
         std::to_string(j.kind) + "," + std::to_string(j.object) + "," + FileName(j.script) + "," + Text(j.label));
  }
}

// The effect data slots by size and bytes, and the effect parameter blocks
// by the object that owns each (a restore gives an object another number).
void WriteEffectSlots() {
  for (int slot = 0; slot < kEffectSlotCount; ++slot) {
    const EffectSlotBlock block = EffectSlotData(slot);
    const uint32_t size = EffectSlotSize(slot);
    if (size == 0 && !block.data) continue;
    const uint64_t hash = block.data ? Fnv(std::span<const uint8_t>(block.data, block.size)) : 0;
    Line("effslot." + std::to_string(slot), std::to_string(size) + "," + Hex(hash));
  }
  for (int n = 1; n <= kEffectParamSlotCount; ++n) {
    const EffectParamSlot* slot = EffectParamSlotAt(n);
    if (!slot) continue;
    // Only the block its object reads: a freed object leaves its block's
    // owner word behind, and a free block's word is 0, object 0's too.
    const ObjectRecord* owner = GetObject(slot->owner);
    if (!owner || (*owner)[kEffectSlotNumber] != n) continue;
    Line("effparams.obj." + std::to_string(slot->owner), Words(slot->params));
  }
}

// The map screen's tables and the plan calendar, the window buttons and
// the cursor's animation frames and choices.
void WriteTablesAndButtons() {
  const EventTables& events = Events();
  Line("events.counts", Words(std::array<int32_t, 3>{events.iconCount, events.placeCount, events.eventCount}));
  const auto bytes = [](const auto& table, int32_t count) {
    const auto n = static_cast<size_t>(std::clamp<int32_t>(count, 0, static_cast<int32_t>(table.size())));
    return Hex(Fnv(std::span(reinterpret_cast<const uint8_t*>(table.data()), n * sizeof(table[0]))));
  };
  Line("events.icons", bytes(events.icons, events.iconCount));
  Line("events.places", bytes(events.places, events.placeCount));
  Line("events.events", bytes(events.events, events.eventCount));
  const PlanCalendarState& plan = PlanCalendar();
  if (plan.open) {
    const DayRecord& view = plan.range.empty() ? plan.today : plan.range.front();
    Line("calendar", std::to_string(plan.entries.size()) + ";" + std::to_string(plan.range.size()) + ";" +
                         Words(std::array<int32_t, 3>{view.date.year, view.date.month, view.date.day}) + ";" +
                         std::to_string(view.flags) + ";" + std::to_string(view.mark));
  }
  std::string buttons;
  for (const WindowButton& b : WindowButtons()) {
    if (!buttons.empty()) buttons += ';';
    buttons += Words(std::array<int32_t, 3>{b.object, b.baseCell, b.hitObject});
  }
  Line("winbuttons", buttons);
  const CursorAnimTableRecord& anims = CursorAnimTable();
  Line("cursor.anims", Hex(Fnv(std::span(reinterpret_cast<const uint8_t*>(anims.data()), sizeof anims))));
  Line("cursor.select", Words(CursorAnimSelect()));
}

// The system voices a script filled (and the last-played numbers), and the
// set the exit plays.
void WriteSystemVoices() {
  for (int32_t set = 0; set < kSystemVoiceSetCount; ++set) {
    for (int32_t entry = 0; entry < kSystemVoiceEntryCount; ++entry) {
      const SystemVoiceEntry* voice = SystemVoiceAt(set, entry);
      if (!voice || (voice->set == 0 && voice->entry == 0 && voice->lastPlayed == 0 && voice->weight == 0 &&
                     voice->flags == 0 && voice->name[0] == '\0'))
        continue;
      Line("sysvoice." + std::to_string(set) + "." + std::to_string(entry),
           Words(std::array<int32_t, 5>{voice->set, voice->entry, voice->lastPlayed, voice->weight,
                                        static_cast<int32_t>(voice->flags)}) +
               "," + FileName(std::string_view(voice->name.data(), strnlen(voice->name.data(), voice->name.size()))));
    }
  }
  Line("sysvoice.exit", std::to_string(ExitVoiceSet()));
}

// Whether auto mode waits for voices on unread and read pages, and the
// channels that carry voices.
void WriteVoiceWaits() {
  const MessagePageWords& page = MessagePage();
  Line("voice.wait", Hex(static_cast<uint32_t>(page.voiceWaitBits)));
  Line("voice.channels", Words(page.voiceChannels));
}

// The configuration screens' own four pages.
void WriteConfigPages() {
  const auto& pages = CfgPages();
  for (size_t n = 0; n < pages.size(); ++n) {
    const CfgPageRecord& page = pages[n];
    const auto zero = [](int32_t v) { return v == 0; };
    if (std::all_of(page.a.begin(), page.a.end(), zero) && std::all_of(page.b.begin(), page.b.end(), zero) &&
        std::all_of(page.texts.begin(), page.texts.end(), [](const std::string& t) { return t.empty(); }))
      continue;
    const std::string at = "cfgpage." + std::to_string(n);
    Line(at + ".a", Words(page.a));
    std::string texts;
    for (size_t i = 0; i < page.texts.size(); ++i) texts.append(i ? ";" : "").append(Text(page.texts[i]));
    Line(at + ".texts", texts);
    Line(at + ".b", Words(page.b));
  }
}

// A replay of the backlog: the object that runs it, the page it replays
// to, the continuation pages it has passed and the depth its end returns
// to; what each step recorded for MsgRect and MsgVoice, and the last page
// end's pen positions.
void WriteReplay() {
  const ScriptRunState& run = ScriptRun();
  Line("replay", Words(std::array<int32_t, 4>{run.replayObject, run.replayTargetPage, History().replayStep,
                                              ReplayReturnDepth()}));
  const auto& steps = ReplayStepRecords();
  const ReplayStepRecord none{};
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].pens == none.pens && steps[i].voice == none.voice) continue;
    Line("replay.step." + std::to_string(i), Words(steps[i].pens) + ";" + Words(steps[i].voice));
  }
  Line("replay.pens", Words(PageEndPens()));
}

// The cursor's move by the direction keys (KeyMouse) and where each of its
// animations stands (timer and frame).
void WriteCursorPlay() {
  Line("cursor.move", Hex(GetKeyCursorWord()));
  std::string playback;
  for (const CursorAnimProgress& p : CursorAnimState()) {
    if (!playback.empty()) playback += ';';
    playback += std::to_string(p.timerTicks) + "," + std::to_string(p.frame);
  }
  Line("cursor.playback", playback);
}

void WriteRecord(const char* at) {
  if (!Digest().file) return;
  Digest().tick = Play().ticks;
  Line("at", at);
  WriteRegisters();
  WriteGlobals();
  WriteObjects(std::strcmp(at, "page") == 0);
  WriteSurfaces();
  WriteSnapshotLists();
  WriteLoader();
  WriteSound();
  WriteSoundSettings();
  WriteChips();
  WriteWindowsAndMenus();
  WriteSceneWords();
  WriteJumpTables();
  WriteEffectSlots();
  WriteTablesAndButtons();
  WriteSystemVoices();
  WriteVoiceWaits();
  WriteConfigPages();
  WriteReplay();
  WriteCursorPlay();
  // The image is the last page start's, written with that page's record.
  if (std::strcmp(at, "page") == 0) WritePageImage();
  WriteScripts();
  std::fflush(Digest().file);
}

}  // namespace

void ConfigureStateDigest(const std::string& path) {
  if (Digest().file) std::fclose(Digest().file);
  Digest() = DigestOutput{};
  if (path.empty()) return;
  Digest().file = std::fopen(path.c_str(), "a");
  if (!Digest().file) platform::LogError("EMAKI_DIGEST: cannot write %s", path.c_str());
}

bool StateDigestOn() { return Digest().file != nullptr; }

void WriteDigestPageRecord() {
  if (!Digest().file) return;
  Digest().pageOrdinal = Play().pagesSeen;
  WriteRecord("page");
}

void WriteDigestRecord(const char* at) { WriteRecord(at); }

int DigestPageOrdinal() { return Digest().pageOrdinal; }

void WriteDigestBesideLine(int page, int64_t tick, const char* action) {
  if (!Digest().file) return;
  std::fprintf(Digest().file, "page=%d tick=%" PRId64 " beside=%s\n", page, tick, action);
  std::fflush(Digest().file);
}

void FlushStateDigest() {
  if (Digest().file) std::fflush(Digest().file);
}

void WriteEndDigest() {
  if (!Digest().file) return;
  WriteRecord("end");
  std::fclose(Digest().file);
  Digest().file = nullptr;
}

}  // namespace emaki
