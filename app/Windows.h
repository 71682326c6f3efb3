#pragma once

#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm5.h"
#include "TForm6.h"

#include <memory>
#include <string>

// The program's six windows, made in the order they need: the dialogs read
// their texts from the language section that the main window's set-up chose.
struct Windows {
    // phone: the phone access library, or nullptr when none could be loaded
    // (libraryProblem then tells why).
    explicit Windows(quorvit::PhoneLibrary *phone, std::string libraryProblem = {});
    ~Windows();
    Windows(const Windows &) = delete;
    Windows &operator=(const Windows &) = delete;

    std::unique_ptr<TForm1> main;
    std::unique_ptr<TForm2> about;
    std::unique_ptr<TForm3> autoUrl;
    std::unique_ptr<TForm4> autoCaption;
    std::unique_ptr<TForm5> split;
    std::unique_ptr<TForm6> options;
};
