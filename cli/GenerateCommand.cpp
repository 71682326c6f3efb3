#include "Cli.h"

#include <ostream>

namespace quorvit::cli {

int runGenerate(int, char **, std::ostream &, std::ostream &err)
{
    err << "quorvit-cli: not available yet\n";
    return kFailure;
}

} // namespace quorvit::cli
