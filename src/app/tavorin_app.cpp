#include "app/tavorin_app.h"

#include "app/crash_reporter.h"
#include "app/remote_control_service.h"
#include "diagnostics/tv_log.h"
#include "views/dark_theme.h"
#include "views/symbol_icons.h"

#include <QCommandLineParser>
#include <QTimer>

namespace tavorin {

namespace {

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(SymbolIcons::pixmap(QStringLiteral("LogoMark"), Qt::white, size));
    }
    return icon;
}

QStringList projectFilesToOpen(const QApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plans and runs video-wall and multi-output canvas layouts."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Also show the diagnostic log on standard error."));
    parser.addOption(verbose);
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Project files (.tvrn) to open, one window each."),
                                 QStringLiteral("[files...]"));
    parser.process(application);
    setLogToStandardError(parser.isSet(verbose));
    return parser.positionalArguments();
}

}  // namespace

TavorinApp::TavorinApp(int& argc, char** argv)
    : application_(argc, argv),
      documents_(updates_,
                 RecoverySettings{
                     RecoveryFolder::defaultPath(QProcessEnvironment::systemEnvironment())}) {
    CrashReporter::install(
        CrashReporter::reportDirectory(QProcessEnvironment::systemEnvironment()));
    QApplication::setApplicationName(QStringLiteral("tavorin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavorin"));
    QApplication::setApplicationVersion(QStringLiteral(TAVORIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tavorin"));
    QApplication::setQuitOnLastWindowClosed(true);
    QApplication::setWindowIcon(applicationIcon());
    DarkTheme::apply(application_);
    shareControlTokenWithTechnologies();
    QTimer::singleShot(0, &updates_, &UpdateChecker::start);
}

int TavorinApp::run() {
    documents_.openAtLaunch(projectFilesToOpen(application_));
    return QApplication::exec();
}

}  // namespace tavorin
