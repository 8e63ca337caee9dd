#include "shell/ui/startup.h"

#include <QApplication>

namespace lumivane {

int run_lumivane(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}

}  // namespace lumivane
