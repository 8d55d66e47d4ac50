#pragma once

#include <QString>

#include <functional>
#include <optional>

class QPushButton;

namespace tavorin {

// The seven file operations a document window offers to the views inside it.
struct ProjectFileActions {
    std::function<void()> exportCurrent;
    std::function<void()> exportSample;
    std::function<void()> exportReport;
    std::function<void()> previewReport;
    std::function<void()> importProject;
    std::function<void()> loadSample;
    std::function<void()> resetBlank;
};

// A push button that runs one of the file actions; disabled when there are none (outside a
// window) or that one is not set.
QPushButton* fileActionButton(const QString& text, const std::optional<ProjectFileActions>& actions,
                              std::function<void()> ProjectFileActions::*action);

}  // namespace tavorin
