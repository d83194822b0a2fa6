// Placeholder until the simulator lands.
#include <cstdio>
int main() { std::fputs("tovra-sim: not built yet\n", stderr); return 1; }
