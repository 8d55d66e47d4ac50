#pragma once

#include <QColor>
#include <QString>

#include <QIcon>
#include <QList>

#include <functional>

class QAction;
class QFrame;
class QImage;
class QMenu;
class QObject;
class QLabel;
class QLayout;
class QLineEdit;
class QToolButton;
class QWidget;

namespace tavorin {

class LivePreview;

// The small pieces the workspace's cards are made of, and the colour helpers the editor shares.
namespace CanvasWorkspaceStyle {

QString rgba(const QColor& colour);
QColor withAlpha(QColor colour, double opacity);
// Makes `frame` a card named `objectName`: sRGB 0.12, 0.12, 0.14 with a faint white border,
// corner radius 12.
void makeCard(QFrame* frame, const QString& objectName);
QLabel* text(const QString& content, const QColor& colour, double pointSize, bool bold = false,
             bool monospaced = false);
// The same on one line that never widens its card: cut with an ellipsis, the full text in
// its tooltip (see ElidedLabel).
QLabel* elidedText(const QString& content, const QColor& colour, double pointSize, bool bold = false,
                   bool monospaced = false);
QLabel* symbol(const QString& name, const QColor& colour, int size);
QLabel* dot(const QColor& colour, int size);
// Repaint a dot or a text label made above in another colour, in place.
void recolourDot(QLabel* dot, const QColor& colour);
void recolourText(QLabel* label, const QColor& colour);
// A field for a whole number of at least 0 (up to 18 digits).
QLineEdit* integerField(const QString& objectName, int width);
QToolButton* iconButton(const QString& symbol, const QColor& colour, const QString& help,
                        const QString& objectName);
// A preview in a card: a dark rounded frame named `objectName` with a header (the eye symbol,
// `title`, the `details`, and a close button named `closeName` at the far end) above the
// live picture (see LivePreview), 160 points high, showing `placeholder` without a picture.
struct PreviewPanel {
    QFrame* frame;
    QToolButton* close;
    LivePreview* picture;
};
PreviewPanel previewPanel(const QString& objectName, const QString& title,
                          const QList<QWidget*>& details, const QString& closeName,
                          std::function<QImage()> picture, const QString& placeholder);
// A menu item that runs `action` (tied to `context`'s lifetime).
QAction* menuItem(QMenu* menu, const QIcon& icon, const QString& text, QObject* context,
                  std::function<void()> action);
// Deletes every item and widget of a layout.
void clear(QLayout* layout);

}  // namespace CanvasWorkspaceStyle
}  // namespace tavorin
