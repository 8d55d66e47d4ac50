/*
 * Collects a video-wall description in a form and keeps a live verdict on it. buildForm creates
 * the fields and wires every change to refresh. refresh reads the form back through spec, asks
 * WallBuilder for the canvas size under limit_, then sets the summary line and whether OK is
 * enabled. Callers read the same spec after acceptance, so the preview and the result come from
 * one reading of the fields. The chosen spacing mode decides which optional parts of the spec are
 * filled and which group of fields is visible.
 */
#include "views/new_wall_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavorin {

namespace {

// Upper bound of each pixel field and of the overlap field, whichever overlap unit is chosen.
constexpr int kLargestPanelSide = 32768;
constexpr double kLargestMillimetres = 100000;

// Counts start at 1, so the wall can never have zero rows or columns.
QSpinBox* countField(int value, int maximum) {
    auto* field = new QSpinBox;
    field->setRange(1, maximum);
    field->setValue(value);
    return field;
}

QSpinBox* pixelField(int value) {
    auto* field = new QSpinBox;
    field->setRange(1, kLargestPanelSide);
    field->setValue(value);
    field->setSuffix(QStringLiteral(" px"));
    return field;
}

// Zero is allowed here, unlike in the pixel fields, and values keep one decimal, so 3.5 mm stays
// 3.5.
QDoubleSpinBox* millimetreField(double value) {
    auto* field = new QDoubleSpinBox;
    field->setRange(0, kLargestMillimetres);
    field->setDecimals(1);
    field->setValue(value);
    field->setSuffix(QStringLiteral(" mm"));
    return field;
}

// Two fields side by side with "×" between them.
QWidget* pair(QWidget* first, QWidget* second) {
    // Both fields get stretch 1, so they split the row's width evenly while the sign keeps its
    // natural width. Zero margins keep the row flush with the form's single fields.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first, 1);
    layout->addWidget(new QLabel(QStringLiteral("\u00d7")));
    layout->addWidget(second, 1);
    return row;
}

// Always three decimals, so 2.5 reads "2.500".
QString metres(double value) {
    return QString::number(value, 'f', 3);
}

}  // namespace

NewWallDialog::NewWallDialog(const QString& suggestedName, const QList<OutputChoice>& outputTypes,
                             const CanvasLimit& limit, QWidget* parent)
    : QDialog(parent), limit_(limit) {
    setObjectName(QStringLiteral("NewWallDialog"));
    setWindowTitle(QStringLiteral("New Wall"));
    // refresh must come after buildForm because it reads every field. It also sets the first
    // summary and OK state before the dialog is shown.
    buildForm(suggestedName, outputTypes);
    refresh();
}

