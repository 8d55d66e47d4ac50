#include "app/tavorin_app.h"

int main(int argc, char** argv) {
    tavorin::TavorinApp app(argc, argv);
    return app.run();
}
