#pragma once

#include "store/wall_builder.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace tavorin {

// "New Wall…": rows and columns of panels, a panel's resolution and, for bezel compensation,
// its active size and the gaps in millimetres, or a projector overlap; the mounting and the
// output type. A line below says what canvas the wall makes, or what is wrong, and OK stays
// disabled while the wall is impossible.
class NewWallDialog : public QDialog {
    Q_OBJECT

public:
    // The output types offered, each with its label ("NDI Output"), in menu order.
    using OutputChoice = QPair<QString, OutputType>;

    NewWallDialog(const QString& suggestedName, const QList<OutputChoice>& outputTypes,
                  const CanvasLimit& limit, QWidget* parent = nullptr);

    // The wall as the fields describe it.
    WallSpec spec() const;
    // The summary or error line shown under the fields.
    QString summary() const;
    bool canAccept() const;

private:
    enum Spacing { noSpacing, bezelGaps, projectorOverlap };

    void buildForm(const QString& suggestedName, const QList<OutputChoice>& outputTypes);
    void refresh();

    CanvasLimit limit_;
    QLineEdit* name_ = nullptr;
    QSpinBox* rows_ = nullptr;
    QSpinBox* columns_ = nullptr;
    QSpinBox* panelWidth_ = nullptr;
    QSpinBox* panelHeight_ = nullptr;
    QComboBox* spacing_ = nullptr;
    QDoubleSpinBox* panelWidthMm_ = nullptr;
    QDoubleSpinBox* panelHeightMm_ = nullptr;
    QDoubleSpinBox* gapHorizontalMm_ = nullptr;
    QDoubleSpinBox* gapVerticalMm_ = nullptr;
    QDoubleSpinBox* overlap_ = nullptr;
    QComboBox* overlapUnit_ = nullptr;
    QComboBox* rotation_ = nullptr;
    QComboBox* outputType_ = nullptr;
    QWidget* bezelFields_ = nullptr;
    QWidget* overlapFields_ = nullptr;
    QLabel* summary_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace tavorin
