// WaveFunctionCsvTest.cpp -- the wave function pairs as a table: both angles derived from
// alpha, the store's order, "." in any locale.
#include "wavefunction/UnitWaveFunctionCsv.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>
#include <QFile>
#include <clocale>

TEST(WaveFunctionCsv, PairsWithThetaAndPhi)
{
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));
    TDatenWaveFunction values;
    values.X = {0, 0, 90, 180, 270, 400};
    values.Y = {0, 1.5, 0.25, 2, 0.0001, 7};
    values.Count = 5;
    // theta = arccos((cos alpha - 1) / 2): 90 at 0, 120 at 90 and 270, 180 at 180; 0 beyond 360.
    const std::string expected = "alpha_deg,theta_deg,phi_deg,amplitude\r\n"
                                 "0.000000,90.000000,0.000000,1.500000\r\n"
                                 "90.000000,120.000000,90.000000,0.250000\r\n"
                                 "180.000000,180.000000,180.000000,2.000000\r\n"
                                 "270.000000,120.000000,270.000000,0.000100\r\n"
                                 "400.000000,0.000000,0.000000,7.000000\r\n";
    EXPECT_EQ(WaveFunctionCsv(values), expected);
    QTemporaryDir dir;
    ASSERT_EQ(ExportWaveFunctionCsv(values, dir.filePath("w.csv")), QString());
    QFile file(dir.filePath("w.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), expected);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    values.Count = 0;
    EXPECT_EQ(WaveFunctionCsv(values), "alpha_deg,theta_deg,phi_deg,amplitude\r\n");
    values.Count = 99; // more than the arrays hold: only what they hold
    EXPECT_EQ(WaveFunctionCsv(values), expected);
}
