/*
 * Turns the plan text into PlanEntry records. LoadPlanFile tries the possible file names, reads
 * the first one found and hands its bytes to ParsePlanText, which walks them once with a
 * PlanReader. A record takes twelve numbers, checked and stored by StoreNumber, then a name and a
 * text token. The reader holds only the text and a position, so each step has to leave it at the
 * start of the next field. A bad field costs the rest of its line, and entries already appended
 * stay.
 */
#include "sim/plan_file.h"

#include <cstdint>
#include <new>

#include "files/file_access.h"
#include "files/path_names.h"
#include "platform/text_encoding.h"

namespace emaki {
namespace {

bool IsSpace(uint8_t b) { return b == ' ' || (b >= '\t' && b <= '\r'); }
// Bytes that carry an unquoted token on after its first character; a space, a comma or a
// double-byte character ends it.
bool IsWordByte(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

class PlanReader {
 public:
  explicit PlanReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  void SkipSpaceAndComments() {
    while (!AtEnd()) {
      if (IsSpace(Byte(pos_))) {
        ++pos_;
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (!AtEnd() && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  // At most one comma is taken. A second one in a row stays for the next field, where ReadNumber
  // finds no digit and the record is dropped.
  void SkipSeparator() {
    SkipSpaceAndComments();
    if (!AtEnd() && text_[pos_] == ',') ++pos_;
    SkipSpaceAndComments();
  }

  // The rest of a bad line, double-byte characters stepped over whole.
  void SkipLine() {
    while (!AtEnd() && text_[pos_] != '\r' && text_[pos_] != '\n') pos_ += CharLength(pos_);
    SkipSpaceAndComments();
  }

  // strtol with base 0 on a 32-bit long; out of its range, strtoul.
  std::optional<int32_t> ReadNumber() {
    // Works on a copy of the position, so text without digits leaves the reader where it was.
    size_t p = pos_;
    bool negative = false;
    if (p < text_.size() && (text_[p] == '+' || text_[p] == '-')) negative = text_[p++] == '-';
    int base = 10;
    size_t digits_start = p;
    if (p < text_.size() && text_[p] == '0') {
      base = 8;
      // "0x" needs a hex digit after it; otherwise only the 0 is read.
      if (p + 2 < text_.size() && (text_[p + 1] == 'x' || text_[p + 1] == 'X') && DigitValue(Byte(p + 2)) < 16) {
        base = 16;
        p += 2;
        digits_start = p;
      }
    }
    uint64_t magnitude = 0;
    bool overflow = false;
    while (p < text_.size() && DigitValue(Byte(p)) < base) {
      magnitude = magnitude * base + DigitValue(Byte(p++));
      // Once past 32 bits the value is held at the top, yet the remaining digits are still read so
      // that the whole number is consumed.
      if (magnitude > 0xFFFFFFFFu) {
        overflow = true;
        magnitude = 0xFFFFFFFFu;
      }
    }
    if (p == digits_start) return std::nullopt;
    pos_ = p;
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (!overflow && value >= INT32_MIN && value <= INT32_MAX) return static_cast<int32_t>(value);
    // An overflow gives -1 for either sign. Below that, values above INT32_MAX keep their bit
    // pattern: 0x80000000 comes out as INT32_MIN.
    if (overflow) return static_cast<int32_t>(0xFFFFFFFFu);
    uint32_t as_unsigned = static_cast<uint32_t>(magnitude);
    if (negative) as_unsigned = 0u - as_unsigned;
    return static_cast<int32_t>(as_unsigned);
  }

  // Reads a token and returns its decoded bytes, at most `limit` of them
  // (whole characters only); the rest of the token is read over. `quoted`
  // tells whether it was written in quotes.
  std::string ReadToken(size_t limit, bool* quoted) {
    // The caller checks AtEnd first, since the first byte is read here without a test.
    std::string out;
    *quoted = text_[pos_] == '"';
    if (!*quoted) {
      size_t start = pos_;
      // The first character is taken whatever it is, so even punctuation moves the reader on.
      pos_ += CharLength(pos_);
      while (!AtEnd() && IsWordByte(Byte(pos_))) ++pos_;
      std::string_view token = text_.substr(start, pos_ - start);
      size_t keep = 0;
      while (keep < token.size()) {
        size_t length = platform::IsCp932LeadByte(static_cast<uint8_t>(token[keep])) && keep + 1 < token.size() ? 2 : 1;
        if (keep + length > limit) break;  // a lead byte at the cut goes with its trail byte
        keep += length;
      }
      out.assign(token.substr(0, keep));
      return out;
    }
    ++pos_;
    // Set at the first unit that does not fit, so that a shorter one later cannot slip in and the
    // result stays a prefix of the text.
    bool full = false;
    while (!AtEnd() && text_[pos_] != '"') {
      std::string_view unit;
      if (text_[pos_] == '\\') {
        ++pos_;
        if (AtEnd()) break;
        char c = text_[pos_];
        if (c == 'n' || c == 'N') {
          // Two bytes from one escape, kept or dropped together at the limit.
          unit = "\r\n";
          ++pos_;
        } else if (c == 't' || c == 'T') {
          unit = "\t";
          ++pos_;
        } else {
          size_t length = CharLength(pos_);
          unit = text_.substr(pos_, length);
          pos_ += length;
        }
      } else {
        size_t length = CharLength(pos_);
        unit = text_.substr(pos_, length);
        pos_ += length;
      }
      if (!full && out.size() + unit.size() <= limit) {
        out.append(unit);
      } else {
        full = true;
      }
    }
    if (!AtEnd()) ++pos_;  // the closing quote
    return out;
  }

 private:
  uint8_t Byte(size_t at) const { return static_cast<uint8_t>(text_[at]); }
  size_t CharLength(size_t at) const { return platform::IsCp932LeadByte(Byte(at)) && at + 1 < text_.size() ? 2 : 1; }
  static int DigitValue(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'z') return b - 'a' + 10;
    if (b >= 'A' && b <= 'Z') return b - 'A' + 10;
    return 99;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// Fields 0 to 11 with their checks; false for a bad line.
bool StoreNumber(PlanEntry& entry, int field, int32_t value) {
  switch (field) {
    case 0: entry.code = value; return true;
    case 1:
      if (value < 1 || value > 9999) return false;
      entry.date.year = static_cast<int16_t>(value);
      return true;
    case 2:
      if (value < 1 || value > 12) return false;
      entry.date.month = static_cast<int16_t>(value);
      return true;
    case 3:
      // MonthLength works from the date stored so far, so the year and month must come before the
      // day.
      if (value < 1 || value > MonthLength(entry.date)) return false;
      entry.date.day = static_cast<int16_t>(value);
      return true;
    case 4:
      if (value < 0 || value > 7) return false;
      entry.date.weekday = static_cast<int16_t>(value);
      return true;
    case 5: entry.date.hour = static_cast<int16_t>(value); return true;
    case 6: entry.date.minute = static_cast<int16_t>(value); return true;
    case 7: entry.date.second = static_cast<int16_t>(value); return true;
    case 8: entry.date.millisecond = static_cast<int16_t>(value); return true;
    // Fields 9 to 11 land in values[0] to values[2]; ParsePlanText calls this for fields below 12
    // only.
    default: entry.values[field - 9] = value; return true;
  }
}

}  // namespace

void ParsePlanText(std::span<const uint8_t> bytes, int32_t codeBits, std::vector<PlanEntry>* entries) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  text = text.substr(0, text.find('\0'));
  const int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(codeBits) & 0x7FFFFFFFu);
  PlanReader reader(text);
  reader.SkipSpaceAndComments();
  while (!reader.AtEnd()) {
    PlanEntry entry;
    bool good = true;
    for (int field = 0; field < 14 && good; ++field) {
      // Tested before each field, so a record whose last field ends the text is still kept.
      if (reader.AtEnd()) return;  // a record left incomplete
      if (field < 12) {
        std::optional<int32_t> value = reader.ReadNumber();
        good = value && StoreNumber(entry, field, *value);
      } else {
        try {
          bool quoted;
          std::string token = reader.ReadToken(field == 12 ? kPlanNameLimit : SIZE_MAX, &quoted);
          if (field == 12) {
            entry.name = std::move(token);
          } else if (!(quoted && token.empty())) {
            // An empty pair of quotes leaves the text unset, which lets the name take its place
            // below.
            entry.text = std::move(token);
          }
        } catch (const std::bad_alloc&) {
          good = false;
        }
      }
      if (good) reader.SkipSeparator();
    }
    if (!good) {
      // The reader stands at or just after the bad field. A record that spans lines loses only the
      // current line, and reading resumes at the next one as a new record.
      reader.SkipLine();
      continue;
    }
    entry.code |= bits;
    try {
      if (!entry.text && !entry.name.empty()) entry.text = entry.name;
      entries->push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
      return;  // the entries read before stay as they are
    }
  }
}

bool LoadPlanFile(std::vector<PlanEntry>* entries, std::string_view directory, std::string_view baseName,
                  int32_t codeBits) {
  std::optional<std::string> found;
  // All the names are tried with alternate false before any is tried with true.
  for (bool alternate : {false, true}) {
    std::string path = std::string(directory) + "\\" + std::string(baseName);
    size_t extension = FindExtension(path);
    // Without an extension the dot is added here and the first candidate is empty, so VD_PlanS is
    // looked for as VD_PlanS.FBX, then VD_PlanS.CPD.
    std::string stem = extension < path.size() ? path.substr(0, extension) : path + ".";
    for (const std::string& candidate : {extension < path.size() ? path : std::string(), stem + "FBX", stem + "CPD"}) {
      if (!candidate.empty() && FileExists(candidate, true, alternate)) {
        found = candidate;
        break;
      }
    }
    if (found) break;
  }
  if (!found) return false;
  std::optional<FileBuffer> data = ReadGameFile(*found, true, true, true);
  if (!data) return false;
  ParsePlanText(*data, codeBits, entries);
  return true;
}

}  // namespace emaki
