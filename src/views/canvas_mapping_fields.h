#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;

namespace tavorin {

class ProjectStore;

// The X / Y / W / H fields of the selected mappings. The fields stay while the project changes,
// so Tab and Shift+Tab move between them and a value typed but not yet committed is kept. A field
// shows its value when every selected mapping has the same one and stays blank ("mixed")
// otherwise. X and Y take any whole number, negative ones included (validation reports a mapping
// that leaves the canvas); W and H must be at least 1: 0, a negative or a non-number is refused
// with a message under the fields and changes nothing. An accepted value is one undo step for
// the whole selection and touches the project.
class CanvasMappingFields : public QWidget {
    Q_OBJECT

public:
    enum Field { x, y, w, h };

    explicit CanvasMappingFields(ProjectStore& store, QWidget* parent = nullptr);
    ~CanvasMappingFields() override;

    void showMappings(const QList<QUuid>& ids);
    const QList<QUuid>& mappingIds() const { return ids_; }
    QLineEdit* field(Field which) const { return fields_[which]; }
    // The refusal shown under the fields, empty when the last value was accepted.
    QString message() const;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void refresh();
    void commit(Field which);
    void refuse(Field which, const QString& text);
    void markInvalid(Field which, bool invalid);

    ProjectStore& store_;
    QList<QUuid> ids_;
    std::array<QLineEdit*, 4> fields_{};
    QLabel* message_ = nullptr;
};

}  // namespace tavorin
