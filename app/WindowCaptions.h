// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "reading/BookReading.h"
#include "settings/CaptionTables.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// The core's caption tables name each caption's control by its object name;
// these put the texts there.
namespace quorvit::gui {

// Sets the caption of the control of window named target: the title of the
// window itself (settings::kWindowTitle), of a menu or of a group box; the
// text of a menu item, a button or a label. A target that names no control
// changes nothing.
void applyCaption(QWidget *window, std::string_view target, const QString &caption);

// Every caption of the list (Windows-1251 texts), in its order.
void applyCaptions(QWidget *window, const std::vector<settings::CaptionText> &captions);

// Where a set step goes, with its direction's arrow: "war: набор 3 из 5 →",
// "← war: набор 1 из 5"; empty for nowhere. target: Windows-1251.
QString stepTarget(reading::Direction direction, const std::optional<std::string> &target);
// A set step's command: its caption (with its mnemonic), then where it goes;
// the caption alone when it goes nowhere.
QString stepCaption(const QString &caption, reading::Direction direction, const std::optional<std::string> &target);

} // namespace quorvit::gui