void NewWallDialog::buildForm(const QString& suggestedName,
                              const QList<OutputChoice>& outputTypes) {
    name_ = new QLineEdit(suggestedName);
    // The defaults are a 2 × 2 wall of 1920 × 1080 panels. Rows and columns are capped by
    // WallSpec::kMaxPanels.
    rows_ = countField(2, WallSpec::kMaxPanels);
    columns_ = countField(2, WallSpec::kMaxPanels);
    panelWidth_ = pixelField(1920);
    panelHeight_ = pixelField(1080);
    spacing_ = new QComboBox;
    // Each item carries its Spacing value as data. spec and refresh compare currentData against
    // that value, not against the item's position.
    spacing_->addItem(QStringLiteral("None: panels edge to edge"), noSpacing);
    spacing_->addItem(QStringLiteral("Bezel gaps in millimetres"), bezelGaps);
    spacing_->addItem(QStringLiteral("Projector overlap"), projectorOverlap);
    // Index 1 makes bezel gaps the starting mode.
    spacing_->setCurrentIndex(1);
    panelWidthMm_ = millimetreField(1210);
    panelHeightMm_ = millimetreField(680.6);
    gapHorizontalMm_ = millimetreField(3.5);
    gapVerticalMm_ = millimetreField(3.5);
    overlap_ = new QDoubleSpinBox;
    overlap_->setRange(0, kLargestPanelSide);
    overlap_->setDecimals(1);
    overlap_->setValue(15);
    overlapUnit_ = new QComboBox;
    // The data is true for percent and false for pixels. spec passes it on as the overlap's second
    // value.
    overlapUnit_->addItem(QStringLiteral("%"), true);
    overlapUnit_->addItem(QStringLiteral("px"), false);
    rotation_ = new QComboBox;
    // Each item holds its Rotation as an int, and spec casts it back.
    rotation_->addItem(QStringLiteral("Upright"), int(Rotation::r0));
    rotation_->addItem(QStringLiteral("On their side, turned 90\u00b0"), int(Rotation::r90));
    rotation_->addItem(QStringLiteral("Upside down, 180\u00b0"), int(Rotation::r180));
    rotation_->addItem(QStringLiteral("On their side, turned 270\u00b0"), int(Rotation::r270));
    outputType_ = new QComboBox;
    // With an empty list the combo stays empty. spec then leaves outputType at its default, and
    // refresh keeps OK disabled.
    for (const OutputChoice& choice : outputTypes) {
        outputType_->addItem(choice.first, int(choice.second));
    }

    // Each mode's fields live in their own widget, so refresh can show or hide the group as a
    // whole.
    bezelFields_ = new QWidget;
    auto* bezelForm = new QFormLayout(bezelFields_);
    bezelForm->setContentsMargins(0, 0, 0, 0);
    bezelForm->addRow(QStringLiteral("Active area:"), pair(panelWidthMm_, panelHeightMm_));
    bezelForm->addRow(QStringLiteral("Gaps (across \u00d7 down):"),
                      pair(gapHorizontalMm_, gapVerticalMm_));
    overlapFields_ = new QWidget;
    auto* overlapForm = new QFormLayout(overlapFields_);
    overlapForm->setContentsMargins(0, 0, 0, 0);
    overlapForm->addRow(QStringLiteral("Overlap:"), pair(overlap_, overlapUnit_));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QStringLiteral("Rows \u00d7 columns:"), pair(rows_, columns_));
    form->addRow(QStringLiteral("Panel resolution:"), pair(panelWidth_, panelHeight_));
    form->addRow(QStringLiteral("Panels mounted:"), rotation_);
    form->addRow(QStringLiteral("Between panels:"), spacing_);
    form->addRow(bezelFields_);
    form->addRow(overlapFields_);
    form->addRow(QStringLiteral("Outputs:"), outputType_);

    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("NewWallSummary"));
    summary_->setWordWrap(true);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Create Wall"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Fixed object names let each field be found with findChild, whatever the layout.
    const std::pair<QWidget*, const char*> names[] = {{name_, "wallName"},
                                                      {rows_, "wallRows"},
                                                      {columns_, "wallColumns"},
                                                      {panelWidth_, "wallPanelWidth"},
                                                      {panelHeight_, "wallPanelHeight"},
                                                      {spacing_, "wallSpacing"},
                                                      {panelWidthMm_, "wallPanelWidthMm"},
                                                      {panelHeightMm_, "wallPanelHeightMm"},
                                                      {gapHorizontalMm_, "wallGapHorizontalMm"},
                                                      {gapVerticalMm_, "wallGapVerticalMm"},
                                                      {overlap_, "wallOverlap"},
                                                      {overlapUnit_, "wallOverlapUnit"},
                                                      {rotation_, "wallRotation"},
                                                      {outputType_, "wallOutputType"}};
    for (const auto& [field, objectName] : names) {
        field->setObjectName(QString::fromLatin1(objectName));
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(summary_);
    layout->addWidget(buttons_);

    // Every field re-runs refresh on change, even while hidden, so the summary and OK state follow
    // each edit.
    for (QSpinBox* field : {rows_, columns_, panelWidth_, panelHeight_}) {
        connect(field, &QSpinBox::valueChanged, this, &NewWallDialog::refresh);
    }
    for (QDoubleSpinBox* field :
         {panelWidthMm_, panelHeightMm_, gapHorizontalMm_, gapVerticalMm_, overlap_}) {
        connect(field, &QDoubleSpinBox::valueChanged, this, &NewWallDialog::refresh);
    }
    for (QComboBox* field : {spacing_, overlapUnit_, rotation_, outputType_}) {
        connect(field, &QComboBox::currentIndexChanged, this, &NewWallDialog::refresh);
    }
    connect(name_, &QLineEdit::textChanged, this, &NewWallDialog::refresh);
}

