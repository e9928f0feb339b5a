/*
 * Passes the arguments and environment to RunMain, whose result becomes the exit status.
 */
#include "shell/run.h"

extern char** environ;

int main(int argc, char** argv) { return vigilon::RunMain(argc, argv, environ); }
