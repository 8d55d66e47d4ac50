#pragma once

#include "model/project.h"
#include "store/validation_issue.h"

#include <QList>

namespace tavorin {

// Lists what is wrong with a project. Pure: the same project always gives the same list.
class ProjectValidator {
public:
    static QList<ValidationIssue> validate(const Project& project);

    // Whether a resolution can carry a picture of the target size: equal sizes, or two
    // proper sizes whose aspect ratios differ by less than one hundredth.
    static bool fits(const PixelSize& resolution, const PixelSize& target);
};

}  // namespace tavorin
