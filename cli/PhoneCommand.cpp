#include "Cli.h"

#include <ostream>

namespace quorvit::cli {

int runUpload(int, char **, std::ostream &, std::ostream &err)
{
    err << "quorvit-cli: not available yet\n";
    return kFailure;
}

int runDelete(int, char **, std::ostream &, std::ostream &err)
{
    err << "quorvit-cli: not available yet\n";
    return kFailure;
}

int runStatus(int, char **, std::ostream &, std::ostream &err)
{
    err << "quorvit-cli: not available yet\n";
    return kFailure;
}

} // namespace quorvit::cli
