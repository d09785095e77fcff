#pragma once
// Forwards to the shared helpers: HttpFetchTest.cpp still includes this name
// and calls ReadWholeFile.
#include <fstream>  // HttpFetchTest.cpp writes files with it

#include "support/TestPaths.h"

namespace tpt::test {

inline std::string ReadWholeFile(const std::wstring& path) {
    return ReadFileText(path);
}

}  // namespace tpt::test
