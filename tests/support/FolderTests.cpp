#include "TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace orvtest {

namespace {
// Filled while the program's files are initialised, before main: a local static, so that it
// exists whichever file comes first.
std::map<std::string, FolderTestRun>& folderTests()
{
    static std::map<std::string, FolderTestRun> tests;
    return tests;
}

std::string testName(const char* sourceFile)
{
    std::string name = sourceFile;
    const std::string::size_type slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::string::size_type dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}
}

int addFolderTest(const char* sourceFile, FolderTestRun run)
{
    const bool added = folderTests().emplace(testName(sourceFile), run).second;
    if (!added) {
        std::fprintf(stderr, "two tests named %s in one program\n", testName(sourceFile).c_str());
        std::abort();
    }
    return int(folderTests().size());
}

// <program> <test file name without .cpp> [QtTest arguments...]
int runFolderTest(int argc, char** argv)
{
    const auto found = argc > 1 ? folderTests().find(argv[1]) : folderTests().end();
    if (found == folderTests().end()) {
        std::fprintf(stderr, "usage: %s <test> [QtTest arguments]; the tests:\n", argc > 0 ? argv[0] : "");
        for (const auto& [name, run] : folderTests())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The test sees its arguments as its own program would: the name is taken out.
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    int count = argc - 1;
    return found->second(count, arguments.data());
}

} // namespace orvtest
