#pragma once

#include "app/document_controller.h"
#include "app/update_checker.h"

#include <QApplication>

namespace tavorin {

// The application: starts the crash reporter, sets up the dark appearance and the application's
// names and icon, starts the update checker once the event loop runs, and opens the project
// files named on the command line (or one untitled blank project). Quits when the last window
// closes.
class TavorinApp {
public:
    TavorinApp(int& argc, char** argv);

    int run();

private:
    QApplication application_;
    UpdateChecker updates_;
    DocumentController documents_;
};

}  // namespace tavorin
