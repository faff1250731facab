/*
 * Hands the process's arguments to wexo::run and returns its exit status.
 */
#include "lib/lib.h"

int main(int argc, char** argv) { return wexo::run(argc, argv); }
