// SPDX-License-Identifier: GPL-2.0-or-later
#include "Cli.h"

#include <iostream>

int main(int argc, char **argv)
{
    return quorvit::cli::run(argc, argv, std::cout, std::cerr);
}
