// Prints the opener's page script, so the click rules can be tested in a DOM.
#include <iostream>

#include "opener/opener.hpp"

int main() { std::cout << inkvoyage::opener::page_script(); }
