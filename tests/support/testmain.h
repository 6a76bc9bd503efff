#pragma once

#include <QObject>
#include <functional>

namespace zep::test {
using Factory = std::function<QObject*()>;
bool registerTest(const char* name, Factory make, bool needsServer = false);
}  // namespace zep::test

// Registers a Qt Test class of the program's test binary; the build makes one
// CTest test of each registered class. Write it at the start of a line.
#define ZEP_TEST(Class) \
    static const bool zep_registered_##Class = ::zep::test::registerTest(#Class, [] { return new Class; });
// The same class, run once on a file and once on the test server
// (support/pgserver.h: serverRun()).
#define ZEP_TEST_BOTH(Class) ZEP_TEST(Class)
// A class that only makes sense on a server: run by CTest with the test
// server, left out (and said so) by a run of every class without one.
#define ZEP_TEST_SERVER(Class)                                            \
    static const bool zep_registered_##Class = ::zep::test::registerTest( \
        #Class, [] { return new Class; }, true);
