// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"

#include <QImage>

#include <string_view>

namespace quorvit::preview {

struct PreviewOptions {
    PhoneModel model = PhoneModel::C350;
    int scale = 2;          // desktop pixels per phone pixel
    bool wholePage = false; // the whole page as one tall picture, else the first screen
};

// A page body as the phone's browser shows it: the page's title in a bar
// above, the body laid out at the model's screen width (text, line breaks,
// paragraphs, links), everything scaled. body is the bytes a page file holds
// behind its header, read as UTF-8 as the phone reads them, so bytes that are
// not UTF-8 show as replacement characters. Needs a QGuiApplication.
QImage renderPage(std::string_view body, const PreviewOptions &options);

} // namespace quorvit::preview
