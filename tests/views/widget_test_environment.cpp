// Gives the test program's one QApplication (test_main.cpp) the dark appearance the program
// uses.
#include "views/dark_theme.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

class WidgetTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        tavorin::DarkTheme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }
};

const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WidgetTestEnvironment);

}  // namespace
