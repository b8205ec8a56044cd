// TestMain.cpp -- gtest entry for every test program: a QApplication on the offscreen
// platform when there is no display (gtest_discover_tests runs the binary at build time,
// outside the CTest environment).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
