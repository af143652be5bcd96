/*
 * Hands the command line to KorvandelMain and returns its exit status.
 */
#include "app/control/startup.h"

int main(int argc, char** argv) { return korv::KorvandelMain(argc, argv); }
