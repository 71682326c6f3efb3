// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "PhoneModel.h"

namespace quorvit {

// A model's screen, for the preview of a page. Sizes as public device data
// give them (the WURFL device database: C350 96 x 65, C650 128 x 128; the C550
// is the C650's sibling with the same screen). fontPixels is the height of
// the browser's text, chosen so that a line holds about as many characters as
// the same data give for the browser (C350 14, C650 16).
struct PhoneScreen {
    int width = 0;
    int height = 0;
    int fontPixels = 0;
};

inline constexpr PhoneScreen phoneScreen(PhoneModel model)
{
    switch (model) {
    case PhoneModel::C350: return {96, 65, 10};
    case PhoneModel::C550: return {128, 128, 13};
    case PhoneModel::C650: return {128, 128, 13};
    }
    return {96, 65, 10};
}

} // namespace quorvit
