#pragma once

#include "settings/CaptionTables.h"

#include <QString>

#include <string_view>
#include <vector>

class QWidget;

namespace quorvit {
class SettingsFile;
}

// Captions reach the controls by their object names, as the caption tables
// list them.
namespace quorvit::gui {

// How a language section's text replaces a caption.
enum class CaptionRule {
    IfPresent,   // only when the key exists (an empty value included)
    WithDefault, // the stored text, else the built-in one
};

// Sets the caption of the control of window named objectName: the title of
// the window itself (captions::kWindowTitle), of a menu or of a group box; the
// text of a menu item, a button or a label.
void applyCaption(QWidget *window, std::string_view objectName, const QString &caption);

// Every built-in caption of table.
void applyBuiltInCaptions(QWidget *window, const std::vector<captions::CaptionEntry> &table);

// Every caption of table from the language section, by rule.
void applyCaptions(QWidget *window, const std::vector<captions::CaptionEntry> &table, const SettingsFile &file,
                   std::string_view language, CaptionRule rule);

// One text read with default: the language section's, else the built-in one.
QString captionWithDefault(const SettingsFile &file, std::string_view language, const captions::CaptionEntry &entry);

} // namespace quorvit::gui
