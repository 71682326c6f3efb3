// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"

#include <iostream>

// The preview program that `quorvit-cli preview` runs: the one part of the
// command line that draws with QtGui. Its arguments are preview's own, the
// first being "preview".
int main(int argc, char **argv)
{
    return quorvit::cli::drawPreview(argc, argv, std::cout, std::cerr);
}
