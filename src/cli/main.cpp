#include "cli/cli_main.h"

int main(int argc, char* argv[]) {
    return tavorin::cli::runCli(argc, argv);
}
