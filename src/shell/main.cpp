// The emaki program: plays the game in the program directory, which is the
// executable's directory or the only argument.
#include "platform/backend.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  emaki::StartOptions options;
  if (argc >= 2) options.programDirectory = argv[1];
  emaki::platform::InitPlatform(emaki::platform::BackendKind::kSdl);
  const int status = emaki::RunGame(options);
  emaki::platform::ShutdownPlatform();
  // The 16-bit status words differ in their low bytes.
  return status & 0xFF;
}
