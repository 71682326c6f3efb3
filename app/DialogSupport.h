#pragma once

#include <QString>

#include <string_view>

class QWidget;

namespace quorvit {
class SettingsFile;
}

// What the secondary windows share: their frame and the two caption rules.
namespace quorvit::gui {

// A top-level window with a fixed client area and only a close box. The
// secondary windows have no parent: disabling the main window while one of
// them is open must not disable it too.
void setUpDialogFrame(QWidget *window, int clientWidth, int clientHeight);

// Puts a window in the middle of its screen.
void centreOnScreen(QWidget *window);

// Read with default: the language section's text of key, else builtInUtf8.
QString captionWithDefault(const SettingsFile &file, std::string_view language, std::string_view key,
                           std::string_view builtInUtf8);

// Read if present: calls apply with the language section's text of key, only
// when the key exists.
template <typename Apply>
void captionIfPresent(const SettingsFile &file, std::string_view language, std::string_view key, Apply apply);

} // namespace quorvit::gui

#include "QtText.h"
#include "settings/InterfaceTexts.h"

template <typename Apply>
void quorvit::gui::captionIfPresent(const SettingsFile &file, std::string_view language, std::string_view key,
                                    Apply apply)
{
    if (auto text = readIfPresent(file, language, key))
        apply(fromW1251(*text));
}
