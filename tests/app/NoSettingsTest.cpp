// NoSettingsTest.cpp -- a run that saves and opens files through Qt's real file dialogs
// leaves nothing in the user's home (no QtProject.conf), and every file dialog opens in the
// folder of the last one. Its own program: the user's settings path is fixed by the first
// use of QSettings in a process, so nothing else may run before it.
#include "support/SimulatedRig.h"
#include "app/Unit1.h"
#include "app/UnitQtDialogs.h"
#include "audio/UnitMyBass.h"
#include "common/UnitClock.h"
#include "measure/UnitSpectrum.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

/// Files below `folder`, relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

/// Answers the next file dialogs with `answers`, one each, and records the folder each one
/// opened in.
struct TDialogAnswerer
{
    QStringList answers;
    QStringList openedIn;
    QTimer timer;
    TDialogAnswerer()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible() || answers.isEmpty())
                return;
            openedIn << QDir(dialog->directory()).absolutePath();
            dialog->selectFile(answers.takeFirst());
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer.start();
    }
};

} // namespace

TEST(NoSettings, SavingAndOpeningLeaveNothingInTheHome)
{
    QTemporaryDir root;
    const QString home = root.filePath("home");
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", home.toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");

    // Without the program's set-up, a file dialog alone writes Qt's settings file there.
    // (This also shows the test looks in the right place.)
    {
        QFileDialog probe;
    }
    EXPECT_TRUE(QFile::exists(home + "/.config/QtProject.conf")) << filesBelow(home).join(' ').toStdString();
    ASSERT_TRUE(QDir(home).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(home));

    KeepNoSettingsBetweenRuns();
    TQtDialogs qtDialogs;
    SetDialogs(&qtDialogs);
    TVirtualClock clock;
    UseSimulatedRig(clock);
    {
        auto form = std::make_unique<TForm1>();
        form->Timer1->stop();
        form->show();
        form->Edit2->setText("300");
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        form->Timer1Timer();
        ASSERT_GT(Spectrum.Spectra[1].Count, 0);

        const QString data = root.filePath("data");
        const QString other = root.filePath("other");
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QDir().mkpath(other));
        TDialogAnswerer answerer;
        answerer.answers = {data + "/first.dat", data + "/first.dat", other + "/table.csv", other + "/second.dat"};
        form->SaveSpectrum->trigger();
        form->OpenSpectrum->trigger();
        form->ExportSpectraCsv->trigger();
        form->SaveSpectrum->trigger();
        EXPECT_TRUE(answerer.answers.isEmpty());
        EXPECT_TRUE(QFile::exists(data + "/first.dat"));
        EXPECT_TRUE(QFile::exists(other + "/table.csv"));
        EXPECT_TRUE(QFile::exists(other + "/second.dat"));
        // Each dialog after the first opened where the one before was answered.
        ASSERT_EQ(answerer.openedIn.size(), 4);
        EXPECT_EQ(answerer.openedIn[1], QDir(data).absolutePath());
        EXPECT_EQ(answerer.openedIn[2], QDir(data).absolutePath());
        EXPECT_EQ(answerer.openedIn[3], QDir(other).absolutePath());
    }
    StopSimulatedRig();
    SetDialogs(nullptr);

    EXPECT_EQ(filesBelow(home).join(" ").toStdString(), "");
}
