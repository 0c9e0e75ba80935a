#include "testenvironment.h"

#include <gtest/gtest.h>
#include <QApplication>

// The main of every test program with windows (offscreen).
int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!PrepareTestEnvironment(home))
        return 2;
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
