#include <cstdio>
int main(int argc, char** argv) { if (argc > 1) { std::FILE* f = std::fopen(argv[1], "wb"); if (f) std::fclose(f); } return 0; }
