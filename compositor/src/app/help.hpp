#pragma once
#include <cstdio>

namespace halvoren {

void printHelp(FILE* out);
void printVersion(FILE* out);

} // namespace halvoren
