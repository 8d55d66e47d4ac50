#include "app/update_checker.h"

#include <QMessageBox>

namespace tavorin {

QString UpdateChecker::message() {
    return QStringLiteral("You are running Tavorin %1.").arg(QStringLiteral(TAVORIN_VERSION));
}

QString UpdateChecker::detail() {
    return QStringLiteral(
        "Updates to Tavorin come with your system's package manager: update the tavorin "
        "package the way you installed it.");
}

void UpdateChecker::checkForUpdates(QWidget* window) {
    if (!started_) {
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Check for Updates"),
                                message(), QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("updateCheckAlert"));
    box->setInformativeText(detail());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

}  // namespace tavorin
