#pragma once

#include <iosfwd>

namespace quorvit::cli {

// Runs the command line: what the GUI would put on its console goes to out,
// what it would show in an error box goes to err. Returns the exit status:
// 0 success, 1 the work failed, 2 a usage error.
int run(int argc, char **argv, std::ostream &out, std::ostream &err);

} // namespace quorvit::cli
