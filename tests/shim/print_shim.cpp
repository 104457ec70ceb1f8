// Prints the notification shim as a workspace window of the given origin gets it.
#include <iostream>

#include "src/window/origin_script.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: print_shim ORIGIN\n";
    return 2;
  }
  std::cout << korvana::shim_script_for(argv[1]);
  return 0;
}
