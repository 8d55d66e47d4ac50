/*
 * Edits the X, Y, W and H of a set of mappings held in the project store, using four line edits.
 * showMappings sets the ids and refresh fills each field from the store; projectChanged triggers a
 * refresh again. editingFinished calls commit, which parses and checks the text. A bad value goes
 * to refuse, which shows a message; a good one is applied to every selected mapping in one store
 * transaction. markInvalid's red border persists across refreshes until a value is accepted or the
 * selection changes.
 */
#include "views/canvas_mapping_fields.h"

#include "store/project_store.h"
#include "views/canvas_workspace_style.h"
#include "views/dark_theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tavorin {

namespace Style = CanvasWorkspaceStyle;

namespace {

// Labels indexed by Field. They also form each line edit's object name, for example
// "mappingFieldX".
constexpr std::array<const char*, 4> kLabels{"X", "Y", "W", "H"};

// Returns a reference into the rect, so callers can both read and write the chosen coordinate.
// Every Field has a case; the last return only keeps all paths returning.
qint64& member(PixelRect& rect, CanvasMappingFields::Field which) {
    switch (which) {
    case CanvasMappingFields::x: return rect.x;
    case CanvasMappingFields::y: return rect.y;
    case CanvasMappingFields::w: return rect.w;
    case CanvasMappingFields::h: return rect.h;
    }
    return rect.x;
}

bool isSize(CanvasMappingFields::Field which) {
    return which == CanvasMappingFields::w || which == CanvasMappingFields::h;
}

}  // namespace

CanvasMappingFields::CanvasMappingFields(ProjectStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("mappingEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // `i` doubles as the Field value (0 is x, 3 is h), matching kLabels and fields_.
    for (int i = 0; i < 4; ++i) {
        const QString label = QString::fromLatin1(kLabels[i]);
        row->addWidget(Style::text(label, DarkTheme::white(0.4), 9));
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("mappingField") + label);
        field->setFixedWidth(60);
        field->setPlaceholderText(QStringLiteral("mixed"));
        // A sign is kept as typed: X and Y take it, W and H refuse it with a message.
        field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\s*-?[0-9]{0,18}\\s*")), field));
        const auto which = static_cast<Field>(i);
        connect(field, &QLineEdit::editingFinished, this, [this, which] { commit(which); });
        fields_[i] = field;
        row->addWidget(field);
    }
    row->addStretch(1);
    column->addLayout(row);
    message_ = Style::text(QString(), DarkTheme::red(), 8.5);
    message_->setObjectName(QStringLiteral("mappingFieldMessage"));
    message_->setWordWrap(true);
    message_->hide();
    column->addWidget(message_);
    connect(&store_, &ProjectStore::projectChanged, this, &CanvasMappingFields::refresh);
}

// A field that loses the focus while the editor is torn down must not commit.
CanvasMappingFields::~CanvasMappingFields() {
    for (QLineEdit* field : fields_) {
        // Removes every connection from the field to this widget, including the editingFinished
        // lambda that would call commit.
        field->disconnect(this);
    }
}

void CanvasMappingFields::showMappings(const QList<QUuid>& ids) {
    // Only a different selection clears a shown refusal. Calling again with the same ids just
    // refreshes.
    if (ids != ids_) {
        ids_ = ids;
        message_->clear();
        message_->hide();
        for (int i = 0; i < 4; ++i) {
            markInvalid(static_cast<Field>(i), false);
        }
    }
    refresh();
}

QString CanvasMappingFields::message() const {
    return message_->isHidden() ? QString() : message_->text();
}

