#pragma once

#include "model/project.h"

#include <QPointer>

namespace tavorin {

class ProjectStore;

// A two-way accessor to one canvas, mapping or output of a store's project, found by id.
// Reading gives the record as it is now, or the copy taken when the binding was made once
// the record (or the store) is gone; writing replaces the record and touches the project as
// one undo step ("Rename Canvas", "Move Mapping", ...; consecutive writes of the same kind to
// the same record merge into one), switching an output live or enabled is no undo step and
// does not touch, and writing does nothing once the record is gone.
template <typename Record>
class RecordBinding {
public:
    RecordBinding(ProjectStore* store, Record snapshot);

    Record get() const;
    void set(const Record& value) const;

private:
    QPointer<ProjectStore> store_;
    Record snapshot_;
};

extern template class RecordBinding<Canvas>;
extern template class RecordBinding<Mapping>;
extern template class RecordBinding<Output>;

}  // namespace tavorin
