// Prints a page script the host injects, so it can be tested in a DOM: the opener's click
// handler, or (with `relay ORIGIN...`) the bridge relay for those origins.
#include <iostream>
#include <string_view>
#include <vector>

#include "bridge/relay_script.hpp"
#include "opener/opener.hpp"

int main(int argc, char **argv) {
  if (argc > 1 && std::string_view(argv[1]) == "relay") {
    const std::vector<std::string> origins(argv + 2, argv + argc);
    std::cout << inkvoyage::bridge::relay_script("inkvoyage", origins);
    return 0;
  }
  std::cout << inkvoyage::opener::page_script();
}
