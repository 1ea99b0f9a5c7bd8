// The state digest: when EMAKI_DIGEST names a file, the program appends to
// it, at every recorded page start and at its end, the state a script can
// read back, one "page=<n> tick=<t> field=value" line per field, so that
// two plays of one game can be compared line by line. Nothing unless asked.
#pragma once

#include <cstdint>
#include <string>

namespace emaki {

// Empty: no digest.
void ConfigureStateDigest(const std::string& path);
bool StateDigestOn();
// A page start (IPageStart recorded its snapshot): one record.
void WriteDigestPageRecord();
// A record between page starts, named `at` (what a restore finds before it).
void WriteDigestRecord(const char* at);
// The program ends: the last record.
void WriteEndDigest();
// The page start the records are dated by.
int DigestPageOrdinal();
// A beside action's line, dated as given.
void WriteDigestBesideLine(int page, int64_t tick, const char* action);
// What is written so far reaches the file (a play ended at once).
void FlushStateDigest();

}  // namespace emaki
