// QUORVA_FISH entry: without arguments the GUI role, with "--worker" the worker role.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 1) return 0;
  if (argc == 2 && std::strcmp(argv[1], "--worker") == 0) return 2;
  return 2;
}
