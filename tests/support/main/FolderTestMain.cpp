// The main of a folder's test program: runs the test its first argument names.
#include "TestEnvironment.h"

int main(int argc, char** argv)
{
    return orvtest::runFolderTest(argc, argv);
}
