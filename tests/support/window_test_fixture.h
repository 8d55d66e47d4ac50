#pragma once

#include "app/document_window.h"
#include "app/update_checker.h"
#include "model/project_document.h"
#include "support/widget_driving.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavorin::testing {

// Opens document windows as the application does and deletes whatever is left of them
// afterwards, unsaved or not.
class WindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const QPointer<DocumentWindow>& window : windows_) {
            delete window.data();
        }
        deleteClosedWidgets();
    }

    DocumentWindow& openWindow(const Project& project, std::optional<QString> path = {}) {
        auto* window = new DocumentWindow(ProjectDocument{project}, std::move(path), updates_);
        windows_.append(window);
        window->show();
        return *window;
    }

    // Writes the project to a file in the test's folder and returns its path.
    QString writeProjectFile(const Project& project, const QString& name) {
        const QString path = folder_.filePath(name);
        EXPECT_FALSE(ProjectDocument{project}.writeFile(path).has_value());
        return path;
    }

    UpdateChecker updates_;
    QTemporaryDir folder_;
    QList<QPointer<DocumentWindow>> windows_;
};

}  // namespace tavorin::testing
