/*
 * Passes the arguments to run() and returns its result as exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv)
{
    return zep::app::run(argc, argv);
}
