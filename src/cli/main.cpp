#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mirscript-cli COMMAND ...\n");
        return 2;
    }
    std::fprintf(stderr, "unknown command: %s\n", argv[1]);
    return 2;
}
