#pragma once

#include <QString>

#include <optional>
#include <string>

// The GUI's edge: the core keeps Windows-1251 bytes, the widgets show QStrings.
namespace quorvit::gui {

// A Windows-1251 text for a widget.
QString fromW1251(const std::string &text);

// The Windows-1251 form of a widget's text; nothing when it holds a character
// the code page cannot hold.
std::optional<std::string> toW1251(const QString &text);

// The first character of text that Windows-1251 cannot hold, if any.
std::optional<QChar> firstUnencodable(const QString &text);

// Native paths (file rows) are UTF-8.
inline QString fromNative(const std::string &path) { return QString::fromStdString(path); }
inline std::string toNative(const QString &path) { return path.toStdString(); }

} // namespace quorvit::gui
