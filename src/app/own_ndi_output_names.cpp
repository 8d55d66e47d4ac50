#include "app/own_ndi_output_names.h"

namespace tavorin {

QSet<QString> ownNDIOutputNames(const Project& project) {
    QSet<QString> names;
    for (const Output& output : project.outputs) {
        if (output.type == OutputType::ndiOutput) {
            names.insert(output.name);
        }
    }
    return names;
}

}  // namespace tavorin
