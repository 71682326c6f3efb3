#include "Cli.h"

#include <ostream>

namespace quorvit::cli {

int run(int, char **, std::ostream &, std::ostream &err)
{
    err << "quorvit-cli: no command yet\n";
    return 2;
}

} // namespace quorvit::cli