// Tab and Shift+Tab step through X, Y, W and H themselves: the cards around them are rebuilt
// as the project changes, which leaves the window's focus chain in no useful order.
bool CanvasMappingFields::focusNextPrevChild(bool next) {
    // With focus on W, Tab moves to H. Tab on H gives index 4, which is out of range, so Qt's
    // default moves focus out of the row.
    const auto at = std::find(fields_.cbegin(), fields_.cend(), focusWidget());
    if (at != fields_.cend()) {
        const auto index = std::distance(fields_.cbegin(), at) + (next ? 1 : -1);
        if (index >= 0 && index < static_cast<qsizetype>(fields_.size())) {
            fields_[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

// Every field shows the value the selected mappings share, except one the user is typing into.
void CanvasMappingFields::refresh() {
    for (int i = 0; i < 4; ++i) {
        const auto which = static_cast<Field>(i);
        // `shared` holds the last value seen, and `agree` turns false once two selected mappings
        // differ. X values 10, 10, 12 leave the field blank so the "mixed" placeholder shows. No
        // matching mapping also leaves it blank.
        std::optional<qint64> shared;
        bool agree = true;
        for (const Mapping& m : store_.project().mappings) {
            if (!ids_.contains(m.id)) {
                continue;
            }
            // Copied because member needs a non-const rect.
            PixelRect rect = m.rect;
            const qint64 value = member(rect, which);
            if (shared && *shared != value) {
                agree = false;
            }
            shared = value;
        }
        QLineEdit* field = fields_[i];
        // Skips a field the user is typing into so the typed text survives project changes.
        if (field->hasFocus() && field->isModified()) {
            continue;
        }
        const QString text = agree && shared ? QString::number(*shared) : QString();
        if (field->text() != text) {
            field->setText(text);
        }
        field->setModified(false);
    }
}

void CanvasMappingFields::commit(Field which) {
    QLineEdit* field = fields_[which];
    // Cleared first so the refresh calls below overwrite the text even though the field may still
    // have focus.
    field->setModified(false);
    const QString text = field->text().trimmed();
    if (text.isEmpty()) {
        refresh();  // a blank (mixed) field changes nothing
        return;
    }
    const QString label = QString::fromLatin1(kLabels[which]);
    bool ok = false;
    // The validator lets a lone "-" through, which toLongLong rejects, so it is refused here.
    const qint64 value = text.toLongLong(&ok);
    if (!ok) {
        refuse(which, QStringLiteral("%1 must be a whole number; \u201c%2\u201d was not applied.")
                          .arg(label, text));
        return;
    }
    // A W of "0" or "-3" is refused, while an X of "-5" passes on to be applied.
    if (isSize(which) && value < 1) {
        refuse(which, QStringLiteral("%1 must be at least 1 pixel; %2 was not applied.")
                          .arg(label, text));
        return;
    }
    const QList<QUuid> ids = ids_;
    const Project& project = store_.project();
    // Retyping the current value creates no undo step and keeps any shown refusal.
    const bool changes = std::any_of(project.mappings.cbegin(), project.mappings.cend(), [&](Mapping m) {
        return ids.contains(m.id) && member(m.rect, which) != value;
    });
    if (!changes) {
        refresh();  // leaving a field as it was changes nothing, and keeps a refusal shown
        return;
    }
    markInvalid(which, false);
    message_->clear();
    message_->hide();
    // Entering W on three mappings records "Resize Mappings"; entering X on one records "Move
    // Mapping".
    const bool group = ids_.size() > 1;
    const QString action = isSize(which) ? (group ? QStringLiteral("Resize Mappings")
                                                  : QStringLiteral("Resize Mapping"))
                                         : (group ? QStringLiteral("Move Mappings")
                                                  : QStringLiteral("Move Mapping"));
    // One transaction covers the whole selection. updatedAt is stamped only when some mapping
    // actually changed.
    store_.transact(action, [&](Project& project) {
        bool changed = false;
        for (Mapping& m : project.mappings) {
            if (ids.contains(m.id) && member(m.rect, which) != value) {
                member(m.rect, which) = value;
                changed = true;
            }
        }
        if (changed) {
            project.updatedAt = QDateTime::currentDateTimeUtc();
        }
    });
    refresh();
}

// The field goes back to the mappings' value and stays marked until a value is accepted.
void CanvasMappingFields::refuse(Field which, const QString& text) {
    // commit has already cleared the modified flag, so the refresh at the end puts the mappings'
    // value back into the refused field.
    markInvalid(which, true);
    message_->setText(text);
    message_->show();
    fields_[which]->setToolTip(text);
    refresh();
}

void CanvasMappingFields::markInvalid(Field which, bool invalid) {
    QLineEdit* field = fields_[which];
    field->setProperty("invalid", invalid);
    // An empty stylesheet removes the red border again.
    field->setStyleSheet(invalid ? QStringLiteral("QLineEdit { border: 1px solid %1; }")
                                       .arg(Style::rgba(DarkTheme::red()))
                                 : QString());
    if (!invalid) {
        field->setToolTip(QString());
    }
}

}  // namespace tavorin
