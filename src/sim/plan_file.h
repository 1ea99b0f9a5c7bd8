// The plan file: the calendar's entries as Shift-JIS text, records of 14
// fields separated by commas and white space (a record may span lines), with
// "//" comments. Plain ("CPD") or FBX-compressed, loose or in a pack.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/calendar_date.h"

namespace emaki {

inline constexpr std::string_view kPlanDirectory = "Dat";
inline constexpr std::string_view kPlanBaseName = "VD_PlanS";
inline constexpr int32_t kPlanFileCodeBit = 0x1000000;  // set on every entry loaded from the file
inline constexpr size_t kPlanNameLimit = 31;

struct PlanEntry {
  int32_t code = 0;  // recurrence code in bits 0 to 7, flag bits above
  Date date;         // as written: not normalised, the weekday is the file's
  int32_t values[3] = {};
  std::string name;                 // at most 31 bytes
  std::optional<std::string> text;  // the text field, else the name when it is not empty
};

// Appends one entry per good record of the text, which ends at its first 0
// byte or at its end. Bad lines and a record left incomplete at the end are
// dropped. `codeBits` without bit 31 is ORed into every entry's code.
void ParsePlanText(std::span<const uint8_t> text, int32_t codeBits, std::vector<PlanEntry>* entries);

// Finds "<directory>\<baseName>" (as named when it has an extension, then
// with "FBX", then "CPD"), packs searched, and appends its records. False
// when no file was found or it could not be read (the read reports that).
bool LoadPlanFile(std::vector<PlanEntry>* entries, std::string_view directory, std::string_view baseName,
                  int32_t codeBits);

}  // namespace emaki
