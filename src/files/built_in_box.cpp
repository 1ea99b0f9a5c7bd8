/*
 * Puts error text into a platform message box.
 */
#include "files/built_in_box.h"

#include "files/file_access.h"
#include "platform/message_box.h"

namespace emaki {

// The caption arrives as a copy, its lock released before the box opens.
void ShowBuiltInBox(std::string_view text) { platform::ShowMessageBox(text, GameBoxCaption(), platform::kBoxOk); }

}  // namespace emaki
