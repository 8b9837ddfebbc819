#include "lib/run.hpp"

// Command-line arguments are deliberately not read.
int main() {
  velmora::run();
  return 0;
}
