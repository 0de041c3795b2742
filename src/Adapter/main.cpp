/*
 * Entry point that passes the arguments to RunProcess and returns its status.
 */
#include "Adapter/process_main.h"

int main(int argc, char** argv) {
    return plom::RunProcess(argc, argv);
}
