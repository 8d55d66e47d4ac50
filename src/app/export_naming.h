#pragma once

#include "model/project.h"

#include <QString>

// The file names suggested by the export dialogs.
namespace tavorin::ExportNaming {

// The name suggested for the built-in sample project, used as it stands.
QString sampleFilename();

// `text` made safe as a file name: every character other than a letter, mark or digit of any
// script, "-" or "_" becomes "_"; then each "__" becomes "_" in one left-to-right pass; then
// "_" and "-" are stripped from both ends. The result may be empty.
QString sanitizedFilename(const QString& text);

// The project's name, or "Tavorin_Project" when it is empty, sanitised.
QString projectFilename(const Project& project);

// The same name followed by "_report", sanitised.
QString reportFilename(const Project& project);

}  // namespace tavorin::ExportNaming
