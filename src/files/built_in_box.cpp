#include "files/built_in_box.h"

#include "files/game_settings.h"
#include "platform/message_box.h"

namespace emaki {

void ShowBuiltInBox(std::string_view text) { platform::ShowMessageBox(text, kBuiltInTitle, platform::kBoxOk); }

}  // namespace emaki
