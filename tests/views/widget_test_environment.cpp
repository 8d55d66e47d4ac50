// Gives every test of the program one QApplication, in the dark appearance the program uses.
#include "views/dark_theme.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WidgetTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        application_ = std::make_unique<QApplication>(argc_, argv_);
        tavorin::DarkTheme::apply(*application_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "tavorin-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new WidgetTestEnvironment);

}  // namespace
