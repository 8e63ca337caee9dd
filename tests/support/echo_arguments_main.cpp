// Writes the arguments the program reads, as UTF-8, one a line, to the standard output: the tests
// start it with texts outside the ANSI code page to see them arrive intact.

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "shell/command_line.h"

int main(int argc, char** argv) {
    // Bytes as they are, with no line-ending translation.
    _setmode(_fileno(stdout), _O_BINARY);
    for (const std::string& argument : lumivane::program_arguments(argc, argv)) {
        std::fwrite(argument.data(), 1, argument.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
