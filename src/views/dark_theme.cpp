#include "views/dark_theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace tavorin::DarkTheme {

namespace {

QPalette darkPalette() {
    const QColor window(38, 38, 43);
    const QColor base(28, 28, 33);
    const QColor text(235, 235, 240);
    const QColor disabledText(120, 120, 128);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(52, 52, 58));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, red());
    palette.setColor(QPalette::Light, QColor(70, 70, 78));
    palette.setColor(QPalette::Midlight, QColor(58, 58, 64));
    palette.setColor(QPalette::Mid, QColor(44, 44, 50));
    palette.setColor(QPalette::Dark, QColor(20, 20, 24));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, cyan());
    palette.setColor(QPalette::LinkVisited, purple());
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

}  // namespace

void apply(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(darkPalette());
}

QColor sidebarBackground() {
    return QColor::fromRgbF(0.08f, 0.08f, 0.10f);
}

QColor detailBackground() {
    return QColor::fromRgbF(0.10f, 0.10f, 0.12f);
}

QColor accent() {
    return QColor(10, 132, 255);
}

QColor green() {
    return QColor(48, 209, 88);
}

QColor red() {
    return QColor(255, 69, 58);
}

QColor yellow() {
    return QColor(255, 214, 10);
}

QColor orange() {
    return QColor(255, 159, 10);
}

QColor purple() {
    return QColor(191, 90, 242);
}

QColor cyan() {
    return QColor(100, 210, 255);
}

QColor white(double opacity) {
    QColor colour(Qt::white);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

}  // namespace tavorin::DarkTheme
