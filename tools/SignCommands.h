#pragma once

// The commands of korvana-sign, apart from the process so that tests run them as the tool does.

#include <ostream>
#include <string>
#include <vector>

namespace korvana::tools {

// arguments: without the program name. Returns the exit status: 0 done (for verify: the
// signature is good), 1 the work failed (for verify: the signature is not good), 2 a usage error.
int RunSignTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace korvana::tools
