// TestMain.cpp -- gtest entry for every test program: a QApplication on the offscreen
// platform when there is no display (gtest_discover_tests runs the binary at build time,
// outside the CTest environment). Every test is also watched for a paint that starts inside
// another one: such a paint stops all repainting for good on window systems that lock their
// buffer while painting, whichever window does it.
#include "support/NestedPaintProbe.h"

#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

/// What the watch knows across the run; gtest owns the two objects that use it.
struct TNestedPaintRecord
{
    std::unique_ptr<TNestedPaintProbe> Probe;
    int NestedBefore = 0;
    QStringList Offenders;
};

TNestedPaintRecord record;

/// Names each test during which a nested paint started.
class TNestedPaintListener : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        record.NestedBefore = record.Probe ? record.Probe->Nested : 0;
    }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (record.Probe && record.Probe->Nested > record.NestedBefore)
            record.Offenders << QString("%1.%2").arg(test.test_suite_name(), test.name());
    }
};

/// Watches from the first test to the last and fails the run when any test had one.
class TNestedPaintEnvironment : public ::testing::Environment
{
    void SetUp() override { record.Probe = std::make_unique<TNestedPaintProbe>(); }
    void TearDown() override
    {
        EXPECT_TRUE(record.Offenders.isEmpty())
            << "a widget was painted inside another's paint in: " << record.Offenders.join(", ").toStdString();
        record.Probe.reset();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::AddGlobalTestEnvironment(new TNestedPaintEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TNestedPaintListener);
    return RUN_ALL_TESTS();
}
