#include "testenvironment.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

// The main of every test program without windows.
int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!PrepareTestEnvironment(home))
        return 2;
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
