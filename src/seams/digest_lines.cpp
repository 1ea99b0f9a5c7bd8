/*
 * Turns pieces of game state into text and writes them as digest lines, one field to a line, each
 * headed by the page and tick held in the shared DigestOutput. The formatting functions only
 * return strings; Line does the writing, so the output's file must be open and its page and tick
 * current before it is called. Values are kept to printable ASCII and names to one case, so that
 * two digests can be compared as text.
 */
#include "seams/digest_lines.h"

#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstring>

#include "script/script_threads.h"
#include "services/file_registry.h"
#include "text/message_window.h"

namespace emaki {

DigestOutput& Digest() {
  static DigestOutput output;
  return output;
}

// The hash so far is passed in and returned, so several spans can be chained: hashing A and then B
// from A's result equals hashing them joined.
uint64_t Fnv(std::span<const uint8_t> bytes, uint64_t hash) {
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

void Line(const std::string& field, const std::string& value) {
  std::fprintf(Digest().file, "page=%d tick=%" PRId64 " %s=%s\n", Digest().pageOrdinal, Digest().tick, field.c_str(),
               value.c_str());
}

std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

std::string Words(std::span<const int32_t> words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(words[i]);
  }
  return out;
}

// Escapes control bytes, bytes from 0x7F up and '%' itself, so that a value stays on its line and
// can be read back: "50%" and a newline become "50%25%0A". The unsigned char keeps high bytes at
// two hex digits, which is all that esc has room for.
std::string Text(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == '%' || c >= 0x7F) {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string FileName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // A lead byte of a two-byte CP932 character: its second byte is skipped because it may look
    // like a capital. In 83 41 the 41 is not an 'A' to be lowered.
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return Text(out);
}

std::string Name(const char* text) { return FileName(text ? std::string_view(text) : std::string_view()); }

// Ids of 0 or less are written as plain numbers without a lookup; an id that is not found, say 7,
// gives "unregistered:7".
std::string RegisteredName(int32_t id) {
  if (id <= 0) return std::to_string(id);
  const char* name = FindRegisteredFileName(id);
  return name ? FileName(name) : "unregistered:" + std::to_string(id);
}

// A message window by the parts of its record, so that a difference names
// the part: its defaults, its text settings and colours, its pen, its face
// and plate layouts and its wait mark.
void WriteMessageWindow(const std::string& name, size_t index, const MessageWindow& window) {
  std::array<int32_t, kMessageWindowWords> words{};
  std::memcpy(words.data(), &window, sizeof window);
  bool used = false;
  for (int32_t w : words) used = used || w != 0;
  // A window whose words are all 0 writes no lines.
  if (!used) return;
  struct Part {
    const char* name;
    size_t from;
    size_t to;
  };
  constexpr auto at = [](size_t offset) { return offset / 4; };
  // Word ranges with the end left out, each part ending where the next begins. They follow the
  // field order of MessageWindow, so a field moved there shifts what a part covers.
  const std::array<Part, 10> parts = {{
      {"object", at(offsetof(MessageWindow, textObject)), at(offsetof(MessageWindow, defaultFont))},
      {"defaults", at(offsetof(MessageWindow, defaultFont)), at(offsetof(MessageWindow, defaultColours))},
      {"defaultColours", at(offsetof(MessageWindow, defaultColours)), at(offsetof(MessageWindow, reserved28))},
      {"text", at(offsetof(MessageWindow, reserved28)), at(offsetof(MessageWindow, colours))},
      {"colours", at(offsetof(MessageWindow, colours)), at(offsetof(MessageWindow, reserved43))},
      {"ruby", at(offsetof(MessageWindow, reserved43)), at(offsetof(MessageWindow, rubyColours))},
      {"rubyColours", at(offsetof(MessageWindow, rubyColours)), at(offsetof(MessageWindow, reserved57))},
      {"pen", at(offsetof(MessageWindow, reserved57)), at(offsetof(MessageWindow, faceLayouts))},
      {"faces", at(offsetof(MessageWindow, faceLayouts)), at(offsetof(MessageWindow, noWait))},
      {"wait", at(offsetof(MessageWindow, noWait)), words.size()},
  }};
  const std::string prefix = name + std::to_string(index) + ".";
  for (const Part& part : parts) {
    Line(prefix + part.name, Words(std::span<const int32_t>(words.data() + part.from, words.data() + part.to)));
  }
}

// A thread's call stack by the object whose thread it is: the list closes
// up when a thread ends, and a restore may lay the threads out anew. A
// stack no thread stands at keeps its position's number.
std::string CallStackField(int stack) {
  const ThreadList& threads = Threads();
  // With object 7 at position 2, stack 2 is "calls.thread.7"; with only two threads it is
  // "calls.2". The main stack, 50, lies past the list and is "calls.50".
  if (stack < threads.count && stack < static_cast<int>(threads.objects.size()))
    return "calls.thread." + std::to_string(threads.objects[static_cast<size_t>(stack)]);
  return "calls." + std::to_string(stack);
}

}  // namespace emaki
