// Placeholder until the command-line tool lands.
#include <cstdio>
#include "tovracom.h"
int main() { std::fputs("tovra: not built yet\n", stderr); return t5_comwork_finished() ? 1 : 2; }
