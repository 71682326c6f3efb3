// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "settings/CaptionTables.h"

#include <QString>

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

} // namespace quorvit::gui
