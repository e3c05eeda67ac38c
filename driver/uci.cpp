#include "driver/uci.h"

void runUci() {}
int handleUciLine(char*) { return 1; }
void resetUci() {}