WallSpec NewWallDialog::spec() const {
    WallSpec spec;
    spec.name = name_->text().trimmed();
    spec.rows = rows_->value();
    spec.columns = columns_->value();
    spec.panel = {panelWidth_->value(), panelHeight_->value()};
    spec.rotation = Rotation(rotation_->currentData().toInt());
    // An empty output combo has no current data, so this guard keeps WallSpec's default output
    // type.
    if (outputType_->count() > 0) {
        spec.outputType = OutputType(outputType_->currentData().toInt());
    }
    const int spacing = spacing_->currentData().toInt();
    // Only the chosen mode's values go into the spec. The other modes' fields keep what was typed
    // but are ignored. With noSpacing, panelMillimetres, gap and overlap all stay as WallSpec
    // leaves them.
    if (spacing == bezelGaps) {
        spec.panelMillimetres =
            WallSpec::PanelMillimetres{panelWidthMm_->value(), panelHeightMm_->value()};
        spec.gap = WallSpec::GapMillimetres{gapHorizontalMm_->value(), gapVerticalMm_->value()};
    } else if (spacing == projectorOverlap) {
        spec.overlap = WallSpec::Overlap{overlap_->value(), overlapUnit_->currentData().toBool()};
    }
    return spec;
}

QString NewWallDialog::summary() const {
    return summary_->text();
}

bool NewWallDialog::canAccept() const {
    // Reads the OK button instead of recomputing, so it always matches what refresh last decided.
    return buttons_->button(QDialogButtonBox::Ok)->isEnabled();
}

void NewWallDialog::refresh() {
    const int spacing = spacing_->currentData().toInt();
    // Visibility is set first, from the combo alone, so switching modes shows the right fields
    // even when the wall is invalid.
    bezelFields_->setVisible(spacing == bezelGaps);
    overlapFields_->setVisible(spacing == projectorOverlap);
    const WallSpec wall = spec();
    const Result<PixelSize> canvas = WallBuilder::canvasSize(wall, limit_);
    // OK needs two things: a canvas size that WallBuilder accepts, and at least one output type to
    // choose from.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(canvas.ok() && outputType_->count() > 0);
    if (!canvas) {
        // The error text replaces the summary in red, and no physical size is attempted.
        summary_->setStyleSheet(QStringLiteral("color: #ff6b6b;"));
        summary_->setText(canvas.error().description);
        return;
    }
    // Clearing the style sheet undoes the red left by an earlier error.
    summary_->setStyleSheet(QString());
    // The output count is rows times columns, so a 3 × 4 wall reads "with 12 outputs".
    QString text = QStringLiteral("Makes a canvas of %1 \u00d7 %2 px with %3 outputs")
                       .arg(canvas.value().w)
                       .arg(canvas.value().h)
                       .arg(wall.rows * wall.columns);
    // A full build runs only for the metres part. The part is appended only when the build
    // succeeds and its canvas carries physical dimensions.
    if (const auto built = WallBuilder::build(wall, limit_);
        built && built.value().canvas.physicalDims) {
        const PhysicalDimensions& size = *built.value().canvas.physicalDims;
        text += QStringLiteral(", %1 \u00d7 %2 m").arg(metres(size.width), metres(size.height));
    }
    summary_->setText(text + u'.');
}

}  // namespace tavorin
