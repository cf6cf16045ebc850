// korvana-sign: the release tool.

#include <iostream>
#include <string>
#include <vector>

#include "tools/SignCommands.h"

// Skips argv[0], so arguments[0] is the command; the tool's result becomes the exit status.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return korvana::tools::RunSignTool(arguments, std::cout, std::cerr);
}
