#pragma once

#include <QString>

class QWidget;

namespace tavorin {

class OpenDocument;

// Saving a document window's project, and the Save / Discard / Cancel question before
// unsaved changes would be lost. Dialogs are modal to the window and wait for the answer.
class DocumentSaveFlow {
public:
    DocumentSaveFlow(OpenDocument& document, QWidget& window);

    // Saves to the document's file, or asks for one first when it has none. False when the
    // user cancelled or the write failed (the failure is shown).
    bool save();
    // Asks for a file, then saves there.
    bool saveAs();

    // True when going on loses nothing: the document has no unsaved changes, or the user
    // chose Save (and the save succeeded) or Discard. False on Cancel. `consequence` ends
    // the question: "before closing", "before its project is replaced", ...
    bool resolveUnsavedChanges(const QString& consequence);

private:
    bool saveTo(const QString& path);

    OpenDocument& document_;
    QWidget& window_;
};

}  // namespace tavorin
