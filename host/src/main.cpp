/*
 * Hands control to run(); a normal return gives exit status 0.
 */
#include "app/run.hpp"

int main() { inkvoyage::run(); }
