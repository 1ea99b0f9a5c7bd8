// Linked into every fuzz target: the engine's line about each input it
// refuses would bury the fuzzer's status and its report of a finding
// (millions of lines in a few minutes). The sanitizers and libFuzzer write
// to stderr themselves and are not affected.
#include "platform/log.h"

namespace {

__attribute__((constructor)) void SilenceEngineLog() { emaki::platform::SetLogSilenced(true); }

}  // namespace
