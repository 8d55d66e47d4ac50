#pragma once

#include <functional>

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

}  // namespace tavorin
