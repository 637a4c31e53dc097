/*
 * Passes the command line to velmora::run, whose result becomes the exit status.
 */
#include "src/service/startup.h"

int main(int argc, char** argv) {
    return velmora::run(argc, argv);
}
