// UnitWaveFunctionCsv.h -- the wave function store's pairs as a table with the angles that
// both modes use.
#pragma once

#include "common/UnitDataType.h"

#include <QString>
#include <string>

/// Heading "alpha_deg,theta_deg,phi_deg,amplitude", then one record per stored pair in the
/// store's order: alpha, theta and phi derived from it (TWaveFunction::ThetaFromAlpha /
/// PhiFromAlpha) and the amplitude, every number as CsvNumber.
std::string WaveFunctionCsv(const TDatenWaveFunction& values);

/// WaveFunctionCsv written to `fileName` (WriteCsvFile); "" or the message for the user.
QString ExportWaveFunctionCsv(const TDatenWaveFunction& values, const QString& fileName);
